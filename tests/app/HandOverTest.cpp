// The single-instance hand-over: the block's encoding, both sides of the
// exchange in one process, and the real program handing its files over and
// not being captured by a crashed first instance.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>

#include "AppTestSupport.h"
#include "app/InstanceHandOver.h"
#include "app/StandaloneHostApplication.h"
#include "platform/FileLock.h"
#include "platform/ObjectNames.h"
#include "tools/SampleFiles.h"

namespace {

// A key of its own for every test, so tests never meet each other's blocks.
QString UniqueKey() {
    static std::atomic<int> counter{0};
    return QStringLiteral("Emulsor 5rt-4x534-test-%1-%2").arg(getpid()).arg(counter++);
}

TEST(HandOverList, BigEndianCountAndUtf16Paths) {
    const QByteArray bytes = InstanceHandOver::EncodeList({"/a", "/\u00e9"});
    const QByteArray expected = QByteArray::fromHex(
        "00000002"
        "00000004002f0061"
        "00000004002f00e9");
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

TEST(HandOverList, RoundTripsNonLatinPathsAndStopsAtTheEnd) {
    const QStringList paths = {QString::fromUtf8("/tmp/\xD1\x84\xD0\xBE\xD1\x82\xD0\xBE/a.jpg"),
                               QString::fromUtf8("/\xE6\x97\xA5\xE6\x9C\xAC/b.tif"), "/c d/e.jpeg"};
    QByteArray bytes = InstanceHandOver::EncodeList(paths);
    EXPECT_EQ(InstanceHandOver::DecodeList(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size()),
              paths);
    // A count larger than what follows reads what is there.
    bytes[3] = 9;
    EXPECT_EQ(InstanceHandOver::DecodeList(reinterpret_cast<const unsigned char*>(bytes.data()),
                                           bytes.size()),
              paths);
    // A path cut short is dropped, those before it kept.
    const QByteArray cut = bytes.left(bytes.size() - 3);
    EXPECT_EQ(InstanceHandOver::DecodeList(reinterpret_cast<const unsigned char*>(cut.data()),
                                           cut.size()),
              paths.mid(0, 2));
    // Zero-filled memory is an empty list; so is a negative count.
    const QByteArray zeros(64, '\0');
    EXPECT_TRUE(InstanceHandOver::DecodeList(reinterpret_cast<const unsigned char*>(zeros.data()),
                                             zeros.size())
                    .isEmpty());
    const QByteArray negative = QByteArray::fromHex("ffffffff00000004002f0061");
    EXPECT_TRUE(InstanceHandOver::DecodeList(
                    reinterpret_cast<const unsigned char*>(negative.data()), negative.size())
                    .isEmpty());
}

TEST(HandOver, LaterStartsHandTheirAbsolutePathsToTheFirst) {
    const QString key = UniqueKey();
    InstanceHandOver first(key);
    ASSERT_EQ(first.Start({"ignored.jpg"}), InstanceHandOver::Outcome::kFirstInstance);
    QStringList waiting;
    ASSERT_TRUE(first.TakeWaiting(waiting));
    EXPECT_TRUE(waiting.isEmpty());

    QTemporaryDir cwd;
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    {
        InstanceHandOver second(key);
        EXPECT_EQ(second.Start({"sub/a.jpg", "/abs/b.tif"}),
                  InstanceHandOver::Outcome::kHandedOver);
        InstanceHandOver third(key);
        EXPECT_EQ(third.Start({"c.jpg"}), InstanceHandOver::Outcome::kHandedOver);
        InstanceHandOver empty(key);
        EXPECT_EQ(empty.Start({}), InstanceHandOver::Outcome::kHandedOver);
    }
    QDir::setCurrent(saved);

    // Both lists arrive in one poll, in start order.
    ASSERT_TRUE(first.TakeWaiting(waiting));
    EXPECT_EQ(waiting, QStringList({QDir(cwd.path()).absoluteFilePath("sub/a.jpg"), "/abs/b.tif",
                                    QDir(cwd.path()).absoluteFilePath("c.jpg")}));
    ASSERT_TRUE(first.TakeWaiting(waiting));
    EXPECT_TRUE(waiting.isEmpty()) << "the poll reset the count";
}

TEST(HandOver, ABlockLeftByACrashedInstanceIsReplaced) {
    const QString key = UniqueKey();
    std::string name;
    {
        InstanceHandOver probe(key);
        name = probe.BlockName();
    }
    // What a crashed first instance leaves: the block with a waiting list,
    // and nobody holding the liveness lock.
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, InstanceHandOver::kBlockSize), 0);
    void* data =
        mmap(nullptr, InstanceHandOver::kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ASSERT_NE(data, MAP_FAILED);
    const QByteArray stale = InstanceHandOver::EncodeList({"/old/lost.jpg"});
    std::memcpy(data, stale.constData(), stale.size());
    munmap(data, InstanceHandOver::kBlockSize);
    close(fd);

    InstanceHandOver next(key);
    EXPECT_EQ(next.Start({"mine.jpg"}), InstanceHandOver::Outcome::kFirstInstance);
    QStringList waiting;
    ASSERT_TRUE(next.TakeWaiting(waiting));
    EXPECT_TRUE(waiting.isEmpty());
}

TEST(HandOver, PlantedNamesNeverEndAStartWithoutAWindow) {
    const QString key = UniqueKey();
    // No safe folder for the lock files: run as the first instance.
    InstanceHandOver nowhere(key, std::string());
    EXPECT_EQ(nowhere.Start({"a.jpg"}), InstanceHandOver::Outcome::kFirstInstance);
    QStringList waiting;
    EXPECT_FALSE(nowhere.TakeWaiting(waiting)) << "no block to poll";

    // Without a runtime folder the lock files go into a private folder.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const std::string lock = InstanceHandOver(key).LivenessLockPath();
    qputenv("XDG_RUNTIME_DIR", saved);
    const std::string folder = lock.substr(0, lock.rfind('/'));
    struct stat info {};
    ASSERT_EQ(lstat(folder.c_str(), &info), 0) << lock;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << lock;
    EXPECT_EQ(info.st_uid, geteuid()) << lock;
    EXPECT_EQ(info.st_mode & 077, 0u) << lock;

    // Another user made a block under this user's name: as that user, the
    // start cannot replace it and must still run.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to play two users";
    }
    const uid_t user = 65534;
    QTemporaryDir run;
    ASSERT_EQ(chown(QFile::encodeName(run.path()).constData(), user, user), 0);
    const std::string runFolder = QFile::encodeName(run.path()).toStdString();
    const std::string name = "/emulsor-" + std::to_string(user) + "-" +
                             platform::NameHash(runFolder) + "-" +
                             platform::PortableName(key.toStdString());
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(user) != 0 || setuid(user) != 0) {
            _exit(100);
        }
        InstanceHandOver victim(key, runFolder);
        const auto first = static_cast<int>(victim.Start({"/photo.jpg"}));
        // While that first instance runs, a later start finds the other user's block under the
        // name: it must not trust it, nor end without a window.
        InstanceHandOver later(key, runFolder);
        const auto second = static_cast<int>(later.Start({"/photo.jpg"}));
        _exit(first * 10 + second);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    shm_unlink(name.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    const int first = static_cast<int>(InstanceHandOver::Outcome::kFirstInstance);
    EXPECT_EQ(WEXITSTATUS(status), first * 10 + first);
}

