// The setup engine: unpacking an archive shaped like the factory settings (1,084 small setting
// files in eleven folders) and the real factory archive of the payload, each with its two events
// per entry, and one look at the process list. Goals: the unpacking within 2 s on an 8-core
// machine; IsProcessRunning within 5 ms.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/EmbeddedResources.h"
#include "setup/SetupHelpers.h"
#include "setup/ZipPayload.h"

namespace {

// The bytes the resource table at the end of the file points to. They stay empty until
// BM_UnpackSettingsArchive fills them.
std::vector<unsigned char>& SettingsArchive() {
    static std::vector<unsigned char> bytes;
    return bytes;
}

// An archive of 1,084 deflated entries of about 3 KB of setting-like text.
std::vector<unsigned char> MakeSettingsArchive(const std::string& path) {
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    const char* folders[] = {
        "ColorConversion", "ColorFilter", "ColorSaturation", "Emulsor",  "Focus",
        "Grain",           "IR",          "SplitToning",     "Textures", "Tone",
        "Vignette"};
    for (int i = 0; i < 1084; ++i) {
        std::string text;
        for (int line = 0; line < 120; ++line) {
            text += "<Key" + std::to_string(line) + ">" + std::to_string(i * 7919 + line * 31) +
                    "</Key" + std::to_string(line) + ">\n";
        }
        // The index keeps names unique while the remainder deals entries round the folders: entry
        // 12 goes to ColorFilter. As 1084 = 98 x 11 + 6, the first six folders hold 99 files and
        // the rest 98.
        const std::string name =
            std::string(folders[i % 11]) + "/Setting " + std::to_string(i) + ".f1s";
        zip_fileinfo info{};
        // A fixed time stamp keeps the archive the same on each run. The month field counts from
        // 0, the day from 1.
        info.tmz_date = {0, 0, 12, 1, 0, 2026};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              9, 0);
        zipWriteInFileInZip(zip, text.data(), static_cast<unsigned>(text.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the archive cannot be read, so it must
    // come before the file is loaded.
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// Ignores the event's value and counts calls over all iterations; the benchmarks divide by the
// iteration count afterwards.
class CountingSink : public setup::IInstallProgressEventSink {
public:
    void ProgressEvent(int) override { ++events; }
    long events = 0;
};

void BM_UnpackSettingsArchive(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("bench-setup-" + std::to_string(getpid()));
    fs::create_directories(folder / "target");
    // The archive must be in place before the loop, as the resource table takes its pointer and
    // size from this vector.
    SettingsArchive() = MakeSettingsArchive((folder / "settings.zip").string());
    CountingSink sink;
    for (auto _ : state) {
        setup::InstallContext context;
        // The target is not emptied between iterations, so from the second one on the entries meet
        // files already there; alwaysReplace is passed for every iteration.
        const int result = setup::ExtractZipResource(setup::kSettingsArchive, &sink, context,
                                                     (folder / "target").string(), nullptr,
                                                     {.alwaysReplace = true});
        benchmark::DoNotOptimize(result);
    }
    // At two events per entry, 1,084 entries come to 2,168.
    state.counters["events"] =
        static_cast<double>(sink.events) / static_cast<double>(state.iterations());
    fs::remove_all(folder);
}
BENCHMARK(BM_UnpackSettingsArchive)->Unit(benchmark::kMillisecond);

// The factory settings and textures as the installer carries them (setup/payload).
void BM_UnpackFactoryArchive(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("bench-setup-factory-" + std::to_string(getpid()));
    fs::create_directories(folder);
    CountingSink sink;
    for (auto _ : state) {
        setup::InstallContext context;
        const int result = setup::ExtractZipResource("FACTORY_SETTINGS", &sink, context,
                                                     folder.string(), nullptr,
                                                     {.alwaysReplace = true});
        benchmark::DoNotOptimize(result);
    }
    // Counted once after the loop, so it adds nothing to the measured time.
    state.counters["entries"] = setup::CountArchiveEntries("FACTORY_SETTINGS");
    state.counters["events"] =
        static_cast<double>(sink.events) / static_cast<double>(state.iterations());
    fs::remove_all(folder);
}
BENCHMARK(BM_UnpackFactoryArchive)->Unit(benchmark::kMillisecond);

void BM_IsProcessRunning(benchmark::State& state) {
    for (auto _ : state) {
        // A search without a match cannot stop early at a hit.
        benchmark::DoNotOptimize(setup::IsProcessRunning("/opt/no-such-editor-runs-here"));
    }
}
BENCHMARK(BM_IsProcessRunning)->Unit(benchmark::kMillisecond);

}  // namespace

namespace setup {

std::span<const EmbeddedResource> FactoryResources();

// The table is static so that the returned span outlives the call. Its entries are written anew
// each time, because assigning a new archive to the vector can change its address and size.
std::span<const EmbeddedResource> EmbeddedResources() {
    static EmbeddedResource table[2];
    table[0] = {kSettingsArchive, kZipResourceType, kLanguageEnglish, SettingsArchive().data(),
                SettingsArchive().size()};
    // front() requires FactoryResources() to return at least one entry.
    table[1] = FactoryResources().front();
    return table;
}

}  // namespace setup

BENCHMARK_MAIN();
