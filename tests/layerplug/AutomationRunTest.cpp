// The automation plug-in's messages as the editor sends them: testhost loads the built plug-in
// from a private plug-in folder (one copy or two), sends the steps and writes its play log.
// Boxes go to standard error (no display).

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

// Readable failures.
void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kText3 =
    "Error loading the Velmora Layvance module.  There is already a copy of Layvance loaded.  "
    "Please check your plug-in folders for multiple copies of 'Velmora Layvance' and remove the "
    "oldest one.";
const QString kText4 =
    "This automation plug-in provides support for Velmora filter plug-ins. It is not meant to be "
    "run directly.";

struct AutomationRun {
    int exitCode = -1;
    QStringList log;
    QString errors;

    int Count(const QString& line) const { return static_cast<int>(log.count(line)); }
    int CountStarting(const QString& prefix) const {
        int n = 0;
        for (const QString& line : log) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }
    // The registry keys after the n-th step (1-based).
    QString KeysAfterStep(int n) const {
        int steps = 0;
        for (const QString& line : log) {
            steps += line.startsWith("step ") ? 1 : 0;
            if (steps == n && line.startsWith("keys ")) {
                return line;
            }
        }
        return {};
    }
    // The lines of the n-th step (1-based), without the step and keys lines and, unless asked
    // for, without the suite acquisitions.
    QStringList StepLines(int n, bool acquisitions = false) const {
        QStringList lines;
        int steps = 0;
        for (const QString& line : log) {
            if (line.startsWith("step ")) {
                ++steps;
            } else if (steps == n && !line.startsWith("keys ") && !line.startsWith("end ") &&
                       !line.startsWith("layers ") && !line.startsWith("history-steps ") &&
                       (acquisitions || !line.startsWith("acquire-suite "))) {
                lines << line;
            }
        }
        return lines;
    }
};

// How the copies after the first lie in their sub-folders: copies of the file, or links to the
// first copy (the loader then hands out the one library for both).
enum class CopyKind { kFile, kSymbolicLink, kHardLink };

const char* Name(CopyKind kind) {
    return kind == CopyKind::kFile           ? "copy"
           : kind == CopyKind::kSymbolicLink ? "symbolic link"
                                             : "hard link";
}

class PluginFolder {
public:
    // copies: how many copies of the built plug-in lie below the folder, each in its own
    // sub-folder.
    explicit PluginFolder(int copies = 1, CopyKind kind = CopyKind::kFile) {
        const QString first = dir_.path() + "/plugins/copy1/layerplug.so";
        for (int i = 0; i < copies; ++i) {
            const QString folder = dir_.path() + QString("/plugins/copy%1").arg(i + 1);
            QDir().mkpath(folder);
            const QString path = folder + "/layerplug.so";
            if (i == 0 || kind == CopyKind::kFile) {
                QFile::copy(EMULSOR_LAYERPLUG, path);
            } else if (kind == CopyKind::kSymbolicLink) {
                QFile::link(first, path);
            } else {
                ::link(QFile::encodeName(first).constData(), QFile::encodeName(path).constData());
            }
        }
    }
    AutomationRun Run(const QString& steps, const QStringList& extra = {}) const {
        QProcess host;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("DISPLAY");
        environment.remove("LC_ALL");
        environment.remove("LC_MESSAGES");
        environment.insert("LANG", "C.UTF-8");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        host.setProcessEnvironment(environment);
        const QString log = dir_.path() + "/play.log";
        host.start(EMULSOR_TESTHOST,
                   QStringList{"automation", "--plugins", dir_.path() + "/plugins", "--steps",
                               steps, "--log", log} +
                       extra);
        AutomationRun run;
        if (!host.waitForFinished(60000)) {
            host.kill();
            host.waitForFinished(5000);
        }
        run.exitCode = host.exitCode();
        run.errors = QString::fromUtf8(host.readAllStandardError());
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            run.log = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return run;
    }

private:
    QTemporaryDir dir_;
};

