#include "app/InstanceHandOver.h"

#include <unistd.h>
#include <QDataStream>
#include <QFileInfo>
#include <QThread>
#include <cstring>

#include "platform/ObjectNames.h"
#include "system/SystemServices.h"

namespace {

// How long a later start waits for the block's lock, and for a first
// instance that holds the liveness lock but has not made its block yet.
constexpr int kLockWaitMilliseconds = 2000;
constexpr int kBlockWaitMilliseconds = 2000;
constexpr int kBlockRetryMilliseconds = 20;

constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

}  // namespace

InstanceHandOver::InstanceHandOver(const QString& key)
    : InstanceHandOver(key, platform::RuntimeFolder()) {}

InstanceHandOver::InstanceHandOver(const QString& key, const std::string& runtimeFolder)
    : folder_(runtimeFolder) {
    const std::string portable = platform::PortableName(key.toStdString());
    const std::string& folder = folder_;
    const std::string uid = std::to_string(static_cast<unsigned long>(geteuid()));
    // The runtime folder's hash keeps the blocks of separate sessions (and of
    // tests with their own runtime folder) apart.
    blockName_ = platform::PerUserObjectPrefix() + platform::NameHash(folder) + "-" + portable;
    alivePath_ = folder + "/emulsor-" + uid + "-" + portable + ".alive";
    accessPath_ = folder + "/emulsor-" + uid + "-" + portable + ".lock";
}

InstanceHandOver::~InstanceHandOver() = default;

QByteArray InstanceHandOver::EncodeList(const QStringList& paths) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << static_cast<qint32>(paths.size());
    for (const QString& path : paths) {
        stream << path;
    }
    return bytes;
}

QStringList InstanceHandOver::DecodeList(const unsigned char* data, std::size_t size) {
    QStringList paths;
    if (data == nullptr || size < 4) {
        return paths;
    }
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    qint32 count = 0;
    stream >> count;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok && !stream.atEnd(); ++i) {
        QString path;
        stream >> path;
        if (stream.status() != QDataStream::Ok) {
            break;
        }
        paths.append(path);
    }
    return paths;
}

QStringList InstanceHandOver::ReadList() const {
    return DecodeList(block_.Data(), block_.Size());
}

bool InstanceHandOver::WriteList(const QStringList& paths) {
    const QByteArray bytes = EncodeList(paths);
    if (static_cast<std::size_t>(bytes.size()) > block_.Size()) {
        return false;
    }
    std::memcpy(block_.Data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}

InstanceHandOver::Outcome InstanceHandOver::Start(const QStringList& files) {
    if (folder_.empty()) {
        // Lock files in a folder others can write would let them decide that
        // this start ends without a window.
        DebugOutput(QStringLiteral("Hand-over: no private runtime folder; first instance."));
        return Outcome::kFirstInstance;
    }
    if (!alive_.Open(alivePath_) || !access_.Open(accessPath_)) {
        DebugOutput(QStringLiteral("Hand-over: the lock files cannot be used."));
        return Outcome::kUnavailable;
    }

    if (alive_.TryLock()) {
        // No instance runs: a block of that name is what a crashed instance
        // left behind.
        platform::SharedMemoryBlock::Unlink(blockName_);
        if (block_.Create(blockName_, kBlockSize) != platform::SharedMemoryBlock::Status::kOk) {
            // Nobody runs, so nobody would show these files: an object another
            // user left under the name must not end this start.
            DebugOutput(QStringLiteral("Hand-over: the block cannot be created; first instance."));
            return Outcome::kFirstInstance;
        }
        if (!access_.LockWithin(kLockWaitMilliseconds)) {
            return Outcome::kUnavailable;
        }
        WriteList(QStringList());
        access_.Unlock();
        DebugOutput(QStringLiteral("Hand-over: first instance."));
        return Outcome::kFirstInstance;
    }

    // A running instance holds the liveness lock; it may still be making its
    // block.
    platform::SharedMemoryBlock::Status status = platform::SharedMemoryBlock::Status::kMissing;
    for (int waited = 0;; waited += kBlockRetryMilliseconds) {
        status = block_.Open(blockName_, kBlockSize);
        if (status != platform::SharedMemoryBlock::Status::kMissing ||
            waited >= kBlockWaitMilliseconds) {
            break;
        }
        QThread::msleep(kBlockRetryMilliseconds);
    }
    if (status == platform::SharedMemoryBlock::Status::kRefused) {
        // Not this user's block (planted under the name by another user, say): it is never
        // trusted, and this start runs as a first instance with its own window.
        DebugOutput(
            QStringLiteral("Hand-over: the block under the name is not this user's; first "
                           "instance."));
        return Outcome::kFirstInstance;
    }
    if (status != platform::SharedMemoryBlock::Status::kOk) {
        DebugOutput(QStringLiteral("Hand-over: the running instance's block cannot be opened."));
        return Outcome::kUnavailable;
    }
    if (!access_.LockWithin(kLockWaitMilliseconds)) {
        DebugOutput(QStringLiteral("Hand-over: the block is busy; running alongside."));
        return Outcome::kRunAlongside;
    }
    QStringList paths = ReadList();
    for (const QString& file : files) {
        paths.append(QFileInfo(file).absoluteFilePath());
    }
    if (!WriteList(paths)) {
        DebugOutput(QStringLiteral("Hand-over: the list does not fit into the block."));
    }
    access_.Unlock();
    DebugOutput(
        QStringLiteral("Hand-over: %1 file(s) handed to the running instance.").arg(files.size()));
    return Outcome::kHandedOver;
}

bool InstanceHandOver::TakeWaiting(QStringList& paths) {
    paths.clear();
    if (!block_.IsOpen() || !access_.TryLock()) {
        return false;
    }
    paths = ReadList();
    // Only the count changes; the bytes after it keep their values.
    const qint32 zero = 0;
    std::memcpy(block_.Data(), &zero, sizeof zero);
    access_.Unlock();
    return true;
}
