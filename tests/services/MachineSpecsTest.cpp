// The machine description: the six-month rule, the values and their order,
// and the two report files SendMachineSpecs writes.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/Analytics.h"
#include "services/MachineSpecs.h"
#include "system/Preferences.h"

namespace {

// Checks the machine description from the decision to the written file. MachineSpecsDue decides
// from the last date, the stored version and the current time, and MachineSpecValues gathers
// ordered pairs of key and text. SendMachineSpecs joins the two: when a description is due it
// leaves a report holding just that, apart from events already collected, and stores the date and
// version. The sending tests need a client id, a stored yes and the wanted preferences in place
// before they call it.
QStringList Keys(const MachineValues& values) {
    QStringList keys;
    for (const auto& value : values) {
        keys.append(value.first);
    }
    return keys;
}

TEST(MachineSpecs, TheSixMonthRule) {
    // A fixed moment keeps the month arithmetic the same on whatever day the test runs: six months
    // back is 27 June at 10:00.
    const QDateTime now(QDate(2026, 12, 27), QTime(10, 0));
    struct Case {
        std::optional<QDateTime> lastSent;
        int version;
        bool due;
    };
    // A minute on either side of six months pins the limit: 60 seconds short is not due, 60
    // seconds past is. Version 0 is due even after one month. Version 2, above the current 1, does
    // not trigger a description. A missing date is due whatever the version.
    const Case cases[] = {
        {std::nullopt, 0, true},
        {std::nullopt, 1, true},
        {now.addMonths(-5), 1, false},
        {now.addMonths(-7), 1, true},
        {now.addMonths(-6).addSecs(60), 1, false},
        {now.addMonths(-6).addSecs(-60), 1, true},
        {now.addMonths(-1), 0, true},
        {now.addDays(-1), 2, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MachineSpecsDue(c.lastSent, c.version, now), c.due)
            << (c.lastSent ? c.lastSent->toString(Qt::ISODate).toStdString() : "none") << " v"
            << c.version;
    }
}

TEST(MachineSpecs, MemoryIsRoundedAsTotalPhysicalMemory) {
    // The result is the whole gigabytes plus one, with 1048576 kB to the gigabyte. 16318412 kB is
    // about 15.56, giving 16, and exactly 1048576 kB gives 2, not 1.
    EXPECT_EQ(RamGigabytes("MemTotal:       16318412 kB\nMemFree: 1 kB\n"), "16");
    EXPECT_EQ(RamGigabytes("MemFree: 1 kB\nMemTotal: 1048576 kB\n"), "2");
    EXPECT_EQ(RamGigabytes("MemTotal: 2000000 kB"), "2");
    // A missing or unreadable total gives empty text, so it cannot be mistaken for a size of 0.
    EXPECT_EQ(RamGigabytes("MemFree: 1 kB\n"), "");
    EXPECT_EQ(RamGigabytes("MemTotal: lots kB\n"), "");
}

TEST(MachineSpecs, ValuesComeInReportOrder) {
    ServicesApp();
    const MachineValues values = MachineSpecValues();
    QStringList keys = Keys(values);
    // RAM and CPU are taken out before comparing, so the order check does not depend on whether or
    // where they appear.
    keys.removeAll("RAM");
    keys.removeAll("CPU");
    QStringList expected = {"OS", "GPU", "Windows Version", "OpenCL Available", "Architecture"};
    const int screens = static_cast<int>(QGuiApplication::screens().size());
    // The screen entries count from 0 and sit between Architecture and NumberOfCores. Two screens
    // give Screen_0 and Screen_1.
    for (int i = 0; i < screens; ++i) {
        expected.append(QStringLiteral("Screen_%1").arg(i));
    }
    expected += {"NumberOfCores", "NumberOfScreens", "Locale", "SpecVersion"};
    EXPECT_EQ(keys, expected);
    // QMap sorts by key and so loses the report order. It is built for looking up values only
    // after the order has been checked.
    QMap<QString, QString> byKey;
    for (const auto& [key, value] : values) {
        byKey[key] = value;
    }
    EXPECT_EQ(byKey["OS"], "Linux");
    EXPECT_EQ(byKey["Architecture"], "64");
    EXPECT_EQ(byKey["SpecVersion"], "1");
    EXPECT_EQ(byKey["NumberOfScreens"], QString::number(screens));
    EXPECT_TRUE(byKey["OpenCL Available"] == "YES" || byKey["OpenCL Available"] == "NO");
    EXPECT_FALSE(byKey["GPU"].isEmpty());
    EXPECT_FALSE(byKey["GPU"].contains('\n'));
    EXPECT_GE(byKey["NumberOfCores"].toInt(), 1);
    // The memory size is required only where the system offers this file.
    if (QFile::exists("/proc/meminfo")) {
        EXPECT_GE(byKey["RAM"].toInt(), 1);
    }
}

class SendMachineSpecsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServicesState();
        QDir().mkpath(CompanyDataFolder());
        QFile id(CompanyDataFolder() + "/EntityResolver.guid");
        ASSERT_TRUE(id.open(QIODevice::WriteOnly));
        id.write("6f9619ff-8b86-d011-b42d-00c04fc964ff");
        // Closing flushes the id to disk before anything reads the file.
        id.close();
        SetConsent(true);
    }

    // Unwraps the reports from Base64 and JSON down to Session/entries, an object keyed by event
    // category. Qt returns an empty object for a missing level, so a malformed report shows up as
    // one without categories.
    static QList<QJsonObject> Entries() {
        QList<QJsonObject> entries;
        for (const QString& name : PendingReports()) {
            QFile file(ReportsFolder() + "/" + name);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            entries.append(QJsonDocument::fromJson(QByteArray::fromBase64(file.readAll()))
                               .object()["Session"]
                               .toObject()["entries"]
                               .toObject());
        }
        return entries;
    }
};

