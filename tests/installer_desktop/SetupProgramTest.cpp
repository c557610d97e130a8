// The built emulsor-setup on a private X server, driven from outside with xdotool: real key
// presses and clicks on its window, private roots for every folder and key store it writes, two
// image editors recorded in the machine key store, and a stand-in xdg-open on PATH that records
// the addresses it is asked to open and the user it runs as. The program's debugger output
// tells the page states and the Next button's changes.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "PrivateRoots.h"
#include "setup/EmbeddedResources.h"
#include "setup/SetupHelpers.h"
#include "support/XKeys.h"

namespace setup {
std::span<const EmbeddedResource> EmbeddedResources() {
    return {};
}
}  // namespace setup

namespace {

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The processes whose parent is this one, running or ended and not reaped (reaped here), as
// "pid command" lines; the test's own programs are reaped before it looks.
std::string OrphansLeftHere() {
    std::string found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const int pid = entry.toInt(&number);
        const QByteArray status = number ? ReadFile("/proc/" + entry + "/status") : QByteArray();
        const qsizetype at = status.indexOf("\nPPid:\t");
        if (at < 0 || status.mid(at + 7).split('\n').first().trimmed().toInt() != getpid()) {
            continue;
        }
        found += std::to_string(pid) + " " + status.split('\n').first().toStdString() + "\n";
        waitpid(pid, nullptr, 0);
    }
    return found;
}

class SetupProgram : public ::testing::Test {
protected:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "needs the private X server";
        }
        ASSERT_TRUE(root_.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Everyone may write the root: the opener runs as the unprivileged invoking user.
        const RecordedEditors editors =
            MakePrivateRoots(root_, 0777, /*desktop=*/false, environment);
        editor_ = editors.editor;
        lighter_ = editors.lighter;
        // The opener records its user and the address.
        const QString bin = Path(QStringLiteral("bin"));
        QDir().mkpath(bin);
        QFile opener(bin + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\nid -u > \"%1/opened.part\"\necho \"$1\" >> "
                                    "\"%1/opened.part\"\nmv \"%1/opened.part\" \"%1/opened\"\n")
                         .arg(root_.path())
                         .toUtf8());
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                              QFile::ExeOther);
        environment.insert(QStringLiteral("PATH"),
                           bin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("SUDO_UID"), QStringLiteral("65534"));
        environment.insert(QStringLiteral("EMULSOR_DEBUG"), QStringLiteral("1"));
        environment.insert(QStringLiteral("LANGUAGE"), Language());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program_.setProcessEnvironment(environment);
        program_.start(QStringLiteral(EMULSOR_SETUP_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 2:"); }))
            << output_.toStdString();
        ASSERT_TRUE(WaitFor([&] {
            window_ = Xdotool({"search", "--onlyvisible", "--name", "^Velmora Emulsor 5 "});
            return !window_.isEmpty() && !window_.contains('\n');
        }));
        ASSERT_TRUE(XdotoolOk({"windowfocus", "--sync", window_}));
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(10000);
        }
    }

    virtual QString Language() const { return QStringLiteral("en_US.UTF-8"); }
    QString Path(const QString& name) const { return root_.filePath(name); }
    const QByteArray& Output() {
        output_ += program_.readAllStandardError();
        return output_;
    }
    bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > timeoutMs) {
                return false;
            }
            program_.waitForReadyRead(50);
        }
        return true;
    }
    // A real key press through the X server, to the window that has the input focus.
    bool Key(const char* keys) {
        return XdotoolOk({"windowfocus", "--sync", window_}) && XdotoolOk({"key", keys});
    }
    // A click at a point of the window's client area.
    bool ClickAt(int x, int y) {
        return XdotoolOk(
                   {"mousemove", "--window", window_, QString::number(x), QString::number(y)}) &&
               XdotoolOk({"click", "1"});
    }

    QTemporaryDir root_;
    QString editor_;
    QString lighter_;
    QProcess program_;
    QByteArray output_;
    QString window_;
};

TEST_F(SetupProgram, AFullRunInstallsForBothHostsAndFinishOpensTheHelpAsTheInvokingUser) {
    EXPECT_TRUE(Output().contains("page state 2: License Agreement | Quit | Next"))
        << output_.toStdString();
    EXPECT_EQ(Xdotool({"getwindowname", window_}),
              QStringLiteral("Velmora Emulsor 5 Installation"));
    // Alt+B shows the bill of materials, one line per file; Escape closes the box.
    ASSERT_TRUE(Key("alt+b"));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("message box: Bill of Materials: "); }))
        << output_.toStdString();
    EXPECT_TRUE(Output().contains("emulsor version 5.0.0.") &&
                Output().contains("\nemulsor-uninstall version 1.0.3.703\n"))
        << output_.toStdString();
    QString box;
    ASSERT_TRUE(WaitFor([&] {
        box = Xdotool({"search", "--onlyvisible", "--name", "^Bill of Materials$"});
        return !box.isEmpty() && !box.contains('\n');
    }));
    ASSERT_TRUE(XdotoolOk({"windowfocus", "--sync", box}) && XdotoolOk({"key", "Escape"}));
    ASSERT_TRUE(WaitFor([&] {
        return Xdotool({"search", "--onlyvisible", "--name", "^Bill of Materials$"}).isEmpty();
    }));
    // Enter does nothing while the licence is not accepted: the click after it, which the
    // program handles after the key, finds the licence page still up.
    ASSERT_TRUE(Key("Return"));
    // The agreement box sits centred 17 pixels above the page area's bottom.
    ASSERT_TRUE(ClickAt(364, 383));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("next enabled"); }))
        << output_.toStdString();
    EXPECT_FALSE(Output().contains("page state 7"));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 7: Host Selection"); }));
    // Shift+Enter goes back, Enter on again.
    ASSERT_TRUE(Key("shift+Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().count("page state 2:") == 2; }));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().count("page state 7:") == 2; }));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 11: Choose Shortcuts"); }));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(
        WaitFor([&] { return Output().contains("page state 6: Install Complete"); }, 180000))
        << output_.toStdString();
    EXPECT_TRUE(Output().contains("page state 5: Installer is Copying Files..."));
    // Both detected hosts were chosen: each got the plug-ins.
    for (const QString& folder : {editor_, lighter_}) {
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/Velmora/Emulsor 5/hostfilter.so")))
            << folder.toStdString();
    }
    ASSERT_TRUE(Key("Return"));  // Finish
    ASSERT_TRUE(program_.waitForFinished(20000));
    EXPECT_EQ(program_.exitCode(), 0);
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(Path(QStringLiteral("opened"))); }, 10000));
    EXPECT_EQ(ReadFile(Path(QStringLiteral("opened"))),
              QByteArray("65534\nhttps://www.velmora.com/help/emulsor5/\n"));
}

