#pragma once
// A private set of roots to install the real payload into: the programs folder, the shared data
// folder, the machine key store, a home with its XDG folders, two image-editor records (one
// recorded in both views with one plug-in folder) and the photo manager's presets folder. The
// roots are set in the environment for the object's lifetime, so in-process installs and the
// programs started from a test see the same ones.

#include <QProcessEnvironment>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "setup/InstallContext.h"
#include "setup/InstallModel.h"
#include "setup/TestResources.h"

namespace setup {

// The events a run sent, in order, and what the context held at each event 3.
class RecordingSink : public IInstallProgressEventSink {
public:
    explicit RecordingSink(const InstallContext* context = nullptr) : context_(context) {}
    void ProgressEvent(int code) override;
    int Count(int code) const;
    // Watches `context` from now on unless it watches one already.
    void WatchUnlessWatching(const InstallContext* context) {
        context_ = context_ != nullptr ? context_ : context;
    }
    std::vector<int> events;
    std::vector<std::string> failures;  // "<current item>: <archive error text>"

private:
    const InstallContext* context_;
};

struct InstallRun {
    std::unique_ptr<InstallModel> model;
    std::unique_ptr<InstallContext> context;
};

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;
    std::string output;  // standard output and error
};

class InstallRoot {
public:
    InstallRoot();

    std::string Path(const std::string& name) const { return root_ / name; }
    // As the default, with a blank; made by the install itself.
    std::string Programs() const { return Path("opt/Velmora/Emulsor 5"); }
    std::string Data() const { return Path("share"); }
    std::string ProductData() const { return Path("share/Velmora/Emulsor 5"); }
    std::string EditorPlugins() const { return Path("editor/Plug-ins"); }
    // Not plain ASCII, so the logs show their UTF-8.
    std::string ElementsPlugins() const { return Path("写真 elements/Plug-ins"); }
    std::string Presets() const;
    std::string Desktop() const { return Path("home/Desktop"); }
    std::string Menu() const { return Path("home/.local/share/applications"); }
    // The product's folder inside a host's plug-in folder.
    static std::string ProductFolderIn(const std::string& pluginFolder) {
        return pluginFolder + "/Velmora/Emulsor 5";
    }

    // Installs with every detected host chosen (or the first `hosts` of them) and the model's
    // shortcut defaults, counted as the progress page does; returns the model and the context
    // after PerformInstall.
    InstallRun Install(RecordingSink* sink = nullptr, int hosts = -1);

    // Every path below the root with its type, size and modification time, one a line; the
    // state "nothing changed" compares.
    std::string Snapshot() const;

    ProgramRun Run(const std::string& program, const QStringList& arguments,
                   const QProcessEnvironment& extra = {}, int timeoutMs = 120000) const;

private:
    TemporaryFolder root_;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment_;
};

// The lines only one of two snapshots holds, each led by "-" (before) or "+" (after).
std::string SnapshotChanges(const std::string& before, const std::string& after);

std::vector<std::string> ReadLogLines(const std::string& path);  // lines without CR LF
bool LogLinesEndWithCrLf(const std::string& path);

}  // namespace setup
