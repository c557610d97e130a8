// The consent question: asked only while no answer is stored, only its
// buttons answer, the page follows the locale, a decline discards the
// pending reports, a yes starts the machine description 300 ms later.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include <gtest/gtest.h>

#include "ServicesTestSupport.h"
#include "services/Analytics.h"
#include "services/AnalyticsConsent.h"
#include "system/Preferences.h"

namespace {

// Drives the consent question through its real modal dialog and reads the outcome from the stored
// answer and the report files on disk. The fixture resets the state, writes a client id and fixes
// the locale before a test begins. RequestPermisionForAnalytics does not return while its dialog
// is open, so a test queues its answer with AnswerWhenAsked first and makes the call afterwards.
// What happens later is awaited with timers, which need the event loop to run.
void WriteClientId() {
    QDir().mkpath(CompanyDataFolder());
    QFile file(CompanyDataFolder() + "/EntityResolver.guid");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("6f9619ff-8b86-d011-b42d-00c04fc964ff");
}

// Report files hold Base64 text, so they are decoded before a test searches them for JSON
// fragments.
QStringList DecodedReports() {
    QStringList texts;
    for (const QString& name : PendingReports()) {
        QFile file(ReportsFolder() + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        texts.append(QString::fromUtf8(QByteArray::fromBase64(file.readAll())));
    }
    return texts;
}

// Runs `check` on the consent dialog once it is up, then clicks `button`.
void AnswerWhenAsked(const QString& button, std::function<void(QDialog*)> check = {}) {
    // The timer fires inside the dialog's own event loop, after AnswerWhenAsked has returned. The
    // button text and the check are therefore captured by copy. Anything the check itself captured
    // by reference must live until the dialog closes.
    QTimer::singleShot(0, [button, check] {
        QDialog* dialog = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dialog != nullptr;
            },
            5000);
        // This ends only the lambda, not the test that queued it. Such a test needs a flag of its
        // own to know that its check ran to the end.
        ASSERT_NE(dialog, nullptr);
        if (check) {
            check(dialog);
        }
        // The button is found by its exact text. Clicking it closes the dialog, which lets the
        // blocked RequestPermisionForAnalytics call return.
        for (QPushButton* push : dialog->findChildren<QPushButton*>()) {
            if (push->text() == button) {
                push->click();
            }
        }
    });
}

class ConsentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServicesState();
        WriteClientId();
        // The default locale belongs to the whole process, and TheLocaleChoosesThePage leaves it
        // at German. Setting it here keeps the page text independent of test order and of the
        // machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

TEST_F(ConsentTest, OnlyTheButtonsAnswerAndAcceptStoresYes) {
    QWidget window;
    bool checked = false;
    AnswerWhenAsked("Accept", [&](QDialog* dialog) {
        EXPECT_EQ(dialog->parentWidget(), &window);
        // Equal current, minimum and maximum sizes mean that the user cannot resize the dialog.
        EXPECT_EQ(dialog->size(), QSize(400, 300));
        EXPECT_EQ(dialog->minimumSize(), QSize(400, 300));
        EXPECT_EQ(dialog->maximumSize(), QSize(400, 300));
        EXPECT_TRUE(dialog->windowTitle().isEmpty());
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                              Qt::WindowMinMaxButtonsHint));
        // Escape rejects an ordinary QDialog. Here it must not, because leaving without a button
        // would count as neither yes nor no.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::sendKeyEvent(QTest::Click, dialog, Qt::Key_Close, QString(), Qt::NoModifier);
        EXPECT_TRUE(dialog->isVisible()) << "a key closed the dialog";
        // The window manager's close.
        QCloseEvent close;
        // The event is delivered straight to the dialog, as a window manager's request would
        // arrive, while close() below takes the programmatic route. Both must be refused.
        QApplication::sendEvent(dialog, &close);
        EXPECT_TRUE(dialog->isVisible()) << "a close event closed the dialog";
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        const QLabel* page = dialog->findChild<QLabel*>();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(
            page->text().contains("Would you like to participate in our Product "
                                  "Improvement Program?"));
        EXPECT_TRUE(page->openExternalLinks());
        checked = true;
    });
    RequestPermisionForAnalytics(&window);
    // Shows that the dialog came up and that the check reached its last line.
    EXPECT_TRUE(checked);
    // The stored answer has three states: no value while the question is open, then true or false.
    // Comparing with an optional keeps "not answered" apart from "no".
    EXPECT_EQ(Preferences().AnalyticsEnabled(), std::optional<bool>(true));
    // The description waits for the next start: a timer queued now, as long as the one a stored
    // yes starts, fires after that one would have.
    bool waited = false;
    QTimer::singleShot(300, [&waited] { waited = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return waited; }, 5000));
    EXPECT_TRUE(PendingReports().isEmpty());
}