TEST(AutomationEntry, StartupAsFirstMessageCreatesTheObjectAndRegisters) {
    const AutomationRun run = PluginFolder().Run("startup", {"--major", "13"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.StepLines(1), (QStringList{"add-notify 1 \"Idle\" 0", "add-notify 1 \"All \" 0",
                                             "get \"limited\" 0", "get \"HstV\" 0",
                                             "message 1 SP Interface/Startup 0 globals set"}));
    EXPECT_EQ(run.KeysAfterStep(1), "keys filter-event 1 limited-host 0 replay-flag 0");
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
}

TEST(AutomationEntry, ShutdownAndUnloadLeaveNothingAndTheNextMessageMakesAFreshObject) {
    const AutomationRun run = PluginFolder().Run("startup,startup,shutdown,unload,startup");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // A started object answers a second start-up without installing anything again.
    EXPECT_EQ(run.StepLines(2), QStringList{"message 1 SP Interface/Startup 0 globals set"});
    EXPECT_EQ(run.StepLines(3), (QStringList{"remove-notify 1 \"All \" 1",
                                             "message 1 SP Interface/Shutdown 0 globals set"}));
    EXPECT_EQ(run.KeysAfterStep(3), "keys filter-event 0 limited-host 0 replay-flag 0");
    // Unload removes the idle notifier, still installed, and then releases the held suites in
    // their order, each once: nothing is acquired again on the way out.
    EXPECT_EQ(run.StepLines(4, true),
              (QStringList{"remove-notify 1 \"Idle\" 1",
                           "release-suite \"df135115-c769-11d0-8079-00c04fd7ec47\" 2",
                           "release-suite \"bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee\" 2",
                           "release-suite \"df135117-c769-11d0-8079-00c04fd7ec47\" 2",
                           "release-suite \"61e608b0-40fd-11d1-8da3-00c04fd5f7ee\" 1",
                           "message 1 SP Access/Unload 0 globals null"}));
    // Up to the unload every suite was acquired as often as it was released.
    QStringList upToUnload;
    for (int step = 1; step <= 4; ++step) {
        upToUnload << run.StepLines(step, true);
    }
    const QStringList releases = upToUnload.filter(QRegularExpression("^release-suite "));
    EXPECT_EQ(releases.size(), 4);
    for (const QString& line : releases) {
        const QString suite = line.mid(QString("release-suite ").size());
        EXPECT_EQ(upToUnload.count("acquire-suite " + suite), upToUnload.count(line))
            << line.toStdString();
    }
    EXPECT_EQ(upToUnload.filter(QRegularExpression("^acquire-suite ")).size(), 4);
    // A fresh object: it installs its notifiers and registers again.
    EXPECT_EQ(run.StepLines(5).mid(0, 2),
              (QStringList{"add-notify 1 \"Idle\" 0", "add-notify 1 \"All \" 0"}));
    EXPECT_EQ(run.KeysAfterStep(5), "keys filter-event 1 limited-host 0 replay-flag 0");
}

TEST(AutomationEntry, MessagesOutsideTheDispatchTableAnswerNoMessageAndKeepTheObject) {
    const AutomationRun run = PluginFolder().Run(
        "startup,msg:SP Access:Frob,msg:SP Interface:Frob,msg:PS Photoshop:Startup,"
        "msg:Other:Do It,about,reload,startup");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.StepLines(2), QStringList{"message 1 SP Access/Frob !MSG globals set"});
    EXPECT_EQ(run.StepLines(3), QStringList{"message 1 SP Interface/Frob !MSG globals set"});
    EXPECT_EQ(run.StepLines(4), QStringList{"message 1 PS Photoshop/Startup !MSG globals set"});
    EXPECT_EQ(run.StepLines(5), QStringList{"message 1 Other/Do It !MSG globals set"});
    EXPECT_EQ(run.StepLines(6), QStringList{"message 1 SP Interface/About 0 globals set"});
    EXPECT_EQ(run.StepLines(7), QStringList{"message 1 SP Access/Reload 0 globals set"});
    // Still the started object.
    EXPECT_EQ(run.StepLines(8), QStringList{"message 1 SP Interface/Startup 0 globals set"});
}

