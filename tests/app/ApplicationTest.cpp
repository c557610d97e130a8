// The application class and product information, host-process detection,
// the run summary and the progress dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include "AppTestSupport.h"
#include "app/BaseGraphicsApplication.h"
#include "app/HostProcess.h"
#include "app/RunSummary.h"
#include "app/StandAloneProgressAbort.h"
#include "model/FakeHostAdapter.h"
#include "model/GeneralFilter.h"
#include "system/Preferences.h"
#include "system/ProductInfo.h"
#include "system/UsageReport.h"
#include "system/UsageValues.h"

namespace {

// Exercises the application class, host detection, run summary and progress dialog inside one test
// process. The tests go through the running QApplication, cast here to the product's class; the
// cast gives null if the instance is of another class. That object, the stored preferences and the
// UI state map are shared by the whole process, so tests that change the style sheet, the window
// icon or the state values reset them at the end. Path and text functions are driven by tables of
// cases, and the summary functions write into a recording reporter whose list is then compared.
BaseGraphicsApplication* App() {
    return qobject_cast<BaseGraphicsApplication*>(QCoreApplication::instance());
}

TEST(BaseGraphicsApplication, NamesTheProductToTheFramework) {
    EXPECT_EQ(QCoreApplication::organizationName(), "Velmora");
    EXPECT_EQ(QCoreApplication::applicationName(), "Emulsor 5");
    EXPECT_EQ(QCoreApplication::organizationDomain(), WebDomain());
    EXPECT_EQ(App()->SupportedSuffixes(), QStringList({"jpg", "jpeg", "tif", "tiff"}));
    EXPECT_EQ(BaseGraphicsApplication::AppDataFolder(), TestDataFolder() + "/Velmora/Emulsor 5");
    EXPECT_EQ(AppendString("Emulsor", " 5"), "Emulsor 5");
    EXPECT_TRUE(CopyrightText().contains("Velmora"));
    EXPECT_TRUE(NewsFeedUrl().startsWith("https://"));
}

TEST(BaseGraphicsApplication, ScalesSizesForTheScreen) {
    struct Case {
        int dpi;
        int expected;
    };
    // 72 and 96 dpi both leave 100 unchanged, so sizes do not shrink below 96. 120 gives 100 * 120
    // / 96 = 125, yet 121 already gives 131, so another rule takes over just above 120. The
    // neighbours 120 and 121 pin that edge.
    for (const Case& c :
         {Case{72, 100}, Case{96, 100}, Case{120, 125}, Case{144, 154}, Case{121, 131}}) {
        EXPECT_EQ(BaseGraphicsApplication::ScaleForDpi(100, c.dpi), c.expected) << c.dpi;
    }
}

TEST(BaseGraphicsApplication, StyleSheetFromTheAllUsersFolder) {
    const QString path = BaseGraphicsApplication::AppDataFolder() + "/styles/gray.txt";
    // Opening a file for writing does not create missing folders, so the styles folder has to
    // exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("QWidget { color: #c8c8c8; }");
    // Closing flushes the buffered bytes; without it the style sheet could be read back empty or
    // short.
    file.close();
    App()->initApplicationStyle();
    EXPECT_EQ(App()->styleSheet(), "QWidget { color: #c8c8c8; }");
    // Without the file the compiled-in style sheet takes over.
    QFile::remove(path);
    App()->initApplicationStyle();
    QFile builtIn(":styles/gray.txt");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(App()->styleSheet(), QString::fromUtf8(builtIn.readAll()));
    // The application object outlives this test, so the style sheet is cleared for the tests that
    // follow.
    App()->setStyleSheet(QString());
}

// A program with an application object of its own (the settings viewer) gets the same look: the
// dark style sheet and the product's icon for its windows.
TEST(BaseGraphicsApplication, AnotherProgramsApplicationTakesTheProductsLook) {
    BaseGraphicsApplication::ApplyProductLook(*App());
    QFile builtIn(":styles/gray.txt");
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_EQ(App()->styleSheet(), QString::fromUtf8(builtIn.readAll()));
    // QIcon has no equality operator, so the lists of sizes stand in for one. Two null icons would
    // also agree here with empty lists, which is why the next check demands an icon that is not
    // null.
    EXPECT_EQ(QApplication::windowIcon().availableSizes(), ApplicationIcon().availableSizes());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    App()->setStyleSheet(QString());
    QApplication::setWindowIcon(QIcon());
}

TEST(BaseGraphicsApplication, WindowFlagsAndGrainStateOfANewWindow) {
    FakeHostAdapter source;
    IGeneralFilter* context = CreateGeneralFilter(&source, 0);
    ASSERT_NE(context, nullptr);
    // Set after the context was created, so the flags have to follow the adapter's current kind.
    // The two expected values differ in the single bit 0x4000.
    source.hostKind = 1;
    EXPECT_EQ(App()->FilterWindowFlags().toInt(), 0x0a00d000);
    source.hostKind = 2;
    EXPECT_EQ(App()->FilterWindowFlags().toInt(), 0x0a009000);

    // Written through one temporary Preferences object and picked up while the window is created,
    // so the value travels through the shared store and not through an object handed over.
    Preferences().SetDisableGrain("Emulsor", true);
    auto window = App()->CreateFilterWindow(nullptr, 0);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->Window()->objectName(), "FilterWindow");
    EXPECT_TRUE(window->IsCancelled());
    EXPECT_EQ(UiStateValues().value("GlobalGrain"), "Off");
    Preferences().SetDisableGrain("Emulsor", false);
    // The second window is built before the assignment releases the first, so for a moment both
    // exist. The state value must come from the newer one.
    window = App()->CreateFilterWindow(nullptr, 0);
    EXPECT_EQ(UiStateValues().value("GlobalGrain"), "On");
    UiStateValues().clear();
    // The window is released by hand, because as a local it would otherwise live until the end of
    // the test, after its context had been destroyed.
    window.reset();
    DestroyGeneralFilter(context);
}

