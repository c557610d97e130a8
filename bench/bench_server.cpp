// The program in server mode against a windowless run on the same 24-megapixel picture and
// setting, at 8 and 16 bits. The server-mode run is linkpeer playing the plug-in in its silent
// order (ping, host, image, settings, size, settings back, render, quit) against the real
// program: the whole picture is read through the link in 500-pixel squares, rendered and written
// back through message 20. The windowless run is `emulsor -no-ui` on a TIFF of the same pixels,
// decoding and saving the file included.
//
// Counters: seconds (wall clock of the program from its start to its exit), read_ms and write_ms
// (the link's source read and write-back as the plug-in saw them), render_ms (render request to
// the render's end), peak_MiB (getrusage's ru_maxrss of the program's process).
//
//   cmake --build build --target bench_server
//   build/bench/bench_server

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "hostlink/SettingsRecord.h"
#include "model/SettingFile.h"
#include "tools/SampleFiles.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
const char* const kSetting = "-s:factory|Bench|Plain";

struct Workplace {
    std::string root;
    bool ready = false;
};

// The folder made by Place(), removed at the end; empty while nothing was made.
std::string madeRoot;

std::string DepthFolder(const Workplace& place, int bytesPerSample) {
    return place.root + "/depth" + std::to_string(bytesPerSample);
}

bool WriteRaw(const std::string& path, const VLImageBuffer& image) {
    QFile raw(QString::fromStdString(path));
    return raw.open(QIODevice::WriteOnly) && raw.write(RawImageBytes(image)) > 0;
}

// The folders, the setting and the two pictures (raw for the plug-in double, TIFF for the
// windowless run), made once; the programs run with private data, settings and runtime folders.
const Workplace& Place() {
    static Workplace place = [] {
        Workplace made;
        char pattern[] = "/tmp/bench_server.XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return made;
        }
        made.root = pattern;
        madeRoot = made.root;
        const QString root = QString::fromStdString(made.root);
        QDir().mkpath(root + "/share");
        QDir().mkpath(root + "/home");
        QDir().mkpath(root + "/run");
        chmod((made.root + "/run").c_str(), 0700);
        setenv("EMULSOR_DATA_DIR", (made.root + "/share").c_str(), 1);
        setenv("XDG_DATA_HOME", (made.root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made.root + "/home").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (made.root + "/run").c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("EMULSOR_TESTING", "1", 1);
        const QString settingPath = WriteFactorySetting(root + "/share", "Bench", "Plain", 60);
        ParameterSet set;
        if (settingPath.isEmpty() || !ReadSettingFile(settingPath, set)) {
            return made;
        }
        const QByteArray record = EncodeSettingsRecord(set);
        for (const int bytesPerSample : {1, 2}) {
            const std::string folder = DepthFolder(made, bytesPerSample);
            QDir().mkpath(QString::fromStdString(folder));
            const auto scene = MakeSampleScene(kWidth, kHeight, bytesPerSample, 0.04);
            QFile recordFile(QString::fromStdString(folder + "/setting.rec"));
            QString error;
            if (!WriteRaw(folder + "/image.raw", *scene) ||
                !recordFile.open(QIODevice::WriteOnly) || recordFile.write(record) < 0 ||
                !WriteSampleImage(QString::fromStdString(folder + "/source.tif"), *scene,
                                  QByteArray(), 300, &error)) {
                return made;
            }
        }
        made.ready = true;
        return made;
    }();
    return place;
}

// "key value" lines of linkpeer's report.
std::map<std::string, std::string> RunPeer(const std::string& folder) {
    const std::string command =
        std::string(EMULSOR_LINKPEER) + " plugin " + EMULSOR_PROGRAM + " " + folder + " silent";
    std::map<std::string, std::string> report;
    FILE* peer = popen(command.c_str(), "r");
    if (peer == nullptr) {
        return report;
    }
    char line[512];
    while (std::fgets(line, sizeof line, peer) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        std::string key = text.substr(0, text.find(' '));
        std::string value = text.size() > key.size() ? text.substr(key.size() + 1) : "";
        if (key == "time") {
            key += " " + value.substr(0, value.find(' '));
            value = value.substr(value.find(' ') + 1);
        }
        report[key] = value;
    }
    pclose(peer);
    return report;
}

// The folder of the benchmark's depth; empty (the benchmark skipped) without the pictures.
std::string FolderFor(benchmark::State& state) {
    const Workplace& place = Place();
    if (!place.ready) {
        state.SkipWithError("the pictures could not be made");
        return std::string();
    }
    return DepthFolder(place, static_cast<int>(state.range(0)));
}

void BM_ServerSilentRun(benchmark::State& state) {
    const std::string folder = FolderFor(state);
    if (folder.empty()) {
        return;
    }
    double read = 0, write = 0, render = 0, peak = 0;
    for (auto _ : state) {
        const auto report = RunPeer(folder);
        const auto exit = report.find("exit");
        if (exit == report.end() || exit->second.substr(0, exit->second.find(' ')) != "0") {
            state.SkipWithError("the server-mode run failed");
            return;
        }
        state.SetIterationTime(std::atof(report.at("time session").c_str()) / 1000.0);
        read = std::atof(report.at("time read").c_str());
        write = std::atof(report.at("time write").c_str());
        render = std::atof(report.at("time render").c_str());
        peak = std::max(peak, std::atof(report.at("peak").c_str()) / 1024.0);
    }
    state.counters["read_ms"] = read;
    state.counters["write_ms"] = write;
    state.counters["render_ms"] = render;
    state.counters["peak_MiB"] = peak;
}

void BM_WindowlessRun(benchmark::State& state) {
    const std::string folder = FolderFor(state);
    if (folder.empty()) {
        return;
    }
    const QString source = QString::fromStdString(folder + "/source.tif");
    const std::string target = folder + "/target.tif";
    double peak = 0;
    for (auto _ : state) {
        QFile::remove(QString::fromStdString(target));
        QFile::copy(source, QString::fromStdString(target));
        const auto started = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            if (null >= 0) {
                dup2(null, 2);
            }
            execl(EMULSOR_PROGRAM, EMULSOR_PROGRAM, "-no-ui", kSetting, target.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the windowless run failed");
            return;
        }
        state.SetIterationTime(took.count());
        peak = std::max(peak, usage.ru_maxrss / 1024.0);
    }
    state.counters["peak_MiB"] = peak;
}

// Both depths, three processes each, timed by the program's own wall clock.
void Runs(benchmark::internal::Benchmark* b) {
    b->ArgName("bytes")->Arg(1)->Arg(2)->UseManualTime()->Iterations(3)->Unit(
        benchmark::kMillisecond);
}

BENCHMARK(BM_ServerSilentRun)->Apply(Runs);
BENCHMARK(BM_WindowlessRun)->Apply(Runs);

}  // namespace

// The pictures take some 650 MB: they go with the run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!madeRoot.empty()) {
        QDir(QString::fromStdString(madeRoot)).removeRecursively();
    }
    return 0;
}
