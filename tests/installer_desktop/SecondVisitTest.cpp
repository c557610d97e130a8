// The built emulsor-setup run again and again on one set of private roots, on a private X
// server and driven from outside: installs over an installation, a retry after an error, a run
// after a window closed while copying, the real installed emulsor running beside it, two setups
// at once, a user without the rights to the machine-wide roots, and the setup programs without
// a display. Every run is a new process; the program's debugger output tells its page states
// and the Next button's changes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <set>

#include "PrivateRoots.h"
#include "setup/SetupHelpers.h"
#include "support/XKeys.h"

namespace {

// One run of a program with its standard error collected.
class Program {
public:
    Program(const QString& path, const QStringList& arguments,
            const QProcessEnvironment& environment) {
        process_.setProcessEnvironment(environment);
        process_.start(path, arguments);
        process_.waitForStarted(10000);
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 Pid() const { return process_.processId(); }
    bool Running() const { return process_.state() == QProcess::Running; }
    const QByteArray& Output() {
        output_ += process_.readAllStandardError();
        return output_;
    }
    std::string Text() { return Output().toStdString(); }
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs || process_.state() == QProcess::NotRunning) {
                Output();
                return condition();
            }
            process_.waitForReadyRead(50);
        }
        return true;
    }
    bool WaitForOutput(const QByteArray& text, int count = 1, int timeoutMs = 60000) {
        return WaitFor([&] { return Output().count(text) >= count; }, timeoutMs);
    }
    // The exit code once the program ended by itself; -1 when it didn't within the time.
    int Finish(int timeoutMs = 30000) {
        if (!process_.waitForFinished(timeoutMs) || process_.exitStatus() != QProcess::NormalExit) {
            return -1;
        }
        Output();
        return process_.exitCode();
    }
    void Stop() {
        process_.kill();
        process_.waitForFinished(10000);
    }

private:
    QProcess process_;
    QByteArray output_;
};