TEST_F(SetupProgram, AFileErrorAsksAndNoLeadsToTheErrorPageWhoseQuitOpensNothing) {
    // A folder where the editor's plug-in goes: its entry can't be written.
    ASSERT_TRUE(QDir().mkpath(editor_ + QStringLiteral("/Velmora/Emulsor 5/hostfilter.so/x")));
    ASSERT_TRUE(ClickAt(364, 383));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("next enabled"); }));
    for (const char* state : {"page state 7:", "page state 11:", "page state 5:"}) {
        ASSERT_TRUE(Key("Return"));
        ASSERT_TRUE(WaitFor([&] { return Output().contains(state); })) << output_.toStdString();
    }
    ASSERT_TRUE(WaitFor(
        [&] {
            return Output().contains(
                "message box: Installation: File  operation error with file: ");
        },
        120000))
        << output_.toStdString();
    EXPECT_TRUE(Output().contains("hostfilter.so\n")) << output_.toStdString();
    EXPECT_TRUE(Output().contains("\nDo you want to continue installation?"));
    QString box;
    ASSERT_TRUE(WaitFor([&] {
        box = Xdotool({"search", "--onlyvisible", "--name", "^Installation$"});
        return !box.isEmpty() && !box.contains('\n');
    }));
    // Escape answers No.
    ASSERT_TRUE(XdotoolOk({"windowfocus", "--sync", box}) && XdotoolOk({"key", "Escape"}));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 9: Error | Back | Quit"); }))
        << output_.toStdString();
    EXPECT_FALSE(Output().contains("page state 6"));
    // The program starts an opener as a grandchild that it leaves at once: while this test is
    // the subreaper, such an orphan is this test's child from the moment the program ends.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ASSERT_TRUE(Key("Return"));  // Quit
    ASSERT_TRUE(program_.waitForFinished(20000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_EQ(OrphansLeftHere(), "") << "Quit started a program";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("opened"))));
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("programs/files.log"))));
}

TEST_F(SetupProgram, AltCOnTheHostPageClearsTheChoiceAndTheCustomButtonLeadsToTheFolderPage) {
    ASSERT_TRUE(ClickAt(364, 383));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("next enabled"); }));
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 7:"); }));
    ASSERT_TRUE(Key("alt+c"));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("next disabled"); }))
        << output_.toStdString();
    // Enter does nothing while no host is chosen: the click on the Custom button, which sits
    // left of Back and is handled after the key, still finds the host page.
    ASSERT_TRUE(Key("Return"));
    ASSERT_TRUE(ClickAt(600 - 208 - 50, 450 - 8 - 12));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("page state 4: Custom Installation"); }))
        << output_.toStdString();
    EXPECT_FALSE(Output().contains("page state 11"));
}

class JapaneseSetupProgram : public SetupProgram {
protected:
    QString Language() const override { return QStringLiteral("ja_JP.UTF-8"); }
};

TEST_F(JapaneseSetupProgram, NoneOfTheKeyboardCommandsHasAKey) {
    EXPECT_TRUE(Output().contains("page state 2: 使用許諾契約 | 終了 | 次へ"))
        << output_.toStdString();
    ASSERT_TRUE(ClickAt(364, 383));
    ASSERT_TRUE(WaitFor([&] { return Output().contains("next enabled"); }));
    for (const char* keys : {"alt+b", "alt+u", "alt+c", "Return", "shift+Return"}) {
        ASSERT_TRUE(Key(keys));
    }
    // A click on the agreement box after the keys: once it is handled, so were they.
    const qsizetype disabledBefore = Output().count("next disabled");
    ASSERT_TRUE(ClickAt(364, 383));
    ASSERT_TRUE(WaitFor([&] { return Output().count("next disabled") > disabledBefore; }))
        << output_.toStdString();
    EXPECT_FALSE(Output().contains("message box")) << output_.toStdString();
    EXPECT_FALSE(Output().contains("page state 7")) << output_.toStdString();
    EXPECT_EQ(program_.state(), QProcess::Running);
}

}  // namespace
