/*
 * Builds a private tree of folders, environment variables and registry records, runs the installer
 * against it inside this process and turns the outcome into text that tests can compare. The
 * environment is set before the registry records are written and before a model looks for hosts,
 * and child programs started later inherit it. Snapshots are sorted lists of lines because
 * comparing two of them relies on that order.
 */
#include "setup_install/InstallRoot.h"

#include <sys/stat.h>

#include <QProcess>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "setup/InstallSteps.h"
#include "setup/SetupHelpers.h"
#include "setup/ZipPayload.h"

namespace setup {

namespace fs = std::filesystem;

// Copies the failure text while the event is handled, when the context still describes that item.
// Without a context a failure is counted but leaves no text.
void RecordingSink::ProgressEvent(int code) {
    events.push_back(code);
    if (code == kEventFailed && context_ != nullptr) {
        failures.push_back(context_->currentItem + ": " + context_->archiveErrorText);
    }
}

int RecordingSink::Count(int code) const {
    return static_cast<int>(std::count(events.begin(), events.end(), code));
}

InstallRoot::InstallRoot() {
    for (const char* folder :
         {"share", "machine", "config", "home/Desktop", "tmp", "run", "editor/Plug-ins",
          "写真 elements/Plug-ins", "home/.local/share/Adobe/Lightroom/External Editor Presets"}) {
        fs::create_directories(Path(folder));
    }
    chmod(Path("run").c_str(), 0700);
    const std::pair<const char*, std::string> variables[] = {
        {"EMULSOR_PROGRAMS_DIR", Programs()},
        {"EMULSOR_DATA_DIR", Data()},
        {"EMULSOR_MACHINE_CONFIG", Path("machine")},
        {"XDG_CONFIG_HOME", Path("config")},
        {"XDG_DATA_HOME", Path("home/.local/share")},
        {"XDG_DESKTOP_DIR", Desktop()},
        {"XDG_RUNTIME_DIR", Path("run")},
        {"HOME", Path("home")},
        {"TMPDIR", Path("tmp")},
    };
    for (const auto& [name, value] : variables) {
        environment_.push_back(std::make_unique<ScopedEnvironment>(name, value));
    }
    // The image editor recorded in both views with one plug-in folder, and the lighter
    // edition in the native view.
    const std::string editor = "SOFTWARE\\Adobe\\Photoshop\\12.0";
    // The same editor goes into both views, so host detection has to merge two records into one
    // host.
    for (const int view : {1, 2}) {
        WriteRegistryString(platform::KeyRoot::kMachine, editor, "PluginPath", EditorPlugins(),
                            view);
        WriteRegistryString(platform::KeyRoot::kMachine, editor, "ApplicationPath",
                            Path("editor/Photo Editor 12"), view);
    }
    // Here PluginPath is a key that holds the folder in its unnamed value, not a named value as
    // for the editor above.
    WriteRegistryString(platform::KeyRoot::kMachine,
                        "SOFTWARE\\Adobe\\Photoshop Elements\\10.0\\PluginPath", "",
                        ElementsPlugins(), 2);
}

std::string InstallRoot::Presets() const {
    return Path("home/.local/share/Adobe/Lightroom/External Editor Presets");
}

// The context is built on a plain pointer to the model, so both are returned together; InstallRun
// declares the model first and therefore destroys it last.
InstallRun InstallRoot::Install(RecordingSink* sink, int hosts) {
    InstallRun run;
    run.model = std::make_unique<InstallModel>();
    run.context = std::make_unique<InstallContext>(run.model.get());
    const std::vector<IVelmoraHost*> detected = run.model->GetHosts();
    // A negative number takes every host and a larger one is capped: with three detected, -1 gives
    // 3, 2 gives 2 and 5 gives 3.
    const std::size_t count =
        hosts < 0 ? detected.size() : std::min(detected.size(), static_cast<std::size_t>(hosts));
    run.context->hosts.assign(detected.begin(), detected.begin() + count);
    CountInstallUnits(*run.context);
    if (sink != nullptr) {
        // Attached before the run so that no failure text is lost. The context dies with the
        // returned run, so give each install its own sink.
        sink->WatchUnlessWatching(run.context.get());
    }
    PerformInstall(*run.context, sink);
    return run;
}

std::string InstallRoot::Snapshot() const {
    std::vector<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root_.Path()); it != fs::end(it); ++it) {
        struct stat info {};
        // lstat describes a link itself, not its target, and the iterator does not descend through
        // links.
        lstat(it->path().c_str(), &info);
        std::ostringstream line;
        line << it->path().string() << ' ' << (info.st_mode & S_IFMT) << ' ' << info.st_size << ' '
             << info.st_mtim.tv_sec << '.' << info.st_mtim.tv_nsec;
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

ProgramRun InstallRoot::Run(const std::string& program, const QStringList& arguments,
                            const QProcessEnvironment& extra, int timeoutMs) const {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(extra);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), arguments);
    ProgramRun run;
    // Also false when the program could not be started, so exitCode means something only when
    // finished is true.
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    run.output = process.readAll().toStdString();
    return run;
}

std::string SnapshotChanges(const std::string& before, const std::string& after) {
    const auto lines = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            result.push_back(line);
        }
        return result;
    };
    const std::vector<std::string> a = lines(before);
    const std::vector<std::string> b = lines(after);
    std::vector<std::string> changes;
    std::set_symmetric_difference(a.begin(), a.end(), b.begin(), b.end(),
                                  std::back_inserter(changes));
    std::string text;
    for (const std::string& line : changes) {
        // The difference does not tell its two sides apart, so each line is looked up in the
        // sorted old list. A file whose size goes from 1 to 2 gives one "-" line and one "+" line.
        text += (std::binary_search(a.begin(), a.end(), line) ? "-" : "+") + line + "\n";
    }
    return text;
}

std::vector<std::string> ReadLogLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFileBytes(path));
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool LogLinesEndWithCrLf(const std::string& path) {
    const std::string bytes = ReadFileBytes(path);
    std::size_t lineFeeds = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n') {
            ++lineFeeds;
            if (i == 0 || bytes[i - 1] != '\r') {
                return false;
            }
        }
    }
    // The loop has shown that each LF follows a CR; equal counts also rule out stray CRs.
    // "a\r\r\n" has one LF but two CRs and fails, as does an empty file.
    return !bytes.empty() && bytes.back() == '\n' &&
           lineFeeds == static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\r'));
}

}  // namespace setup