class SecondVisit : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the private X server";
        }
        ASSERT_TRUE(root_.isValid());
        environment_ = QProcessEnvironment::systemEnvironment();
        const RecordedEditors editors =
            MakePrivateRoots(root_, 0755, /*desktop=*/true, environment_);
        editor_ = editors.editor;
        lighter_ = editors.lighter;
        // Finish opens no browser.
        setup::WriteRegistryString(platform::KeyRoot::kUser,
                                   "Software\\Velmora\\Emulsor 5\\installation", "show_support_url",
                                   "NO");
        environment_.insert(QStringLiteral("EMULSOR_DEBUG"), QStringLiteral("1"));
        environment_.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en_US.UTF-8"));
        environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        before_ = Files();
    }

    QString Path(const QString& name) const { return root_.filePath(name); }
    QString Programs() const { return Path(QStringLiteral("programs")); }

    std::unique_ptr<Program> StartSetup() {
        return std::make_unique<Program>(QStringLiteral(EMULSOR_SETUP_PROGRAM), QStringList(),
                                         environment_);
    }

    // The setup's main window once the licence page shows, with the input focus.
    QString SetupWindow(Program& setup) {
        if (!setup.WaitForOutput("page state 2:")) {
            return {};
        }
        return FocusWindow(WindowPick{setup.Pid(), QStringLiteral("^Velmora Emulsor 5 "), {}, {}});
    }

    // Accepts the licence by Space (the agreement box has the focus) and goes on with Enter
    // to the copying page; false when a page on the way didn't show.
    bool GoToCopying(Program& setup, const QString& window, int visit = 1) {
        return PressKeyIn(window, QStringLiteral("space")) && setup.WaitForOutput("next enabled") &&
               PressKeyIn(window, QStringLiteral("Return")) &&
               setup.WaitForOutput("page state 7:", visit) &&
               PressKeyIn(window, QStringLiteral("Return")) &&
               setup.WaitForOutput("page state 11:", visit) &&
               PressKeyIn(window, QStringLiteral("Return"));
    }

    // From the copying page to the completion page, and Finish.
    void CompleteAndFinish(Program& setup, const QString& window, int visit = 1) {
        ASSERT_TRUE(setup.WaitForOutput("page state 5: Installer is Copying Files...", visit))
            << setup.Text();
        ASSERT_TRUE(setup.WaitForOutput("page state 6: Install Complete", 1, 180000))
            << setup.Text();
        EXPECT_FALSE(setup.Output().contains("page state 9")) << setup.Text();
        ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
        EXPECT_EQ(setup.Finish(), 0) << setup.Text();
    }

    // A whole run of the setup from its start to Finish, never stopped by a running program.
    void RunSetupThrough() {
        const auto setup = StartSetup();
        const QString window = SetupWindow(*setup);
        ASSERT_FALSE(window.isEmpty()) << setup->Text();
        ASSERT_TRUE(GoToCopying(*setup, window)) << setup->Text();
        CompleteAndFinish(*setup, window);
        EXPECT_FALSE(setup->Output().contains("page state 12")) << setup->Text();
    }
    // The same, noting what it wrote.
    void Install() {
        RunSetupThrough();
        NoteWritten();
    }

    // The installed uninstaller, answered Yes and OK on real keys.
    void Uninstall() {
        Program uninstaller(Programs() + QStringLiteral("/emulsor-uninstall"),
                            {QStringLiteral("Emulsor 5")}, environment_);
        const WindowPick question{uninstaller.Pid(), QStringLiteral("^Uninstall$"), {}, {}};
        const QString asked = WaitForWindow(question);
        ASSERT_FALSE(asked.isEmpty()) << uninstaller.Text();
        ASSERT_TRUE(PressKeyIn(asked, QStringLiteral("alt+y")));
        WindowPick complete = question;
        complete.except = asked;
        ASSERT_TRUE(PressKeyIn(complete, QStringLiteral("Return"))) << uninstaller.Text();
        EXPECT_EQ(uninstaller.Finish(), 0) << uninstaller.Text();
    }

    // Every file and link below the root (folders left out), by its path below the root.
    std::set<QString> Files() const {
        std::set<QString> files;
        QDirIterator it(root_.path(), QDir::Files | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.insert(QDir(root_.path()).relativeFilePath(it.next()));
        }
        return files;
    }
    void NoteWritten() {
        for (const QString& file : Files()) {
            if (before_.count(file) == 0) {
                written_.insert(file);
            }
        }
    }
    // The files an install wrote that are still there, besides the records and the files an
    // uninstall keeps by design (the key stores, the client id, the folders' log, the setting
    // files' association).
    std::string LeftBehind() const {
        static const QStringList kept = {
            QStringLiteral("machine/"),
            QStringLiteral("config/"),
            QStringLiteral("programs/directories.log"),
            QStringLiteral("data/Velmora/entityresolver.guid"),
            QStringLiteral("data/mime/"),
            QStringLiteral("data/applications/velmora-quillary.desktop"),
            QStringLiteral("data/applications/mimeinfo.cache"),
        };
        const std::set<QString> now = Files();
        QStringList left;
        for (const QString& file : written_) {
            const bool keptByDesign = std::any_of(kept.begin(), kept.end(), [&](const QString& k) {
                return k.endsWith('/') ? file.startsWith(k) : file == k;
            });
            if (now.count(file) != 0 && !keptByDesign) {
                left.append(file);
            }
        }
        return left.join(QLatin1Char('\n')).toStdString();
    }

    QTemporaryDir root_;
    QProcessEnvironment environment_;
    QString editor_;
    QString lighter_;
    std::set<QString> before_;
    std::set<QString> written_;
};