TEST(AutomationEntry, AGlobalsPointerToADeletedObjectAnswersPARMAndIsNotTouched) {
    const AutomationRun run = PluginFolder().Run("startup,shutdown,unload,stale,startup,about");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.StepLines(5), QStringList{"message 1 SP Interface/Startup PARM globals set"});
    EXPECT_EQ(run.StepLines(6), QStringList{"message 1 SP Interface/About PARM globals set"});
    EXPECT_EQ(run.KeysAfterStep(5), "keys filter-event 0 limited-host 0 replay-flag 0");
}

TEST(AutomationEntry, TheLimitedHostKeyFollowsTheHostsProperties) {
    struct Case {
        QStringList facts;
        int limitedKey;
    } cases[] = {
        {{"--limited", "1", "--major", "13"}, 1},
        {{"--major", "2"}, 1},
        {{"--major", "1"}, 1},
        {{"--major", "11"}, 0},
        {{"--limited", "0", "--major", "2"}, 0},  // the property wins over the version
        {{}, 0},
        {{"--limited", "1", "--get-result", "-1"}, 0},  // a failed Get: not limited
    };
    for (const Case& c : cases) {
        const AutomationRun run = PluginFolder().Run("startup", c.facts);
        EXPECT_EQ(run.KeysAfterStep(1),
                  QString("keys filter-event 1 limited-host %1 replay-flag 0").arg(c.limitedKey))
            << c.facts.join(' ').toStdString();
        EXPECT_EQ(run.Count("message 1 SP Interface/Startup 0 globals set"), 1)
            << c.facts.join(' ').toStdString();
    }
}

TEST(AutomationEntry, StartupReturnsTheHostsRefusals) {
    struct Case {
        QStringList faults;
        QString answer;
        QString keys;
        QStringList shutdown;  // what the shut-down afterwards does
    } cases[] = {
        // A refused all-events notifier ends the start-up before anything is registered.
        {{"--add-notify-result", "-30900"},
         "-30900",
         "keys filter-event 0 limited-host 0 replay-flag 0",
         {"message 1 SP Interface/Shutdown 0 globals set"}},
        // A refused registration is the answer; the notifiers stay.
        {{"--register-result", "-25"},
         "-25",
         "keys filter-event 0 limited-host 0 replay-flag 0",
         {"remove-notify 1 \"All \" 1", "message 1 SP Interface/Shutdown 0 globals set"}},
        // A suite the host does not give: the acquisition's code.
        {{"--missing-suite", "control"},
         "-1",
         "keys filter-event 0 limited-host 0 replay-flag 0",
         {"message 1 SP Interface/Shutdown 0 globals set"}},
    };
    for (const Case& c : cases) {
        const AutomationRun run = PluginFolder().Run("startup,shutdown", c.faults);
        const std::string label = c.faults.join(' ').toStdString();
        EXPECT_EQ(run.Count("message 1 SP Interface/Startup " + c.answer + " globals set"), 1)
            << label << "\n"
            << run.log.join('\n').toStdString();
        EXPECT_EQ(run.KeysAfterStep(1), c.keys) << label;
        EXPECT_EQ(run.StepLines(2), c.shutdown) << label;
    }
}

