// testhost: our stand-in for the image editor. It loads a filter plug-in with dlopen, reads its
// property list, and drives filter runs on a document the way the editor does.
//
//   testhost filter --plugin <hostfilter.so> --document <image.jpg|image.tif> --out <result.tif>
//            [--selection <grey.png>] [--transparency] [--silent] [--replay <descriptor>]
//            [--record <descriptor>] [--new-layer] [--parameters <record>] [faults...]
//   testhost properties --plugin <hostfilter.so>      prints the property list's keys
//   testhost automation --plugins <folder> [--steps s1,s2,...] [--log <file>] [host facts]
//            [faults...]
//
// automation loads every plug-in below the folder (two copies too) and sends each automation
// plug-in the steps in order: startup, shutdown, about, unload, reload, idle (one idle tick to
// the idle notifiers), menu (Do It as from the editor's menu), play (an action plays the
// plug-in's event silently), run-filter (the filter plug-in found below the folder runs on the
// target layer with its window, and its recorded event goes to the notifiers), stale (hand a
// plug-in back the globals pointer it cleared), filter (the editor records the filter event --event
// describes: "NLav=6,NLab=0,NLis=1,...", booleans 0/1, NLlo a number, the rest texts, "s:<text>" a
// text for any key; its string id is --event-id, by default "Velmora Emulsor 5"; with --event-code
// <four characters> the event has that id, whose string id is --event-id), msg:<caller>:<selector>;
// "<step>@<n>" sends it to the n-th plug-in found only. After each step the log tells which
// registry keys exist. Host facts:
// --limited <0|1> (the application's "limited" property; absent without it), --major <n> (its
// major version; absent without it), --layers <kinds> (the document's layers bottom first:
// background, plain, smart:<number of smart filters>; by default one background), --target <n>
// (1-based from the bottom; by default the top layer), --document <photo> (the content of every
// layer it starts with), --out <folder> (each layer with content is written there as
// layer-<n>.tif, the bottom one 0), --parameters <record> (the filter's stored parameters).
// Faults: --get-result <code> (every Get),
// --register-result <code> (every Register), --add-notify-result <code> (every AddNotify),
// --fail-plays <n> (the first n plays answer -1), --copy-result <code> (a layer copy),
// --make-result <code> (making a layer), --list-count-result <code> (every list count),
// --missing-suite <control|reference|list|...>. The play log goes to
// --log, else to standard output.
//
// --parameters hands the run a stored parameters handle (a settings record), as an earlier run
// of the editor's session would have left it.
// Faults: --mask-result <code>, --input-result <code>, --abort-after <polls>, --picker-cancel,
// --missing-suite <registry|descriptor|handle|colorspace|zstring>, --missing-callback <name>,
// --locked-transparency, --filter-case <n>, --end-kept-server (with --new-layer: the server the
// first run kept alive is killed before the replay).
//
// Exit status: 0 when the plug-in reported success and the result was written, 1 when the run
// was cancelled (or stopped after telling the user), 2 on an error; the plug-in's result code
// goes to standard error. Only a run that succeeded writes --out. Facts for tests go to standard
// output, one "name value" a line.

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/transport/SettingsRecordCodec.h"
#include "imaging/PixelPages.h"
#include "imaging/core/RowGate.h"
#include "imaging/io/ImageIO.h"
#include "imaging/io/RowPacing.h"
#include "testhost/AutomationHost.h"
#include "testhost/FilterHost.h"
#include "testhost/HostServices.h"
#include "testhost/WrittenRowsSave.h"

using namespace testhost;