TEST(HandOver, ABusyBlockLetsTheLaterStartRunAlongside) {
    const QString key = UniqueKey();
    InstanceHandOver first(key);
    ASSERT_EQ(first.Start({}), InstanceHandOver::Outcome::kFirstInstance);
    // Someone holds the block's lock for longer than a start waits.
    std::string accessPath = first.LivenessLockPath();
    accessPath.replace(accessPath.size() - 6, 6, ".lock");
    platform::FileLock busy;
    ASSERT_TRUE(busy.Open(accessPath));
    ASSERT_TRUE(busy.TryLock());
    QStringList waiting;
    EXPECT_FALSE(first.TakeWaiting(waiting)) << "a poll skips a busy block";

    InstanceHandOver second(key);
    EXPECT_EQ(second.Start({"/x.jpg"}), InstanceHandOver::Outcome::kRunAlongside);
    busy.Unlock();
    ASSERT_TRUE(first.TakeWaiting(waiting));
    EXPECT_TRUE(waiting.isEmpty()) << "the separate instance keeps its own files";
}

TEST(HandOver, AListLongerThanTheBlockIsNotWritten) {
    const QString key = UniqueKey();
    InstanceHandOver first(key);
    ASSERT_EQ(first.Start({}), InstanceHandOver::Outcome::kFirstInstance);
    InstanceHandOver small(key);
    ASSERT_EQ(small.Start({"/kept.jpg"}), InstanceHandOver::Outcome::kHandedOver);
    QStringList huge;
    for (int i = 0; i < 12; ++i) {
        huge.append("/" + QString(50000, QChar('a' + i)));
    }
    InstanceHandOver big(key);
    EXPECT_EQ(big.Start(huge), InstanceHandOver::Outcome::kHandedOver);
    QStringList waiting;
    ASSERT_TRUE(first.TakeWaiting(waiting));
    EXPECT_EQ(waiting, QStringList({"/kept.jpg"}));
}

// ---------------------------------------------------------------------------
// The real program.

