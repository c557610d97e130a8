// Typing into the built program's dialogs from outside: its window and each dialog it opens given
// the X input focus with xdotool (there is no window manager on the private X server), the keys
// typed through the X server, and what the program did read from its files and debugger output.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "app/AppTestSupport.h"
#include "support/XKeys.h"
#include "tools/SampleFiles.h"

namespace {

// The program with its window on one photograph, in a private root of folders.
class ProgramTypingTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the private X server";
        }
        QProcessEnvironment environment = ProgramEnvironment(root_.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The build's staged factory catalogue, as a user's program has it.
        environment.remove(QStringLiteral("EMULSOR_DATA_DIR"));
        AnswerUsageReportQuestion(root_.path());
        photo_ = root_.filePath(QStringLiteral("harbour.jpg"));
        QString error;
        ASSERT_TRUE(WriteSampleImage(photo_, *MakeSampleScene(300, 200, 1, 0.04), {}, 300, &error))
            << error.toStdString();
        program_.setProcessEnvironment(environment);
        program_.start(ProgramPath(), {photo_});
        ASSERT_TRUE(program_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return Output().contains("first full frame of harbour.jpg"); }))
            << output_.toStdString();
        const QStringList windows = FindWindows(EditorWindow());
        ASSERT_EQ(windows.size(), 1);
        window_ = windows.first();
    }

    // The program's editor window; its dialogs are the program's other managed windows (never
    // a tool tip or a completion list, which bypass the window manager).
    WindowPick EditorWindow() const {
        return {program_.processId(),
                QStringLiteral("^Velmora Emulsor 5"),
                QStringLiteral("NORMAL"),
                {}};
    }
    WindowPick Dialog() const { return {program_.processId(), {}, {}, window_}; }

    void TearDown() override {
        program_.kill();
        program_.waitForFinished(10000);
    }

    // Everything the program wrote to its debugger output so far.
    const QByteArray& Output() {
        output_ += program_.readAllStandardError();
        return output_;
    }
    // Waits (reading the program's output) until the condition holds or the time is up.
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs || program_.state() == QProcess::NotRunning) {
                return false;
            }
            program_.waitForReadyRead(50);
        }
        return true;
    }
    // Gives the X input focus to the dialog the program opened (its window beside the editor
    // window) once it shows; false when none shows and takes the focus.
    bool FocusDialog() {
        QString dialog;
        const bool focused = WaitFor([&] {
            dialog = FocusWindow(Dialog(), 0);
            return !dialog.isEmpty();
        });
        dialog_ = dialog;
        return focused;
    }
    bool DialogShown() { return FindWindows(Dialog()).contains(dialog_); }
    bool FocusProgramWindow() { return FocusWindow(window_); }
    QString Title() { return Xdotool({"getwindowname", window_}); }

    QTemporaryDir root_;
    QString photo_;
    QProcess program_;
    QByteArray output_;
    QString window_;
    QString dialog_;  // the last dialog FocusDialog found
};

TEST_F(ProgramTypingTest, ANameTypedIntoThePresetDialogNamesTheSavedPreset) {
    ASSERT_TRUE(FocusProgramWindow());
    ASSERT_TRUE(XdotoolOk({"key", "ctrl+s"}));
    ASSERT_TRUE(FocusDialog());
    // Ctrl+A selects the proposed name, the typing replaces it.
    ASSERT_TRUE(XdotoolOk({"key", "ctrl+a"}));
    ASSERT_TRUE(XdotoolOk({"type", "--delay", "30", "haze a.b, z"}));
    ASSERT_TRUE(XdotoolOk({"key", "Return"}));
    QStringList saved;
    EXPECT_TRUE(WaitFor([&] {
        saved.clear();
        for (QDirIterator it(root_.path() + QStringLiteral("/home"), {QStringLiteral("*.f1s")},
                             QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            saved.append(QFileInfo(it.next()).fileName());
        }
        return !saved.isEmpty();
    }));
    ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    EXPECT_TRUE(saved.first().endsWith(QStringLiteral("haze a.b, z.f1s")))
        << saved.first().toStdString();
    EXPECT_TRUE(WaitFor([&] { return Title().endsWith(QStringLiteral("| haze a.b, z")); }))
        << Title().toStdString();
}

TEST_F(ProgramTypingTest, APathTypedIntoTheOpenDialogOpensThatPhotograph) {
    // A folder and a name with the letters and signs of the window's single keys.
    const QString folder = root_.filePath(QStringLiteral("hazy, a.b"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString photo = folder + QStringLiteral("/zebra. haze.jpg");
    ASSERT_TRUE(QFile::copy(photo_, photo));
    ASSERT_TRUE(FocusProgramWindow());
    ASSERT_TRUE(XdotoolOk({"key", "ctrl+o"}));
    ASSERT_TRUE(FocusDialog());
    ASSERT_TRUE(XdotoolOk({"type", "--delay", "20", photo}));
    // As for a user, the dialog's name completion can take a Return: while the folders are
    // still being listed, a Return that reaches the list only closes it, or takes the folder
    // the list offered, and the dialog goes into that folder with its name field empty. So while
    // the dialog is up, Return is pressed again, and then the path typed once more over what the
    // field holds.
    for (int round = 0; round < 3 && DialogShown(); ++round) {
        if (round > 0) {
            ASSERT_TRUE(XdotoolOk({"key", "ctrl+a"}));
            ASSERT_TRUE(XdotoolOk({"type", "--delay", "20", photo}));
        }
        for (int press = 0; press < 2 && DialogShown(); ++press) {
            ASSERT_TRUE(XdotoolOk({"key", "Return"}));
            WaitFor([&] { return !DialogShown(); }, 3000);
        }
    }
    EXPECT_FALSE(DialogShown());
    // The dialog gave the program the typed file: the Open command remembers its folder for the
    // next time only then.
    const QString preferences = root_.path() + QStringLiteral("/home/Velmora/Emulsor 5.conf");
    EXPECT_TRUE(WaitFor([&] {
        QFile file(preferences);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(folder.toUtf8());
    })) << output_.toStdString();
}

}  // namespace
