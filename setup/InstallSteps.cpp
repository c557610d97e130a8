#include "setup/InstallSteps.h"

#include "setup/FileDeletion.h"
#include "setup/Hosts.h"
#include "setup/InstallLogs.h"
#include "setup/SetupHelpers.h"
#include "setup/TextHelpers.h"

namespace setup {

std::string ProductKey(const std::string& product) {
    return std::string("Software\\") + kMakerName + "\\" + product;
}

std::string InstallationKey(const std::string& product) {
    return ProductKey(product) + "\\installation";
}

std::string HostInstallationKey(const std::string& product, const IVelmoraHost& host) {
    return InstallationKey(product) + "\\hosts\\" + host.DisplayName();
}

std::string ShortcutRecordKey(const std::string& product) {
    return InstallationKey(product) + "\\shortcuts";
}

std::string FillTemplate(std::string text,
                         const std::vector<std::pair<std::string, std::string>>& pairs) {
    for (const auto& [placeholder, value] : pairs) {
        text = ReplaceAll(text, placeholder, value);
    }
    return text;
}

void PerformInstall(InstallContext& context, IInstallProgressEventSink* sink) {
    CancelPendingFileOperations(kProductName);
    RunInstall(context, sink);
    WriteInstallLogs(context);
}

void RunInstall(InstallContext& context, IInstallProgressEventSink* sink) {
    context.progressPosition = 0;
    context.lastArchiveError = 0;
    context.stopFlag = false;
    context.applicationPath.clear();
    if (sink != nullptr) {
        sink->ProgressEvent(kEventRunDone);
    }
}

}  // namespace setup