// Waits until the process's standard error holds `text`; false after the
// timeout. What was read is appended to `seen`.
bool WaitForError(QProcess& process, const QByteArray& text, QByteArray& seen, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains(text)) {
        if (timer.elapsed() > timeoutMs || process.state() == QProcess::NotRunning) {
            seen += process.readAllStandardError();
            return seen.contains(text);
        }
        process.waitForReadyRead(100);
        seen += process.readAllStandardError();
    }
    return true;
}

class ProgramHandOverTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment_ = ProgramEnvironment(root_.path());
        AnswerUsageReportQuestion(root_.path());
        QString error;
        for (const char* name : {"a.jpg", "sub/b.jpg", "c.jpg"}) {
            const QString path = root_.path() + "/" + name;
            QDir().mkpath(QFileInfo(path).absolutePath());
            ASSERT_TRUE(
                WriteSampleImage(path, *MakeSampleScene(64, 48, 1), QByteArray(), 72.0, &error))
                << error.toStdString();
        }
    }

    void TearDown() override {
        for (QProcess* process : {&first_, &third_}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // A killed instance cannot remove its block; the names are derived
        // from this test's runtime folder.
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root_.path() + "/run"));
        const InstanceHandOver names(StandaloneHostApplication::HandOverKey());
        shm_unlink(names.BlockName().c_str());
        qputenv("XDG_RUNTIME_DIR", saved);
    }

    void Start(QProcess& process, const QStringList& arguments) {
        process.setProcessEnvironment(environment_);
        process.setWorkingDirectory(root_.path());
        process.start(ProgramPath(), arguments);
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QTemporaryDir root_;
    QProcessEnvironment environment_;
    QProcess first_;
    QProcess third_;
};

TEST_F(ProgramHandOverTest, ASecondStartHandsOverAndACrashedFirstDoesNotCaptureLaterStarts) {
    QByteArray firstError;
    Start(first_, {root_.path() + "/a.jpg"});
    ASSERT_TRUE(WaitForError(first_, "Hand-over: first instance.", firstError, 20000))
        << firstError.toStdString();

    // The second start, with a relative path, ends at once with status 0.
    const ProgramRun second = RunProgram({"sub/b.jpg"}, environment_, 20000, root_.path());
    ASSERT_TRUE(second.finished);
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.standardError.contains("handed to the running instance"))
        << second.standardError.toStdString();

    // Within a poll the first instance opens it, by its absolute path.
    const QByteArray expected =
        ("open files: " + root_.path() + "/a.jpg | " + root_.path() + "/sub/b.jpg").toUtf8();
    ASSERT_TRUE(WaitForError(first_, expected, firstError, 10000)) << firstError.toStdString();
    EXPECT_EQ(first_.state(), QProcess::Running);

    // The first instance crashes; the next start must become the first one
    // itself instead of handing its files to nobody.
    ::kill(static_cast<pid_t>(first_.processId()), SIGKILL);
    ASSERT_TRUE(first_.waitForFinished(5000));

    QByteArray thirdError;
    Start(third_, {root_.path() + "/c.jpg"});
    ASSERT_TRUE(WaitForError(third_, "Hand-over: first instance.", thirdError, 20000))
        << thirdError.toStdString();
    EXPECT_FALSE(third_.waitForFinished(1500)) << "the later start runs its own editor";
}

TEST_F(ProgramHandOverTest, WindowlessAndSettingRunsNeverLookAtTheBlock) {
    QByteArray firstError;
    Start(first_, {root_.path() + "/a.jpg"});
    ASSERT_TRUE(WaitForError(first_, "Hand-over: first instance.", firstError, 20000));
    // A setting with a window: a second editor runs beside the first.
    Start(third_, {"-s:factory|None|None", root_.path() + "/c.jpg"});
    EXPECT_FALSE(third_.waitForFinished(1500));
    QByteArray thirdError = third_.readAllStandardError();
    EXPECT_FALSE(thirdError.contains("Hand-over")) << thirdError.toStdString();
}

TEST_F(ProgramHandOverTest, AnInstanceEndedByASignalTakesItsBlockWithIt) {
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root_.path() + "/run"));
    const std::string block =
        "/dev/shm" + InstanceHandOver(StandaloneHostApplication::HandOverKey()).BlockName();
    qputenv("XDG_RUNTIME_DIR", saved);
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        QByteArray errors;
        Start(first_, {root_.path() + "/a.jpg"});
        ASSERT_TRUE(WaitForError(first_, "Hand-over: first instance.", errors, 20000))
            << errors.toStdString();
        ASSERT_EQ(access(block.c_str(), F_OK), 0);
        ::kill(static_cast<pid_t>(first_.processId()), signal);
        ASSERT_TRUE(first_.waitForFinished(10000));
        EXPECT_EQ(first_.exitStatus(), QProcess::CrashExit);
        EXPECT_NE(access(block.c_str(), F_OK), 0) << "the block went with its instance";
    }
}

}  // namespace