TEST_F(ConsentTest, DeclineDeletesThePendingReportsAndIsNeverAskedAgain) {
    // Files written before the answer, while no answer was stored.
    Analytics* analytics = Analytics::Instance();
    // Values are collected and written even though no answer is stored yet, which is what gives
    // the decline something to delete.
    analytics->AddEventValue("Session", "ExitPath", "OK");
    analytics->WriteSessionReport();
    ASSERT_EQ(PendingReports().size(), 1);
    // A second, empty file that this Analytics object did not write. Its removal shows that a
    // decline clears the pending reports in the folder, not just the object's latest one.
    QFile earlier(ReportsFolder() + "/123.txt");
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.close();

    QWidget window;
    AnswerWhenAsked("Decline");
    RequestPermisionForAnalytics(&window);
    EXPECT_EQ(Preferences().AnalyticsEnabled(), std::optional<bool>(false));
    EXPECT_TRUE(PendingReports().isEmpty());
    // Declining also switches off the running Analytics object: the same two calls that produced a
    // file above now produce none.
    EXPECT_FALSE(analytics->IsCollecting());
    analytics->AddEventValue("Session", "ExitPath", "OK");
    analytics->WriteSessionReport();
    EXPECT_TRUE(PendingReports().isEmpty());

    // Answered: no dialog, no description.
    bool asked = false;
    bool looked = false;
    // Queued before the call so that it would also fire inside a dialog's event loop, had one
    // opened. In that case activeModalWidget() would return the dialog.
    QTimer::singleShot(100, [&] {
        asked = QApplication::activeModalWidget() != nullptr;
        looked = true;
    });
    RequestPermisionForAnalytics(&window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return looked; }, 5000));
    EXPECT_FALSE(asked);
    bool waited = false;
    // A description would start 300 ms after the call. This equally long timer is queued later, so
    // once it has fired a description would have had its chance.
    QTimer::singleShot(300, [&waited] { waited = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return waited; }, 5000));
    EXPECT_TRUE(PendingReports().isEmpty());
}

TEST_F(ConsentTest, TheLocaleChoosesThePage) {
    struct Case {
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "Would you like to participate"},
        {QLocale(QLocale::Japanese, QLocale::Japan), "製品改善プログラムに参加しますか"},
        // No page of its own: the English one.
        {QLocale(QLocale::German, QLocale::Germany), "Would you like to participate"},
    };
    for (const Case& c : cases) {
        // ConsentPageText takes no argument and follows the default locale, so that has to be
        // changed before the call.
        QLocale::setDefault(c.locale);
        const QString page = ConsentPageText();
        EXPECT_TRUE(page.contains(QString::fromUtf8(c.expected))) << page.toStdString();
        // The page arrives as one line with no byte order mark in front, and the FAQ link must be
        // present in whichever language is chosen.
        EXPECT_FALSE(page.contains('\n'));
        EXPECT_FALSE(page.startsWith(QChar(0xFEFF)));
        EXPECT_TRUE(page.contains(">FAQ</a>"));
    }
}

TEST_F(ConsentTest, WithYesStoredTheDescriptionFollowsThreeHundredMillisecondsLater) {
    // With yes already stored the call opens no dialog, so nothing has to be queued to answer it.
    SetConsent(true);
    QWidget window;
    QElapsedTimer clock;
    clock.start();
    RequestPermisionForAnalytics(&window);
    // Nothing may be written during the call itself; the work is left to the timer.
    EXPECT_TRUE(PendingReports().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([] { return !PendingReports().isEmpty(); }, 10000));
    // Its timer never fires early, however slow the machine.
    EXPECT_GE(clock.elapsed(), 300);
    const QStringList reports = DecodedReports();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().contains("\"PCSpecs\":{")) << reports.first().toStdString();
    // Sending also records the version and the time, the two values from which the next start
    // decides whether a new description is due.
    EXPECT_EQ(Preferences().MachineSpecVersion(), 1);
    EXPECT_TRUE(Preferences().LastTimeMachineSpecsSent().has_value());
}

}  // namespace
