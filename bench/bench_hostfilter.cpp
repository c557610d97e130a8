// A whole filter run through the plug-in beside the windowless render of the same file and
// setting, at 8 and 16 bits: testhost runs the real plug-in silently on a 24-megapixel TIFF
// (plug-in, server start, every pixel across the link both ways, the result written), and
// emulsor -no-ui renders a copy of the same file in place. The setting is the factory colour
// preset "Color Negative|Harbor 400" with its grain off. Each benchmark runs five alternating
// pairs and reports the medians, their ratio (goal: at most 1.2) and the peak memory of the
// windowless program, of testhost and of the server it started (each process's VmHWM, looked at
// while it runs). The first pair's two results are compared pixel for pixel ("identical" 1: the
// plug-in's result is the windowless one; "changed" 1: it differs from the photograph).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostfilter/FilterRunSupport.h"
#include "hostlink/SettingsRecord.h"
#include "model/FilterFactory.h"
#include "model/ParameterKeys.h"
#include "model/SettingFile.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kPairs = 5;
const char* const kSetting = "-s:factory|Bench|Harbor 400 Grain Off";

struct Root {
    std::unique_ptr<FilterRunRoot> root;
    bool ready = false;
};

// The photograph of the depth and the setting, made once per depth.
FilterRunRoot* RootFor(int bytesPerSample) {
    static std::map<int, Root> roots;
    Root& made = roots[bytesPerSample];
    if (made.root) {
        return made.ready ? made.root.get() : nullptr;
    }
    made.root = std::make_unique<FilterRunRoot>();
    FilterRunRoot& root = *made.root;
    root.MakeImage("photo.tif", kWidth, kHeight, bytesPerSample);
    // The filter registers its parameters, which reading a setting file needs.
    const std::shared_ptr<Filter> filter = CreateFilter(0);
    ParameterSet set;
    if (!filter ||
        !ReadSettingFile(EMULSOR_FACTORY_SETTINGS "/Color Negative__Harbor 400.f1s", set)) {
        return nullptr;
    }
    set.insert(Key::CGst, 0);
    if (!SaveSettingFile(
            root.Path("share/Velmora/Emulsor 5/Emulsor/Bench__Harbor 400 Grain Off.f1s"), set,
            QStringLiteral("Emulsor"))) {
        return nullptr;
    }
    QFile record(root.Path("setting.rec"));
    if (!record.open(QIODevice::WriteOnly) || record.write(EncodeSettingsRecord(set)) <= 0) {
        return nullptr;
    }
    made.ready = true;
    return &root;
}

struct Finished {
    bool ok = false;
    double ms = 0.0;
    double peakMiB = 0.0;        // the program's own
    double serverPeakMiB = 0.0;  // the servers it started, when it was testhost
};

// The high-water mark of a process's resident memory (VmHWM), 0 once it has gone. The figure
// belongs to the process's own memory: the rusage of a spawned child also counts the memory of
// the process that spawned it.
double PeakMiB(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0.0;
}

// The processes the launch script noted ("launches", one id a line).
std::vector<pid_t> Launched(const QString& launches) {
    std::vector<pid_t> ids;
    QFile file(launches);
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.toInt() > 0) {
                ids.push_back(line.toInt());
            }
        }
    }
    return ids;
}

// Runs the program to its end: wall time, and the peak memory of it and of the servers noted in
// `launches` (empty: none), looked at every 2 ms.
Finished Run(const std::string& program, const std::vector<std::string>& arguments,
             QProcessEnvironment environment, const std::string& output,
             const QString& launches = QString()) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> pairs;
    for (const QString& entry : environment.toStringList()) {
        pairs.push_back(entry.toStdString());
    }
    std::vector<char*> envp;
    for (std::string& p : pairs) {
        envp.push_back(p.data());
    }
    envp.push_back(nullptr);
    if (!launches.isEmpty()) {
        QFile::remove(launches);
    }
    Finished finished;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return finished;
    }
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            break;
        }
        if (done < 0) {
            return finished;
        }
        finished.peakMiB = std::max(finished.peakMiB, PeakMiB(pid));
        if (!launches.isEmpty()) {
            for (const pid_t server : Launched(launches)) {
                finished.serverPeakMiB = std::max(finished.serverPeakMiB, PeakMiB(server));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    finished.ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    finished.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return finished;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_PluginBesideWindowless(benchmark::State& state) {
    const int depth = static_cast<int>(state.range(0));
    FilterRunRoot* root = RootFor(depth);
    if (root == nullptr) {
        state.SkipWithError("the photograph or the setting could not be made");
        return;
    }
    QProcessEnvironment windowless = root->Environment();
    windowless.insert("QT_QPA_PLATFORM", "offscreen");
    QProcessEnvironment host = windowless;
    host.remove("DISPLAY");
    const std::string copy = root->Path("copy.tif").toStdString();
    for (auto _ : state) {
        std::vector<double> plain;
        std::vector<double> plugin;
        double plainPeak = 0.0;
        double hostPeak = 0.0;
        double serverPeak = 0.0;
        for (int pair = 0; pair < kPairs; ++pair) {
            state.PauseTiming();
            QFile::remove(root->Path("copy.tif"));
            QFile::copy(root->Path("photo.tif"), root->Path("copy.tif"));
            QFile::remove(root->Path("out.tif"));
            state.ResumeTiming();
            const Finished a =
                Run(EMULSOR_PROGRAM, {"-no-ui", kSetting, copy}, windowless, "/dev/null");
            const Finished b = Run(EMULSOR_TESTHOST,
                                   {"filter", "--plugin", EMULSOR_HOSTFILTER, "--document",
                                    root->Path("photo.tif").toStdString(), "--out",
                                    root->Path("out.tif").toStdString(), "--silent", "--parameters",
                                    root->Path("setting.rec").toStdString()},
                                   host, "/dev/null", root->Path("launches"));
            if (!a.ok || !b.ok) {
                state.SkipWithError(a.ok ? "the plug-in's run failed" : "emulsor -no-ui failed");
                return;
            }
            plain.push_back(a.ms);
            plugin.push_back(b.ms);
            if (pair == 0) {
                state.PauseTiming();
                // The two results must be the same pixels: a faster run that renders something
                // else is no gain.
                const auto windowlessResult = LoadImage(root->Path("copy.tif"));
                const auto pluginResult = LoadImage(root->Path("out.tif"));
                const auto photo = LoadImage(root->Path("photo.tif"));
                state.counters["identical"] =
                    ShareBeyond(*windowlessResult, *pluginResult, 0) == 0.0 ? 1 : 0;
                state.counters["changed"] = ShareBeyond(*photo, *pluginResult, 0) > 0.0 ? 1 : 0;
                state.ResumeTiming();
            }
            plainPeak = std::max(plainPeak, a.peakMiB);
            hostPeak = std::max(hostPeak, b.peakMiB);
            serverPeak = std::max(serverPeak, b.serverPeakMiB);
        }
        const double plainMs = Median(plain);
        const double pluginMs = Median(plugin);
        state.counters["windowless_ms"] = plainMs;
        state.counters["plugin_ms"] = pluginMs;
        state.counters["ratio"] = plainMs > 0.0 ? pluginMs / plainMs : 0.0;
        state.counters["windowless_MiB"] = plainPeak;
        state.counters["testhost_MiB"] = hostPeak;
        state.counters["server_MiB"] = serverPeak;
    }
}

BENCHMARK(BM_PluginBesideWindowless)
    ->ArgName("bytes")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