TEST_F(SecondVisit, InstallAgainRetryAfterAnErrorAndRunAfterAClosedWindowEachComplete) {
    // A first installation, then one over it: the second run reaches the copying page although
    // "ServerPath" names an installed program and a setup runs.
    Install();
    ASSERT_TRUE(QFile::exists(Programs() + QStringLiteral("/emulsor")));
    Install();
    Uninstall();
    EXPECT_EQ(LeftBehind(), "");

    // A plug-in that can't be written: No leads to the error page; Back, the cause gone, and
    // Next again install to the end.
    const QString blocker = editor_ + QStringLiteral("/Velmora/Emulsor 5/hostfilter.so");
    ASSERT_TRUE(QDir().mkpath(blocker + QStringLiteral("/x")));
    {
        const auto setup = StartSetup();
        const QString window = SetupWindow(*setup);
        ASSERT_FALSE(window.isEmpty()) << setup->Text();
        ASSERT_TRUE(GoToCopying(*setup, window)) << setup->Text();
        const QString box = WaitForWindow(WindowPick{setup->Pid(), QStringLiteral("^Installation$"),
                                                     QStringLiteral("DIALOG"), window},
                                          180000);
        ASSERT_FALSE(box.isEmpty()) << setup->Text();
        EXPECT_TRUE(setup->WaitForOutput("File  operation error with file: ")) << setup->Text();
        ASSERT_TRUE(PressKeyIn(box, QStringLiteral("Escape")));  // No
        ASSERT_TRUE(setup->WaitForOutput("page state 9: Error | Back | Quit")) << setup->Text();
        ASSERT_TRUE(QDir(blocker).removeRecursively());
        ASSERT_TRUE(PressKeyIn(window, QStringLiteral("shift+Return")));
        ASSERT_TRUE(setup->WaitForOutput("page state 7:", 2)) << setup->Text();
        ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
        ASSERT_TRUE(setup->WaitForOutput("page state 11:", 2)) << setup->Text();
        ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
        ASSERT_TRUE(setup->WaitForOutput("page state 5:", 2)) << setup->Text();
        ASSERT_TRUE(setup->WaitForOutput("page state 6: Install Complete", 1, 180000))
            << setup->Text();
        EXPECT_FALSE(setup->Output().contains("page state 12")) << setup->Text();
        ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
        EXPECT_EQ(setup->Finish(), 0) << setup->Text();
        NoteWritten();
    }
    EXPECT_TRUE(QFile::exists(blocker)) << "the retry wrote the plug-in";
    Uninstall();
    EXPECT_EQ(LeftBehind(), "");

    // The window closed while copying ends the program; the next run installs to the end.
    {
        const auto setup = StartSetup();
        const QString window = SetupWindow(*setup);
        ASSERT_FALSE(window.isEmpty()) << setup->Text();
        ASSERT_TRUE(GoToCopying(*setup, window)) << setup->Text();
        ASSERT_TRUE(setup->WaitForOutput("page state 5:")) << setup->Text();
        ASSERT_TRUE(CloseWindow(window));
        EXPECT_EQ(setup->Finish(60000), 0) << setup->Text();
        EXPECT_FALSE(setup->Output().contains("page state 6")) << "closed before the copy ended";
        NoteWritten();
    }
    Install();
    Uninstall();
    EXPECT_EQ(LeftBehind(), "");
}

TEST_F(SecondVisit, OnlyTheInstalledEmulsorRunningHoldsTheWizardNeverACopyElsewhereOrTheSetup) {
    Install();
    const QString installed = Programs() + QStringLiteral("/emulsor");
    ASSERT_TRUE(QFile::exists(installed));
    {
        // The emulsor of the build tree is a copy of the same name elsewhere.
        // Started without a photograph, a program opens its window and then its Open dialog,
        // which takes the keyboard: the setup starts once that dialog is up.
        Program elsewhere(QStringLiteral(EMULSOR_PROGRAM), {}, environment_);
        ASSERT_FALSE(
            WaitForWindow(WindowPick{elsewhere.Pid(), QStringLiteral("^Open$"), {}, {}}).isEmpty())
            << elsewhere.Text();
        RunSetupThrough();
        EXPECT_TRUE(elsewhere.Running());
    }
    Program application(installed, {}, environment_);
    ASSERT_FALSE(
        WaitForWindow(WindowPick{application.Pid(), QStringLiteral("^Open$"), {}, {}}).isEmpty())
        << application.Text();
    const auto setup = StartSetup();
    const QString window = SetupWindow(*setup);
    ASSERT_FALSE(window.isEmpty()) << setup->Text();
    ASSERT_TRUE(GoToCopying(*setup, window)) << setup->Text();
    ASSERT_TRUE(setup->WaitForOutput("page state 12: Installation | Back | Next")) << setup->Text();
    EXPECT_GT(setup->Output().lastIndexOf("next disabled"),
              setup->Output().lastIndexOf("next enabled"))
        << setup->Text();
    // Enter does nothing while it runs: the bill of materials that Alt+B asks for next comes
    // with no page change before it.
    ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
    ASSERT_TRUE(PressKeyIn(window, QStringLiteral("alt+b")));
    ASSERT_TRUE(setup->WaitForOutput("message box: Bill of Materials")) << setup->Text();
    EXPECT_FALSE(setup->Output().contains("page state 5")) << setup->Text();
    ASSERT_TRUE(
        PressKeyIn(WindowPick{setup->Pid(), QStringLiteral("^Bill of Materials$"), {}, window},
                   QStringLiteral("Escape")));
    application.Stop();
    ASSERT_TRUE(setup->WaitForOutput("next enabled", 2)) << setup->Text();
    ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));
    CompleteAndFinish(*setup, window);
}