TEST(AutomationEntry, RunDirectlyItExplainsItselfOnlyWhenDialogsAreShown) {
    const AutomationRun run = PluginFolder().Run("startup,play,menu,play", {"--major", "13"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.Count("message 1 PS Photoshop/Do It 0 globals set"), 3);
    EXPECT_EQ(run.errors.count(kText4), 1) << run.errors.toStdString();
    EXPECT_TRUE(run.errors.startsWith("Emulsor 5 Layvance: " + kText4)) << run.errors.toStdString();
}

TEST(AutomationEntry,
     AnOlderFullHostGetsTheSilentSelfPlayOnceAndTheIdleNotifierGoesAtTheSixthCountedTick) {
    const QString ticks = "startup,idle,idle,idle,idle,idle,idle,idle,idle";
    struct Case {
        QStringList facts;
        int plays;         // play attempts
        int firstCounted;  // the tick that counts first
    } cases[] = {
        {{"--major", "11"}, 1, 1},
        {{"--major", "11", "--fail-plays", "1"}, 2, 2},  // tried again at the next tick
        {{}, 1, 1},                                      // no version read: counts as 0
        {{"--major", "12"}, 0, 1},
        {{"--major", "2"}, 0, 1},  // limited
        {{"--major", "11", "--limited", "1"}, 0, 1},
    };
    for (const Case& c : cases) {
        const AutomationRun run = PluginFolder().Run(ticks, c.facts);
        const std::string label = c.facts.join(' ').toStdString();
        EXPECT_EQ(run.CountStarting("play \"Emulsor 5 Layvance\" option 2"), c.plays) << label;
        if (c.plays > 0) {
            // The successful play reaches the plug-in's Do It silently: no box.
            EXPECT_EQ(run.StepLines(1 + c.firstCounted)
                          .filter("message 1 PS Photoshop/Do It 0 globals set")
                          .size(),
                      1)
                << label;
        }
        EXPECT_FALSE(run.errors.contains(kText4)) << label;
        const int removal = c.firstCounted + 5;
        EXPECT_EQ(run.StepLines(1 + removal).filter("remove-notify 1 \"Idle\" 1").size(), 1)
            << label << "\n"
            << run.log.join('\n').toStdString();
        EXPECT_EQ(run.CountStarting("remove-notify 1 \"Idle\""), 1) << label;
        if (removal < 8) {
            EXPECT_EQ(run.StepLines(2 + removal).value(0),
                      QString("idle %1 notifiers 0").arg(removal + 1))
                << label;
        }
    }
}

// A second copy, a file of its own or a link to the first, whatever its path.
TEST(AutomationEntry, ASecondCopyShowsItsBoxOnceAndInstallsNothing) {
    for (const CopyKind kind : {CopyKind::kFile, CopyKind::kSymbolicLink, CopyKind::kHardLink}) {
        SCOPED_TRACE(Name(kind));
        const AutomationRun run = PluginFolder(2, kind).Run("startup,play,shutdown@2,shutdown@1");
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        EXPECT_EQ(run.Count("message 1 SP Interface/Startup 0 globals set"), 1);
        EXPECT_EQ(run.Count("message 2 SP Interface/Startup -1 globals set"), 1);
        EXPECT_EQ(run.CountStarting("add-notify 2"), 0);
        EXPECT_EQ(run.CountStarting("add-notify 1"), 2);
        EXPECT_EQ(run.errors.count(kText3), 1) << run.errors.toStdString();
        EXPECT_EQ(run.KeysAfterStep(1), "keys filter-event 1 limited-host 0 replay-flag 0");
        // One event reaches one notifier.
        EXPECT_EQ(run.StepLines(2).filter(QRegularExpression("^notify ")),
                  QStringList{"notify 1 \"Emulsor 5 Layvance\""});
        // The second copy's shut-down leaves the first copy's key; the first copy's erases it.
        EXPECT_EQ(run.StepLines(3), QStringList{"message 2 SP Interface/Shutdown 0 globals set"});
        EXPECT_EQ(run.KeysAfterStep(3), "keys filter-event 1 limited-host 0 replay-flag 0");
        EXPECT_EQ(run.KeysAfterStep(4), "keys filter-event 0 limited-host 0 replay-flag 0");
    }
}

// Two objects of one library (a link loaded as a second copy): each keeps its own life, so the
// first one's unload leaves the second one's messages served and its own unload complete.
TEST(AutomationEntry, UnloadingOneObjectOfALinkedCopyLeavesTheOtherServed) {
    const AutomationRun run =
        PluginFolder(2, CopyKind::kSymbolicLink).Run("startup,unload@1,about@2,unload@2");
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.StepLines(3), QStringList{"message 2 SP Interface/About 0 globals set"});
    EXPECT_EQ(run.StepLines(4).filter("message 2 "),
              QStringList{"message 2 SP Access/Unload 0 globals null"});
}

}  // namespace
