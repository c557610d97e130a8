#pragma once
// The single-instance hand-over: a later start of the standalone editor
// passes its image files to the running instance of the same product version
// through a named shared block and ends; the running instance polls the
// block and opens what it finds.
//
// The block: 0x100000 bytes, named after the key (the application name
// followed by "rt-4x534") with the user's prefix (ObjectNames.h); it holds a
// big-endian signed 32-bit count of waiting paths followed by the paths in
// the framework's data-stream encoding (an unsigned 32-bit byte length and
// the UTF-16 big-endian text each). Bytes after the last entry mean nothing.
//
// Two lock files in the user's runtime folder go with it (a private folder;
// without one this instance runs as the first one and has no block):
//   - the liveness lock, held by the first instance for its whole life; the
//     system drops it when that process ends, also when it crashes, so a
//     start that can take it is the first instance, and a block left behind
//     by a crashed instance is replaced instead of captured;
//   - the access lock, held around every read and write of the block.
// Paths are made absolute before they are handed over, since the running
// instance has its own working folder.
//
// GUI thread only; each access holds the access lock throughout, so a list
// is never read half-written and no path is lost between a read and the
// reset.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

#include "platform/FileLock.h"
#include "platform/SharedMemoryBlock.h"

class InstanceHandOver {
public:
    static constexpr std::size_t kBlockSize = 0x100000;

    enum class Outcome {
        kFirstInstance,  // this instance made the block and polls it
        kHandedOver,     // the files went to the running instance: end
        kUnavailable,    // the block cannot be used: end
        kRunAlongside,   // the running instance's block is busy: run, and poll it too
    };

    // key: the application name followed by "rt-4x534"; the lock files go
    // into platform::RuntimeFolder().
    explicit InstanceHandOver(const QString& key);
    // The same with the folder for the lock files; empty: no safe folder.
    InstanceHandOver(const QString& key, const std::string& runtimeFolder);
    ~InstanceHandOver();

    InstanceHandOver(const InstanceHandOver&) = delete;
    InstanceHandOver& operator=(const InstanceHandOver&) = delete;

    // The hand-over step at a standalone start, with this instance's files.
    Outcome Start(const QStringList& files);

    // The paths waiting in the block, and the count reset to 0; false when
    // there is no block or it is busy now (try again at the next poll).
    bool TakeWaiting(QStringList& paths);

    // The names this instance uses.
    const std::string& BlockName() const { return blockName_; }
    const std::string& LivenessLockPath() const { return alivePath_; }

    // The block's list encoding.
    static QByteArray EncodeList(const QStringList& paths);
    // Decodes a list from the start of `data`; stops early at the end.
    static QStringList DecodeList(const unsigned char* data, std::size_t size);

private:
    QStringList ReadList() const;
    bool WriteList(const QStringList& paths);

    std::string folder_;
    std::string blockName_;
    std::string alivePath_;
    std::string accessPath_;
    platform::SharedMemoryBlock block_;
    platform::FileLock alive_;
    platform::FileLock access_;
};