namespace {

struct Arguments {
    std::string command;
    std::string plugin;
    std::string document;
    std::string out;
    std::string selection;
    std::string replay;
    std::string record;
    std::string parameters;
    bool transparency = false;
    bool silent = false;
    bool newLayer = false;
    bool lockedTransparency = false;
    bool endKeptServer = false;
    int filterCase = 0;
    std::string plugins;
    std::string steps = "startup,shutdown,unload";
    std::string log;
    std::string layers = "background";
    int target = 0;  // 1-based from the bottom; 0: the top layer
};

int Usage() {
    std::fprintf(stderr,
                 "usage: testhost filter --plugin <so> --document <image> --out <tif> "
                 "[--selection <png>] [--transparency] [--silent] [--replay <d>] "
                 "[--record <d>] [--new-layer]\n");
    return 2;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Transparency that tests can recognise: a pattern, never fully clear.
uint16_t AlphaAt(int x, int y, int bytesPerSample) {
    const int v = 64 + (x * 7 + y * 3) % 192;
    return static_cast<uint16_t>(bytesPerSample == 2 ? v * 128 : v);
}

// The document's pixels of rows [top, bottom) from the decoded image: RGB rows as they are, or
// each pixel with its transparency.
void FillPixels(const VLImageBuffer& image, Document& doc, int top, int bottom) {
    const std::size_t sample = static_cast<std::size_t>(doc.bytesPerSample);
    for (int y = top; y < bottom; ++y) {
        if (doc.planes == 3) {
            std::memcpy(doc.pixels.data() + y * doc.RowBytes(), image.PixelAddress(0, y),
                        doc.RowBytes());
            continue;
        }
        for (int x = 0; x < doc.width; ++x) {
            uint8_t* to = doc.pixels.data() + y * doc.RowBytes() +
                          static_cast<std::size_t>(x) * doc.planes * sample;
            std::memcpy(to, image.PixelAddress(x, y), 3 * sample);
            if (doc.planes == 4) {
                const uint16_t a = AlphaAt(x, y, doc.bytesPerSample);
                std::memcpy(to + 3 * sample, &a, sample);
            }
        }
    }
}

// Flat documents keep a checksum of each band of this many rows as loaded.
constexpr int kLoadedBandRows = 64;

// A checksum of bytes: four lanes of 64-bit words, each lane a chain of xor and multiply (both
// one to one, so a single changed word always changes the result), the tail into the first.
uint64_t Checksum(const uint8_t* data, std::size_t bytes) {
    constexpr uint64_t kPrime = 0x100000001b3ULL;
    uint64_t lanes[4] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL, 0x9e3779b97f4a7c15ULL,
                         0xc2b2ae3d27d4eb4fULL};
    std::size_t at = 0;
    for (; at + 32 <= bytes; at += 32) {
        for (int k = 0; k < 4; ++k) {
            uint64_t word = 0;
            std::memcpy(&word, data + at + 8 * k, 8);
            lanes[k] = (lanes[k] ^ word) * kPrime;
        }
    }
    for (; at < bytes; ++at) {
        lanes[0] = (lanes[0] ^ data[at]) * kPrime;
    }
    return ((((lanes[0] * kPrime) ^ lanes[1]) * kPrime ^ lanes[2]) * kPrime) ^ lanes[3];
}

uint64_t BandChecksum(const Document& doc, int band) {
    const int top = band * kLoadedBandRows;
    const int bottom = std::min(doc.height, top + kLoadedBandRows);
    return Checksum(doc.pixels.data() + static_cast<std::size_t>(top) * doc.RowBytes(),
                    static_cast<std::size_t>(bottom - top) * doc.RowBytes());
}

int BandCount(const Document& doc) {
    return (doc.height + kLoadedBandRows - 1) / kLoadedBandRows;
}

// The checksums of a flat document as it was loaded.
void KeepLoadedBands(Document& doc) {
    if (doc.planes != 3) {
        return;
    }
    for (int band = static_cast<int>(doc.loadedBands.size()); band < BandCount(doc); ++band) {
        doc.loadedBands.push_back(BandChecksum(doc, band));
    }
}

// Whether a flat document still holds the pixels it was loaded with.
bool SameAsLoaded(const Document& doc) {
    for (int band = 0; band < BandCount(doc); ++band) {
        if (BandChecksum(doc, band) != doc.loadedBands[static_cast<std::size_t>(band)]) {
            return false;
        }
    }
    return true;
}

// Decodes the file's pixels in place while the idle cores map in the pages they go to, and
// follows the decoder band by band on a thread of its own: a flat document is itself the
// decoder's destination and gets its loaded checksums; one with transparency gets each decoded
// band copied in with its transparency. The document is whole soon after its last row is
// decoded, as an editor's document is soon after its file is read. False, with the message in
// doc.fillError, when the decode failed.
bool DecodeIntoDocument(ImageIO& io, Document& doc) {
    VLImageBuffer& image = *io.image;
    const bool direct = image.data == doc.pixels.data();
    VLImageBuffer documentPixels(doc.pixels.data(), static_cast<int32_t>(doc.RowBytes()),
                                 doc.bytesPerSample, doc.planes, image.bounds);
    std::thread documentPages([&documentPixels] { PrefaultPixelMemory(documentPixels); });
    std::thread imagePages;
    if (!direct) {
        imagePages = std::thread([&image] { PrefaultPixelMemory(image); });
    }
    RowGate decodedRows(doc.height);
    std::thread follower([&] {
        for (int band = 0; band < BandCount(doc); ++band) {
            const int top = band * kLoadedBandRows;
            const int bottom = std::min(doc.height, top + kLoadedBandRows);
            if (!decodedRows.WaitFor(bottom)) {
                return;
            }
            if (direct) {
                doc.loadedBands.push_back(BandChecksum(doc, band));
            } else {
                FillPixels(image, doc, top, bottom);
            }
        }
    });
    const RowsDecoded told = [&decodedRows](int32_t rows) {
        decodedRows.Advance(rows);
        return true;
    };
    bool decoded = true;
    try {
        io.LoadPixels(&told);
        decodedRows.Advance(doc.height);
    } catch (const std::exception& error) {
        doc.fillError = error.what();
        decoded = false;
        decodedRows.Close();
    }
    follower.join();
    if (imagePages.joinable()) {
        imagePages.join();
    }
    documentPages.join();
    return decoded;
}

// With `inBackground` only the header is read before the run starts; the pixels are decoded
// and filled in the background, as an editor keeps opening a large document while a plug-in gets
// ready, and the run waits for them before it hands any over. A decode that fails there leaves
// the document unfilled and its message in `doc.fillError`. The image in `io` is the document's
// own pixels for a flat document decoded in the background; otherwise it stays as it was loaded.
bool LoadDocument(const Arguments& args, Document& doc, ImageIO& io, bool inBackground = false) {
    bool decoded = true;
    try {
        const QString path = QString::fromStdString(args.document);
        if (!inBackground) {
            io.Load(path);
        } else if (!io.LoadHeader(path)) {
            // Turned upright: the image is made only once all of it is decoded.
            io.LoadPixels(nullptr);
        } else {
            decoded = false;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "testhost: cannot read the document: %s\n", error.what());
        return false;
    }
    const VLImageBuffer& image = *io.image;
    doc.width = image.bounds.Width();
    doc.height = image.bounds.Height();
    doc.bytesPerSample = image.bytesPerSample;
    doc.planes = args.transparency ? 4 : 3;
    // Every byte is written by the decode or by FillPixels.
    doc.pixels.resize(doc.RowBytes() * static_cast<std::size_t>(doc.height));
    if (inBackground && !decoded && doc.planes == 3) {
        // The document's own pixels are the decode's destination (the image made for it is
        // dropped untouched).
        const PixelRect bounds = image.bounds;
        io.image = std::make_shared<VLImageBuffer>(doc.pixels.data(),
                                                   static_cast<int32_t>(doc.RowBytes()),
                                                   doc.bytesPerSample, 3, bounds);
    }
    if (inBackground) {
        doc.filled = std::async(std::launch::async, [&io, &doc, decoded] {
                         if (!decoded) {
                             return DecodeIntoDocument(io, doc);
                         }
                         FillPixels(*io.image, doc, 0, doc.height);
                         KeepLoadedBands(doc);
                         return true;
                     }).share();
    } else {
        FillPixels(image, doc, 0, doc.height);
        KeepLoadedBands(doc);
    }
    if (!args.selection.empty()) {
        QImage grey(QString::fromStdString(args.selection));
        if (grey.isNull() || grey.width() != doc.width || grey.height() != doc.height) {
            std::fprintf(stderr,
                         "testhost: the selection must be an image of the document's size\n");
            return false;
        }
        grey = grey.convertToFormat(QImage::Format_Grayscale8);
        doc.selection.resize(static_cast<std::size_t>(doc.width) * doc.height);
        for (int y = 0; y < doc.height; ++y) {
            std::memcpy(doc.selection.data() + static_cast<std::size_t>(y) * doc.width,
                        grey.constScanLine(y), static_cast<std::size_t>(doc.width));
        }
    }
    const std::string name =
        QFileInfo(QString::fromStdString(args.document)).fileName().toStdString();
    HostServices::Instance().documentName = QString::fromStdString(name).toStdU16String();
    return true;
}

int DocumentUnread(const Document& doc) {
    std::fprintf(stderr, "testhost: cannot read the document: %s\n", doc.fillError.c_str());
    return 2;
}

bool SaveDocument(const Arguments& args, Document& doc, ImageIO& io) {
    const PixelRect bounds(0, 0, doc.width, doc.height);
    // A flat document is written from its own rows; one with transparency loses that plane.
    VLImageBuffer buffer =
        doc.planes == 3 ? VLImageBuffer(doc.pixels.data(), static_cast<int32_t>(doc.RowBytes()),
                                        doc.bytesPerSample, 3, bounds)
                        : VLImageBuffer(bounds, doc.bytesPerSample, 3);
    const std::size_t sample = static_cast<std::size_t>(doc.bytesPerSample);
    for (int y = 0; doc.planes != 3 && y < doc.height; ++y) {
        for (int x = 0; x < doc.width; ++x) {
            std::memcpy(buffer.PixelAddress(x, y),
                        doc.pixels.data() + y * doc.RowBytes() +
                            static_cast<std::size_t>(x) * doc.planes * sample,
                        3 * sample);
        }
    }
    try {
        io.pixelFormat =
            doc.bytesPerSample == 2 ? ImagePixelFormat::kRgb48 : ImagePixelFormat::kRgb24;
        io.Save(buffer, QString(), QString::fromStdString(args.out), 1.0F);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "testhost: cannot write the result: %s\n", error.what());
        return false;
    }
    return true;
}