TEST(HostProcess, KindFromTheParentsPath) {
    const QStringList folders = {"/opt", ""};
    struct Case {
        const char* path;
        int kind;
    };
    // A folder matches without regard to case (/OPT) but only up to a path separator, so /optical
    // is not inside /opt. Outside the folders the exact name lightroom.exe gives kind 2 and a
    // capital L does not. devenv.exe and msvsmon.exe give kind 1 although they lie under /opt.
    const Case cases[] = {
        {"/usr/bin/bash", 1},          {"/opt/photomanager/bin/manager", 2},
        {"/OPT/Manager/manager", 2},   {"/optical/bin/tool", 1},
        {"/home/me/lightroom.exe", 2}, {"/home/me/Lightroom.exe", 1},
        {"/opt/studio/devenv.exe", 1}, {"/opt/tools/msvsmon.exe", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostKindForParent(c.path, folders), c.kind) << c.path;
    }
    // The empty string is a prefix of any path, so an unset folder in the list would turn every
    // parent into kind 2 if it were not passed over.
    EXPECT_EQ(HostKindForParent("/usr/bin/bash", {""}), 1) << "an empty folder matches nothing";
}

TEST(HostProcess, DevicePathsAndTheTestRunnersKind) {
    EXPECT_TRUE(DevicePathToDosPath(nullptr).isEmpty());
    EXPECT_TRUE(DevicePathToDosPath("relative/path").isEmpty());
    // Linux appends " (deleted)" to the link target of a running program whose file was removed or
    // replaced; the suffix must go or the name would not match.
    EXPECT_EQ(DevicePathToDosPath("/usr/bin/x (deleted)"), "/usr/bin/x");
    EXPECT_EQ(DevicePathToDosPath("/usr/bin/x"), "/usr/bin/x");
    // 7 is a kind no case here yields, so finding 1 afterwards proves that the call wrote it.
    int kind = 7;
    QString text = "unchanged";
    DetectHostProcess(kind, text);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(text, "unchanged") << "the test runner carries no version note";
}