TEST_F(SecondVisit, ASecondSetupOnTheSameRootsSaysSoAndEndsAndAKilledOneBlocksNothing) {
    const auto first = StartSetup();
    const QString window = SetupWindow(*first);
    ASSERT_FALSE(window.isEmpty()) << first->Text();
    const std::set<QString> files = Files();
    {
        Program second(QStringLiteral(EMULSOR_SETUP_PROGRAM), {}, environment_);
        const QString box = WaitForWindow(WindowPick{
            second.Pid(), QStringLiteral("^Installation$"), QStringLiteral("DIALOG"), {}});
        ASSERT_FALSE(box.isEmpty()) << second.Text();
        EXPECT_TRUE(second.WaitForOutput(
            "message box: Installation: Emulsor 5 Installer is already running."))
            << second.Text();
        EXPECT_FALSE(second.Output().contains("page state")) << second.Text();
        ASSERT_TRUE(PressKeyIn(box, QStringLiteral("Return")));
        EXPECT_EQ(second.Finish(), 1) << second.Text();
    }
    EXPECT_EQ(Files(), files);
    EXPECT_TRUE(first->Running());
    // A setup that was killed holds the roots no more.
    kill(static_cast<pid_t>(first->Pid()), SIGKILL);
    first->Stop();
    const auto next = StartSetup();
    EXPECT_FALSE(SetupWindow(*next).isEmpty()) << next->Text();
}

TEST_F(SecondVisit, AUserWhoMayNotWriteTheMachineRootsSeesTheNotAdministratorPageFirst) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the setup as another user";
    }
    // The user's own folders are the user's; the machine-wide roots stay root's.
    constexpr uid_t kNobody = 65534;
    for (const char* folder : {"config", "userdata", "home", "home/Desktop", "runtime"}) {
        const QString path = Path(QString::fromLatin1(folder));
        QDir().mkpath(path);
        ASSERT_EQ(chown(path.toLocal8Bit().constData(), kNobody, kNobody), 0);
        chmod(path.toLocal8Bit().constData(), 0700);
    }
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("runtime")));
    const std::set<QString> files = Files();
    Program setup(QStringLiteral("setpriv"),
                  {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                   QStringLiteral("--clear-groups"), QStringLiteral(EMULSOR_SETUP_PROGRAM)},
                  environment_);
    ASSERT_TRUE(setup.WaitForOutput("page state 10: Not an Administrator | Quit | Quit"))
        << setup.Text();
    EXPECT_FALSE(setup.Output().contains("page state 2")) << setup.Text();
    const QString window =
        FocusWindow(WindowPick{setup.Pid(), QStringLiteral("^Velmora Emulsor 5 "), {}, {}});
    ASSERT_FALSE(window.isEmpty());
    ASSERT_TRUE(PressKeyIn(window, QStringLiteral("Return")));  // Quit
    EXPECT_EQ(setup.Finish(), 0) << setup.Text();
    EXPECT_FALSE(setup.Output().contains("message box")) << setup.Text();
    EXPECT_EQ(Files(), files);
}

TEST_F(SecondVisit, WithoutADisplayTheSetupProgramsSaySoInOneLineAndChangeNothing) {
    QProcessEnvironment environment = environment_;
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const std::set<QString> files = Files();
    for (const auto& [program, name] : {std::pair{EMULSOR_SETUP_PROGRAM, "emulsor-setup"},
                                        {EMULSOR_UNINSTALL_PROGRAM, "emulsor-uninstall"},
                                        {EMULSOR_VIEWER_PROGRAM, "quillary"}}) {
        QProcess run;
        run.setProcessEnvironment(environment);
        run.start(QString::fromLatin1(program), {QStringLiteral("Emulsor 5")});
        ASSERT_TRUE(run.waitForFinished(30000)) << name;
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << name;
        EXPECT_NE(run.exitCode(), 0) << name;
        EXPECT_EQ(run.readAllStandardError().toStdString(),
                  std::string(name) +
                      ": cannot open a window: no display is available (DISPLAY is not set).\n");
    }
    EXPECT_EQ(Files(), files);
}

}  // namespace