// Whether every pixel the selection leaves out, and every transparency sample, kept its bytes.
void ReportKept(const Document& before, const Document& after) {
    const std::size_t sample = static_cast<std::size_t>(before.bytesPerSample);
    bool outside = true;
    bool alpha = true;
    const bool perPixel = !before.selection.empty() || before.planes == 4;
    for (int y = 0; perPixel && y < before.height; ++y) {
        for (int x = 0; x < before.width; ++x) {
            const std::size_t at =
                y * before.RowBytes() + static_cast<std::size_t>(x) * before.planes * sample;
            const bool unselected =
                !before.selection.empty() &&
                before.selection[static_cast<std::size_t>(y) * before.width + x] == 0;
            if (unselected && std::memcmp(&before.pixels[at], &after.pixels[at], 3 * sample) != 0) {
                outside = false;
            }
            if (before.planes == 4 && std::memcmp(&before.pixels[at + 3 * sample],
                                                  &after.pixels[at + 3 * sample], sample) != 0) {
                alpha = false;
            }
        }
    }
    std::printf("document-changed %d\n", before.pixels != after.pixels ? 1 : 0);
    if (!before.selection.empty()) {
        std::printf("outside-kept %d\n", outside ? 1 : 0);
    }
    if (before.planes == 4) {
        std::printf("alpha-kept %d\n", alpha ? 1 : 0);
    }
}