TEST_F(SendMachineSpecsTest, FiveMonthsAfterTheLastDescriptionNothingIsWritten) {
    const QDateTime last = QDateTime::currentDateTime().addMonths(-5);
    {
        // The block ends this Preferences object before SendMachineSpecs reads the same settings.
        Preferences preferences;
        preferences.SetLastTimeMachineSpecsSent(last);
        preferences.SetMachineSpecVersion(1);
    }
    // An event is waiting when the call is made. It must not be written either: when no
    // description is due, the call leaves the collected values alone.
    Analytics::Instance()->AddEventValue("FinalRender", "Result", "0");
    SendMachineSpecs(nullptr);
    EXPECT_TRUE(PendingReports().isEmpty());
    EXPECT_EQ(Preferences().LastTimeMachineSpecsSent(), std::optional<QDateTime>(last));
}

TEST_F(SendMachineSpecsTest, SevenMonthsLaterTheDescriptionIsAReportOfItsOwn) {
    {
        Preferences preferences;
        preferences.SetLastTimeMachineSpecsSent(QDateTime::currentDateTime().addMonths(-7));
        preferences.SetMachineSpecVersion(1);
    }
    // This waiting event is the reason for expecting two files below: one for it and one for the
    // description.
    Analytics::Instance()->AddEventValue("FinalRender", "Result", "0");
    const QDateTime before = QDateTime::currentDateTime();
    SendMachineSpecs(nullptr);
    const QList<QJsonObject> entries = Entries();
    ASSERT_EQ(entries.size(), 2);
    int specs = 0;
    for (const QJsonObject& report : entries) {
        // One category per report shows that the event and the description were not mixed. The
        // loop does not rely on the order of the files; it counts the descriptions and requires
        // the other report to hold the event.
        EXPECT_EQ(report.size(), 1);
        if (report.contains("PCSpecs")) {
            ++specs;
            EXPECT_EQ(report["PCSpecs"].toObject()["OS"].toArray()[0].toString(), "Linux");
            EXPECT_EQ(report["PCSpecs"].toObject()["SpecVersion"].toArray()[0].toString(), "1");
        } else {
            EXPECT_TRUE(report.contains("FinalRender"));
        }
    }
    EXPECT_EQ(specs, 1);
    const std::optional<QDateTime> sent = Preferences().LastTimeMachineSpecsSent();
    ASSERT_TRUE(sent.has_value());
    // Compared in whole seconds, so lost milliseconds do not matter: 10:00:00.700 before the call
    // and 10:00:00.000 stored count as equal.
    EXPECT_GE(sent->toMSecsSinceEpoch() / 1000, before.toMSecsSinceEpoch() / 1000);
}

TEST_F(SendMachineSpecsTest, VersionZeroGivesADescriptionWhateverTheDate) {
    {
        Preferences preferences;
        // The date alone would make nothing due, and no version is stored after the reset. The
        // description therefore comes from the version rule, and sending raises the version to 1.
        preferences.SetLastTimeMachineSpecsSent(QDateTime::currentDateTime().addDays(-1));
    }
    SendMachineSpecs(nullptr);
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_TRUE(Entries().first().contains("PCSpecs"));
    EXPECT_EQ(Preferences().MachineSpecVersion(), 1);
}

}  // namespace