TEST(HostProcess, NameAndVersionText) {
    platform::FixedVersionBlock block;
    // The high 16 bits hold the major number and the low 16 the minor one, so this reads 7.2. The
    // 1.9 in the second word does not appear in the text.
    block.fileVersionMS = (7u << 16) | 2u;
    block.fileVersionLS = (1u << 16) | 9u;
    struct Case {
        const char* path;
        const char* text;
    };
    // The name ends at its first dot, so photo.manager.bin becomes photo. A name containing
    // Lightroom in any case, even in the middle, becomes LR; this differs from the kind test,
    // where case matters.
    const Case cases[] = {
        {"/usr/bin/photo.manager.bin", "photo 7.2"},
        {"/opt/x/Lightroom.exe", "LR 7.2"},
        {"/home/me/myLIGHTROOMtool", "LR 7.2"},
        {"/usr/bin/bash", "bash 7.2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HostNameAndVersionText(c.path, block), c.text) << c.path;
    }
    // 0xFFFF in the high half must print as 65535; signed arithmetic on the shifted value would
    // give -1.
    block.fileVersionMS = 0xFFFF0003u;
    EXPECT_EQ(HostNameAndVersionText("/usr/bin/bash", block), "bash 65535.3");
}

TEST(HostProcess, TheProgramReadsItsParentsVersionNote) {
    // A parent outside the program folders named "Lightroom.exe": kind 1
    // (the name test is case-sensitive), its text still "LR".
    QTemporaryDir root;
    const QString parent = root.path() + "/Lightroom.exe";
    ASSERT_TRUE(QFile::copy(EMULSOR_NOTE_HOST, parent));
    QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner);
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(root.path()));
    // The copied host receives the program's path and argument and becomes its parent, so the
    // program finds Lightroom.exe when it looks up who started it.
    process.start(parent, {ProgramPath(), "-no-ui"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray error = process.readAllStandardError();
    // -no-ui alone names nothing to render, so the test reads the host line on standard error and
    // leaves the exit status unchecked.
    EXPECT_TRUE(error.contains("Host: kind 1, \"LR 7.2\"")) << error.toStdString();
}

// ---------------------------------------------------------------------------
// Run summary

class RecordingReporter : public UsageReporter {
public:
    void AddEventValue(const QString& event, const QString& key, const QString& value) override {
        // Flattening a call to event/key=value lets one list comparison cover the values, their
        // order and the absence of extra calls.
        values.append(event + "/" + key + "=" + value);
    }
    void WriteSessionReport() override { ++writes; }
    QStringList values;
    int writes = 0;
};

TEST(RunSummary, CountersThatEveryRunRecordsArePruned) {
    QMap<QString, int> counters{{"UndoStackSize", 1}, {"WindowResized", 2}};
    RecordingReporter reporter;
    // Two resizes and an undo stack of one count as the bare minimum of a run. With no state
    // values either, nothing is left to report, so the result is false and no report is written.
    EXPECT_FALSE(AddUiUsage(reporter, counters, {}));
    EXPECT_TRUE(reporter.values.isEmpty());
    EXPECT_EQ(reporter.writes, 0);

    // A third resize lifts that counter over its baseline, and it is then reported as 3, not as
    // the excess of 1. SplitMode-NO_SPLIT at 1 is dropped. The usage values come in the key order
    // of QMap, with the state values after them.
    counters = {{"WindowResized", 3}, {"HandDragSet", 2}, {"SplitMode-NO_SPLIT", 1}};
    EXPECT_TRUE(AddUiUsage(reporter, counters, {{"GlobalGrain", "On"}}));
    EXPECT_EQ(reporter.values, QStringList({"UIUsage/HandDragSet=2", "UIUsage/WindowResized=3",
                                            "UIState/GlobalGrain=On"}));
    EXPECT_EQ(reporter.writes, 1);
}

TEST(RunSummary, SessionValues) {
    // Milliseconds become seconds rounded to one decimal: 12345 gives 12.3, and 999 rounds up to
    // 1.0.
    EXPECT_EQ(SessionLengthText(12345), "12.3");
    EXPECT_EQ(SessionLengthText(999), "1.0");
    EXPECT_EQ(LaunchedAsText(0), "Error");

    {
        // The usage reporter raises this count; planted here.
        QSettings store(CompanyName(), ProductNameWithVersion());
        // The inner scope ends the QSettings object, which writes the value out before the
        // Preferences object below is created.
        store.setValue("FilterDialog/ReportCountLimitReached", 4);
    }
    Preferences preferences;
    const QDateTime start = QDateTime::currentDateTime();
    struct Case {
        int kind;
        bool active;
        QStringList expected;
    };
    // Kind 1 has no host version line. The planted count of 4 appears only in the last, active
    // case, which also shows that the two inactive calls before it did not use it up.
    const Case cases[] = {
        {1,
         false,
         {"Session/LaunchedAs=Standalone", "Session/Version=5.0.0.0", "Session/SessionLength=2.5"}},
        {2,
         false,
         {"Session/HostVersion=Manager 3.1", "Session/LaunchedAs=External",
          "Session/Version=5.0.0.0", "Session/SessionLength=2.5"}},
        {3,
         true,
         {"Session/HostVersion=Manager 3.1", "Session/LaunchedAs=Plugin", "Session/Version=5.0.0.0",
          "Session/SessionLength=2.5", "Session/ReportCountLimitReached=4"}},
    };
    for (const Case& c : cases) {
        struct Source : FakeHostAdapter {
            QString HostNameAndVersion() override { return "Manager 3.1"; }
        } source;
        source.hostKind = c.kind;
        RecordingReporter reporter;
        AddSessionSpecs(reporter, c.active, &source, start, start.addMSecs(2500), preferences);
        EXPECT_EQ(reporter.values, c.expected) << c.kind;
    }
    // A fresh object reads the store again, so the reset must have been saved and not just made in
    // the object passed in.
    EXPECT_EQ(Preferences().ReportCountLimitReached(), 0) << "reported once";
}

// ---------------------------------------------------------------------------
// Progress dialog

TEST(StandAloneProgressAbort, CountsImagesAndShortensLongNamesAtTheLeft) {
    // With false the dialog has no overall bar or label, and both getters return null; callers
    // have to allow for that.
    StandAloneProgressAbort single(false, nullptr);
    EXPECT_EQ(single.OverallBar(), nullptr);
    EXPECT_EQ(single.OverallLabel(), nullptr);

    StandAloneProgressAbort dialog(true, nullptr);
    // The narrow width is what forces the long path further down to be shortened.
    dialog.resize(300, 120);
    dialog.show();
    dialog.SetImageIndex(0, 5);
    EXPECT_EQ(dialog.OverallLabel()->text(), "Image 1 of 5");
    EXPECT_EQ(dialog.OverallBar()->value(), 0);
    // The index counts from zero while the label counts from one. Index 2 of 5 reads as image 3,
    // and the bar shows the share already finished, 2 * 100 / 5 = 40.
    dialog.SetImageIndex(2, 5);
    EXPECT_EQ(dialog.OverallLabel()->text(), "Image 3 of 5");
    EXPECT_EQ(dialog.OverallBar()->value(), 40);
    dialog.SetImageIndex(5, 5);
    EXPECT_EQ(dialog.OverallLabel()->text(), "Image 3 of 5") << "the end leaves the label";

    const QString path = "/very/long/folder/" + QString(40, 'x') + "/and/the/end/photo.jpg";
    dialog.SetProgress(0.426, path);
    // The percentage is cut, not rounded: 42.6 shows as 42.
    EXPECT_EQ(dialog.FileBar()->value(), 42);
    const QString shown = dialog.FileLabel()->text();
    // U+2026 is the ellipsis. It stands at the left so that the file name at the end of the path
    // stays readable.
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("photo.jpg"));

    EXPECT_FALSE(dialog.IsAborted());
    // reject() is the slot that Escape triggers in a QDialog, so leaving the dialog that way has
    // to count as an abort.
    dialog.reject();
    EXPECT_TRUE(dialog.IsAborted());
}

}  // namespace