// The id of the server a new-layer run kept alive and its link's name, from the stored
// parameters (keys NLri and NLrt).
int KeptServer(sdk::Handle parameters, std::string* link) {
    if (parameters == nullptr) {
        return 0;
    }
    const std::vector<uint8_t> bytes = HostServices::Instance().HandleBytes(parameters);
    int kept = 0;
    for (const SettingsRecordEntry& entry : ReadSettingsRecord(bytes)) {
        if (entry.key == static_cast<int32_t>(sdk::FourCC("NLri")) &&
            std::holds_alternative<int32_t>(entry.value)) {
            kept = std::get<int32_t>(entry.value);
        }
        if (entry.key == static_cast<int32_t>(sdk::FourCC("NLrt")) &&
            std::holds_alternative<std::string>(entry.value)) {
            *link = std::get<std::string>(entry.value);
        }
    }
    return kept;
}

bool Ended(int pid, int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno == ECHILD) || kill(pid, 0) != 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Our children still running (not ended and unreaped), from the process table.
int RunningChildren() {
    int running = 0;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid() && fields[0] != "Z") {
            ++running;
        }
    }
    return running;
}

// The programs the plug-in started (our children) still running after waitMs. Each child is
// reaped as it ends, so the answer comes as soon as the last one has gone.
int ServersLeft(int waitMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        if (ended > 0 || (ended < 0 && errno == EINTR)) {
            continue;
        }
        if (ended < 0) {
            return 0;  // no child is left
        }
        if (std::chrono::steady_clock::now() >= end) {
            return RunningChildren();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int ExitFor(const RunResult& run, bool written) {
    if (run.result == 0) {
        return written ? 0 : 2;
    }
    if (run.result == 1) {
        return 1;
    }
    std::fprintf(stderr, "testhost: the plug-in answered %d\n", run.result);
    return 2;
}

int PrintProperties(sdk::PluginResource* list) {
    const uint8_t* b = list->bytes;
    int32_t count = 0;
    std::memcpy(&count, b + 6, 4);
    std::printf("properties %d\n", count);
    std::size_t at = 10;
    for (int32_t i = 0; i < count && at + 16 <= list->length; ++i) {
        uint32_t key = 0;
        int32_t length = 0;
        std::memcpy(&key, b + at + 4, 4);
        std::memcpy(&length, b + at + 12, 4);
        const char code[5] = {static_cast<char>(key >> 24), static_cast<char>(key >> 16),
                              static_cast<char>(key >> 8), static_cast<char>(key), 0};
        std::printf("property %s %d\n", code, length);
        at += 16 + static_cast<std::size_t>(length);
    }
    return 0;
}

void LogKeys(AutomationHost& automation) {
    const auto& registry = HostServices::Instance().registry;
    const auto has = [&](const char* key) { return registry.count(key) != 0 ? 1 : 0; };
    automation.Log("keys filter-event %d limited-host %d replay-flag %d",
                   has("13EA872F-9089-Emulsor 5-4cda-B2A0-C3E62A4EF52B"),
                   has("1111a5ef-2c42-4cd0-80fa-c15fbb04551b"),
                   has("Running from Emulsor 5 Layvance"));
}

int RunAutomation(const Arguments& args) {
    AutomationHost& automation = AutomationHost::Instance();
    if (!args.log.empty()) {
        automation.log = std::fopen(args.log.c_str(), "w");
        if (automation.log == nullptr) {
            std::fprintf(stderr, "testhost: cannot write %s\n", args.log.c_str());
            return 2;
        }
    }
    automation.active = true;
    // The document's layers, bottom first: background, plain, smart:<smart filters>.
    LayerDocument& document = automation.document;
    std::size_t from = 0;
    while (from < args.layers.size()) {
        std::size_t to = args.layers.find(',', from);
        if (to == std::string::npos) {
            to = args.layers.size();
        }
        const std::string kind = args.layers.substr(from, to - from);
        from = to + 1;
        Layer layer;
        if (kind == "background") {
            layer.name = "Background";
            layer.background = true;
        } else if (kind.rfind("smart:", 0) == 0) {
            layer.name = "Smart " + std::to_string(document.layers.size());
            layer.smart = true;
            layer.smartFilters = std::atoi(kind.c_str() + 6);
        } else {
            layer.name = "Plain " + std::to_string(document.layers.size());
        }
        document.layers.push_back(layer);
    }
    if (!document.layers.empty()) {
        document.target = args.target > 0 ? static_cast<std::size_t>(args.target - 1)
                                          : document.layers.size() - 1;
    }
    // The photograph is the content of every layer the document starts with.
    ImageIO io;
    if (!args.document.empty() && !document.layers.empty()) {
        Document photo;
        if (!LoadDocument(args, photo, io)) {
            return 2;
        }
        for (Layer& layer : document.layers) {
            layer.pixels = std::make_shared<Document>(photo);
        }
    }
    if (!automation.LoadFolder(args.plugins)) {
        return 2;
    }
    if (!args.parameters.empty()) {
        std::vector<uint8_t> stored;
        if (!ReadFile(args.parameters, stored) || stored.empty()) {
            std::fprintf(stderr, "testhost: cannot read %s\n", args.parameters.c_str());
            return 2;
        }
        for (const auto& plugin : automation.plugins) {
            if (plugin->filter != nullptr && !automation.filterHost) {
                automation.filterHost = std::make_unique<FilterHost>(plugin->filter);
                automation.filterHost->parameters =
                    HostServices::Instance().NewHandle(static_cast<int32_t>(stored.size()));
                std::memcpy(*automation.filterHost->parameters, stored.data(), stored.size());
            }
        }
    }
    std::size_t start = 0;
    while (start <= args.steps.size()) {
        std::size_t end = args.steps.find(',', start);
        if (end == std::string::npos) {
            end = args.steps.size();
        }
        const std::string step = args.steps.substr(start, end - start);
        if (!step.empty()) {
            automation.Log("step %s", step.c_str());
            if (!automation.Step(step)) {
                std::fprintf(stderr, "testhost: unknown step %s\n", step.c_str());
                return Usage();
            }
            LogKeys(automation);
        }
        start = end + 1;
    }
    // Each layer with content goes to <out>/layer-<n>.tif, bottom first from 0.
    if (!args.out.empty()) {
        for (std::size_t i = 0; i < document.layers.size(); ++i) {
            if (!document.layers[i].pixels) {
                continue;
            }
            Arguments layerOut = args;
            layerOut.out = args.out + "/layer-" + std::to_string(i) + ".tif";
            if (!SaveDocument(layerOut, *document.layers[i].pixels, io)) {
                return 2;
            }
        }
        automation.Log("servers-left %d", ServersLeft(5000));
    }
    automation.Log("%s", automation.document.Summary().c_str());
    automation.Log("history-steps %d", automation.historySteps);
    automation.Log("end notifiers %zu", automation.notifiers.size());
    if (automation.log != stdout) {
        std::fclose(automation.log);
        automation.log = stdout;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Arguments args;
    if (argc < 2) {
        return Usage();
    }
    args.command = argv[1];
    Faults& faults = HostServices::Instance().faults;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> std::string {
            return i + 1 < argc ? argv[++i] : std::string();
        };
        if (a == "--plugin") {
            args.plugin = value();
        } else if (a == "--document") {
            args.document = value();
        } else if (a == "--out") {
            args.out = value();
        } else if (a == "--selection") {
            args.selection = value();
        } else if (a == "--replay") {
            args.replay = value();
        } else if (a == "--record") {
            args.record = value();
        } else if (a == "--parameters") {
            args.parameters = value();
        } else if (a == "--transparency") {
            args.transparency = true;
        } else if (a == "--silent") {
            args.silent = true;
        } else if (a == "--new-layer") {
            args.newLayer = true;
        } else if (a == "--end-kept-server") {
            args.endKeptServer = true;
        } else if (a == "--locked-transparency") {
            args.lockedTransparency = true;
        } else if (a == "--filter-case") {
            args.filterCase = std::atoi(value().c_str());
        } else if (a == "--mask-result") {
            faults.maskResult = static_cast<int16_t>(std::atoi(value().c_str()));
        } else if (a == "--input-result") {
            faults.inputResult = static_cast<int16_t>(std::atoi(value().c_str()));
        } else if (a == "--abort-after") {
            faults.abortAfterPolls = std::atoi(value().c_str());
        } else if (a == "--picker-cancel") {
            faults.pickerCancel = true;
        } else if (a == "--missing-suite") {
            faults.missingSuites.insert(value());
        } else if (a == "--missing-callback") {
            faults.missingCallbacks.insert(value());
        } else if (a == "--plugins") {
            args.plugins = value();
        } else if (a == "--steps") {
            args.steps = value();
        } else if (a == "--log") {
            args.log = value();
        } else if (a == "--limited") {
            AutomationHost::Instance().facts.limited = std::atoi(value().c_str()) != 0;
        } else if (a == "--major") {
            AutomationHost::Instance().facts.major = std::atoi(value().c_str());
        } else if (a == "--get-result") {
            AutomationHost::Instance().facts.getResult = std::atoi(value().c_str());
        } else if (a == "--register-result") {
            faults.registerResult = std::atoi(value().c_str());
        } else if (a == "--add-notify-result") {
            AutomationHost::Instance().facts.addNotifyResult = std::atoi(value().c_str());
        } else if (a == "--layers") {
            args.layers = value();
        } else if (a == "--target") {
            args.target = std::atoi(value().c_str());
        } else if (a == "--event") {
            AutomationHost::Instance().eventKeys = value();
        } else if (a == "--event-code") {
            AutomationHost::Instance().eventCode = value();
        } else if (a == "--event-id") {
            AutomationHost::Instance().eventId = value();
        } else if (a == "--copy-result") {
            AutomationHost::Instance().facts.copyResult = std::atoi(value().c_str());
        } else if (a == "--make-result") {
            AutomationHost::Instance().facts.makeResult = std::atoi(value().c_str());
        } else if (a == "--list-count-result") {
            AutomationHost::Instance().facts.listCountResult = std::atoi(value().c_str());
        } else if (a == "--fail-plays") {
            AutomationHost::Instance().facts.failPlays = std::atoi(value().c_str());
        } else {
            std::fprintf(stderr, "testhost: unknown argument %s\n", a.c_str());
            return Usage();
        }
    }
    if (args.command == "automation") {
        return args.plugins.empty() ? Usage() : RunAutomation(args);
    }
    if (args.plugin.empty()) {
        return Usage();
    }
    void* library = dlopen(args.plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "testhost: %s\n", dlerror());
        return 2;
    }
    auto* properties = static_cast<sdk::PluginResource*>(dlsym(library, "EmulsorPropertyList"));
    if (properties == nullptr || dlsym(library, "EmulsorTerminology") == nullptr) {
        std::fprintf(stderr, "testhost: the plug-in has no resources\n");
        return 2;
    }
    if (args.command == "properties") {
        return PrintProperties(properties);
    }
    // The entry's name is the property list's "8664" property.
    std::string entryName;
    for (std::size_t at = 10; at + 16 <= properties->length;) {
        uint32_t key = 0;
        int32_t length = 0;
        std::memcpy(&key, properties->bytes + at + 4, 4);
        std::memcpy(&length, properties->bytes + at + 12, 4);
        if (key == sdk::FourCC("8664")) {
            entryName = reinterpret_cast<const char*>(properties->bytes + at + 16);
        }
        at += 16 + static_cast<std::size_t>(length);
    }
    auto entry = reinterpret_cast<sdk::FilterEntryProc>(dlsym(library, entryName.c_str()));
    if (args.command != "filter" || entry == nullptr || args.document.empty() || args.out.empty()) {
        return Usage();
    }

    ImageIO io;
    Document document;
    if (!LoadDocument(args, document, io, true)) {
        return 2;
    }
    RunOptions options;
    options.silent = args.silent;
    options.lockedTransparency = args.lockedTransparency;
    options.filterCase = args.filterCase;
    if (!args.replay.empty() && !ReadFile(args.replay, options.descriptor)) {
        std::fprintf(stderr, "testhost: cannot read %s\n", args.replay.c_str());
        return 2;
    }
    HostServices& host = HostServices::Instance();
    if (!args.replay.empty()) {
        host.playingInAction = 1;
    }
    if (args.newLayer) {
        host.registry["13EA872F-9089-Emulsor 5-4cda-B2A0-C3E62A4EF52B"] =
            std::make_shared<Descriptor>();
    }
    FilterHost filter(entry);
    if (!args.parameters.empty()) {
        // The parameters the editor stored at an earlier run: a settings record.
        std::vector<uint8_t> stored;
        if (!ReadFile(args.parameters, stored) || stored.empty()) {
            std::fprintf(stderr, "testhost: cannot read %s\n", args.parameters.c_str());
            return 2;
        }
        filter.parameters = host.NewHandle(static_cast<int32_t>(stored.size()));
        std::memcpy(*filter.parameters, stored.data(), stored.size());
    }
    // The document as it was, for the reports after the run. A flat one without a selection is
    // compared with its checksums as loaded; a copy is made only for the per-pixel reports.
    const bool perPixel = !document.selection.empty() || document.planes == 4;
    if (perPixel && !document.WaitFilled()) {
        return DocumentUnread(document);
    }
    const Document before = perPixel ? document : Document();
    // A flat document's result file is encoded while the plug-in writes it back.
    std::unique_ptr<WrittenRowsSave> early;
    if (document.planes == 3 && !args.newLayer) {
        early = std::make_unique<WrittenRowsSave>(io, document, QString::fromStdString(args.out));
        document.written = [&early](const sdk::Rect32& rect) { early->Written(rect); };
    }
    RunResult run = filter.Run(document, options);
    document.written = nullptr;
    std::printf("result %d\n", run.result);
    std::printf("handle-kept %d\n", run.handleKept ? 1 : 0);
    std::printf("descriptor-kept %d\n", run.descriptorKept ? 1 : 0);
    // The plug-in's answer is out as soon as it came, whatever the reports after it take.
    std::fflush(stdout);

    if (args.newLayer && run.result == 0) {
        // The new-layer helper's part: replay the recorded event on a fresh layer of the
        // document, from the stored parameters, while its run key is registered.
        std::string link;
        const int kept = KeptServer(filter.parameters, &link);
        std::printf("kept-server %d\n", kept);
        std::printf("kept-link %s\n", link.c_str());
        if (args.endKeptServer && kept > 0) {
            kill(kept, SIGKILL);
            Ended(kept, 10000);
        }
        Descriptor replay;
        Descriptor::FromBytes(run.recordedDescriptor, replay);
        replay.Put(sdk::FourCC("NLap"), true);
        RunOptions again;
        again.silent = true;
        again.descriptor = replay.Bytes();
        host.registry["Running from Emulsor 5 Layvance"] = std::make_shared<Descriptor>();
        // The helper replays a recorded action.
        host.playingInAction = 1;
        run = filter.Run(document, again);
        host.registry.erase("Running from Emulsor 5 Layvance");
        std::printf("replay-result %d\n", run.result);
        if (kept > 0 && !args.endKeptServer) {
            std::printf("kept-server-ended %d\n", Ended(kept, 10000) ? 1 : 0);
        }
    }
    // A run that ended before it asked for pixels did not wait for them. A document that could
    // not be decoded is no result: nothing is written.
    if (!document.WaitFilled()) {
        early.reset();
        return DocumentUnread(document);
    }
    if (perPixel) {
        ReportKept(before, document);
    } else {
        std::printf("document-changed %d\n", SameAsLoaded(document) ? 0 : 1);
    }
    if (!args.record.empty() && !run.recordedDescriptor.empty() &&
        !WriteFile(args.record, run.recordedDescriptor)) {
        std::fprintf(stderr, "testhost: cannot write %s\n", args.record.c_str());
        return 2;
    }
    // The editor shows a failed or cancelled run's document as it was: nothing is written.
    const bool savedEarly = early && early->Finish(run.result == 0);
    early.reset();
    const bool written = run.result == 0 && (savedEarly || SaveDocument(args, document, io));
    std::printf("servers-left %d\n", ServersLeft(5000));
    std::fflush(stdout);
    // The editor keeps a plug-in loaded until it quits; so does testhost, which also keeps the
    // plug-in's libraries named in a leak report.
    (void)library;
    return ExitFor(run, written);
}
