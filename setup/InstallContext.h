#pragma once
// The record of one install run and the progress events the install steps send. One thread
// (the setup program's GUI thread); the context owns its texts and lists, not the hosts or the
// model. Texts and logged paths are UTF-8.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

namespace setup {

class IVelmoraHost;
class InstallModel;

// Event codes of IInstallProgressEventSink::ProgressEvent.
enum InstallEvent : int {
    kEventEntryStarting = 0,  // before an archive entry is handled
    kEventEntryHandled = 1,   // after it was written, skipped or failed
    kEventRunDone = 2,        // once, when the whole run is done
    kEventFailed = 3,         // an archive or the runtime check failed: ask whether to go on
    kEventHostDone = 4,       // after each host's step, and while the runtime check runs
    kEventStepText = 5,       // a new step text is set
};

class IInstallProgressEventSink {
public:
    virtual ~IInstallProgressEventSink() = default;
    virtual void ProgressEvent(int code) = 0;
};

// files.log while a run writes it through (InstallLogs.h): the lines in the file's order, each
// once.
struct FilesLogState {
    bool open = false;
    std::vector<std::string> lines;
    std::unordered_set<std::string> known;
};

struct InstallContext {
    explicit InstallContext(InstallModel* model = nullptr) : installModel(model) {}

    std::string currentItem;
    std::vector<IVelmoraHost*> hosts;
    std::int32_t progressTotal = 0;
    std::int32_t progressPosition = 0;
    std::int32_t lastArchiveError = 0;
    std::string stepText;
    std::string archiveErrorText;
    std::string applicationPath;
    bool stopFlag = false;
    std::vector<std::string> createdFolders;  // becomes directories.log
    std::vector<std::string> writtenFiles;    // becomes files.log
    InstallModel* installModel = nullptr;
    // The folders every write of the run lies below (RootedFiles.h); RunInstall fills them.
    // Empty: an archive's target folder is its own root.
    std::vector<std::string> roots;
    FilesLogState filesLog;
};

}  // namespace setup
