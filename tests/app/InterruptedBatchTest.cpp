// A windowless batch ended by a signal while it saves (interrupt, termination, hang-up, quit):
// the half-written temporary is removed before the process ends, the process still ends by the
// signal, and the photographs are the only files left.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "AppTestSupport.h"
#include "tools/SampleFiles.h"

extern char** environ;

namespace {

QStringList Temporaries(const QString& folder) {
    return QDir(folder).entryList({"*velmora_tmp_image_final_*"}, QDir::Files | QDir::Hidden);
}

// Starts the program; answers its process id, or -1.
pid_t Spawn(const QStringList& arguments, const QProcessEnvironment& environment) {
    std::vector<QByteArray> argumentBytes{QFile::encodeName(ProgramPath())};
    for (const QString& argument : arguments) {
        argumentBytes.push_back(argument.toLocal8Bit());
    }
    std::vector<QByteArray> environmentBytes;
    for (const QString& entry : environment.toStringList()) {
        environmentBytes.push_back(entry.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& a : argumentBytes) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (QByteArray& e : environmentBytes) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    // The child starts with the default actions for the signals, whatever this process has.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], nullptr, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return failed == 0 ? pid : -1;
}

TEST(InterruptedBatch, SignalsRemoveTheTemporaryAndEndTheProcess) {
    QTemporaryDir root;
    const QProcessEnvironment environment = ProgramEnvironment(root.path());
    ASSERT_FALSE(WriteFactorySetting(root.path() + "/share", "Tests", "Warm Light", 30).isEmpty());
    // Large enough that encoding the result takes a while to watch for.
    const QString picture = root.path() + "/large.jpg";
    QString error;
    ASSERT_TRUE(WriteSampleImage(picture, *MakeSampleScene(6000, 4000, 1, 0.5), QByteArray(), 300.0,
                                 &error))
        << error.toStdString();

    // No core file from the quit signal's default action.
    const rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        const QString folder = root.path() + QString("/photos_%1").arg(signal);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QStringList names = {"one.jpg", "two.jpg"};
        for (const QString& name : names) {
            ASSERT_TRUE(QFile::copy(picture, folder + "/" + name));
        }
        const pid_t pid = Spawn({"-no-ui", "-s:factory|Tests|Warm Light", folder}, environment);
        ASSERT_GT(pid, 0);

        // Wait for the first save's temporary, then interrupt.
        bool seen = false;
        bool ended = false;
        int status = 0;
        QElapsedTimer timer;
        timer.start();
        while (!seen && !ended && timer.elapsed() < 180000) {
            seen = !Temporaries(folder).isEmpty();
            ended = !seen && waitpid(pid, &status, WNOHANG) == pid;
            if (!seen && !ended) {
                QThread::usleep(500);
            }
        }
        if (!ended) {
            kill(pid, signal);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        ASSERT_TRUE(seen) << "signal " << signal << ": no temporary appeared before the end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "signal " << signal << ": status " << status;
        const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        EXPECT_EQ(left.join(' ').toStdString(), names.join(' ').toStdString())
            << "signal " << signal << ": only the photographs are left";
    }
}

}  // namespace
