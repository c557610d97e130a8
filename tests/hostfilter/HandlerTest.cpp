// The plug-in's request handlers against a program end played by a forked child: a write-back
// whose layout the host cannot take, a block too small for its rectangle, a conversion without
// the colour-space suite, and a conversion of rows longer than the suite takes at once.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "hostfilter/FilterGlobals.h"
#include "hostfilter/PluginState.h"
#include "hostlink/transport/ClientProxy.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "platform/ProcessInfo.h"

namespace {

// What the child reports through its pipe: one int32 per request it made.
using Script = std::function<std::vector<int32_t>(ClientProxy& server, const std::string& link)>;

// The host's output buffer: 10 x 10 pixels of the record's planes, handed over for any
// output rectangle (the tests ask for exactly that one).
sdk::FilterRecord* current = nullptr;
std::vector<uint8_t> hostOut;

sdk::OSErr AcceptEverything() {
    const sdk::Rect16 r = current->outRect;
    if (r.left < r.right && r.top < r.bottom) {
        const int32_t rowBytes = 10 * current->planes * (current->depth / 8);
        hostOut.resize(static_cast<std::size_t>(rowBytes) * 10);
        current->outData = hostOut.data();
        current->outRowBytes = rowBytes;
    } else {
        current->outData = nullptr;
    }
    return 0;
}

int largestConvert = 0;
sdk::SPErr CountingConvert8(int32_t, int32_t, sdk::Color8* colors, int16_t count) {
    largestConvert = std::max<int>(largestConvert, count);
    for (int16_t i = 0; i < count; ++i) {
        colors[i].bytes[3] = 9;  // grey 9, whatever came in
    }
    return 0;
}
const sdk::ColorSpaceSuite kCountingSuite = {CountingConvert8};

// Connects a FilterGlobals to a child running `script`, serves the child until it ends, and
// answers what it reported.
int32_t progressDone = -1;
int32_t progressTotal = -1;
sdk::Boolean stopAsked = 0;

std::vector<int32_t> RunAgainstChild(const Script& script, const sdk::ColorSpaceSuite* suite,
                                     int32_t depth = 8) {
    sdk::FilterRecord record{};
    current = &record;
    record.progressProc = [](int32_t done, int32_t total) {
        progressDone = done;
        progressTotal = total;
    };
    record.abortProc = [] { return stopAsked; };
    record.depth = depth;
    record.planes = 3;
    record.imageMode = sdk::kModeRGBColor;
    record.imageSize = {100, 100};
    record.filterRect = {0, 0, 100, 100};
    record.advanceState = AcceptEverything;
    State().record = &record;
    State().colorSpace = suite;
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid_t child = -1;
    {
        FilterGlobals globals;
        globals.SetLaunchHook([&](const std::string& link, int own) {
            child = fork();
            if (child == 0) {
                close(pipeEnds[0]);
                std::vector<int32_t> report;
                try {
                    ClientProxy server(link, own);
                    server.ProcessNextRequest(5000);  // the ping
                    report = script(server, link);
                } catch (...) {
                    report = {-9999};
                }
                (void)!write(pipeEnds[1], report.data(), report.size() * sizeof(int32_t));
                _exit(0);
            }
            return std::make_shared<PeerProcess>(child, true);
        });
        globals.Connect();
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            globals.ServeOneRequest();
        }
    }
    close(pipeEnds[1]);
    std::vector<int32_t> report(16, 0);
    const ssize_t got = read(pipeEnds[0], report.data(), report.size() * sizeof(int32_t));
    close(pipeEnds[0]);
    report.resize(got > 0 ? static_cast<std::size_t>(got) / sizeof(int32_t) : 0);
    State().record = nullptr;
    State().colorSpace = nullptr;
    return report;
}

// Posts a write of `samples` samples per pixel over a 10 x 10 block of `blockBytes` bytes and
// waits for the plug-in's answer (21).
int32_t Write(ClientProxy& server, const std::string& link, int32_t samples, int32_t blockBytes,
              int number, int32_t bytesPerSample = 1) {
    IPCMemoryBuffer block("OutData", link + "_" + std::to_string(number), blockBytes, false);
    for (int32_t i = 0; i + 1 < blockBytes; i += 2) {
        const uint16_t full = 32768;
        std::memcpy(block.Data() + i, &full, 2);
    }
    msgWriteResult write;
    write.rect = WireRect::From(PixelRect(0, 0, 10, 10));
    write.rowBytes = 10 * samples * bytesPerSample;
    write.bytesPerSample = bytesPerSample;
    write.samplesPerPixel = samples;
    write.layoutChannels = 3;
    write.block.Assign(block.Name());
    int32_t answer = -12345;
    server.RegisterHandler(Selector::ResultWritten, [&answer](const msgBase* m) {
        answer = ReadMessage<msgResultWritten>(m).value;
    });
    server.sendMessage(write);
    for (int i = 0; i < 100 && answer == -12345; ++i) {
        server.ProcessNextRequest(50);
    }
    return answer;
}

TEST(WriteBack, LayoutsTheHostCannotTakeAndShortBlocksAreRefused) {
    const std::vector<int32_t> answers = RunAgainstChild(
        [](ClientProxy& server, const std::string& link) {
            return std::vector<int32_t>{
                Write(server, link, 3, 300, 1),  // fits: taken
                Write(server, link, 5, 500, 2),  // two samples more than the host keeps
                Write(server, link, 3, 299, 3),  // one byte short of ten rows
            };
        },
        nullptr);
    EXPECT_EQ(answers, (std::vector<int32_t>{0, -1, -1}));
}

TEST(WriteBack, SixteenBitFullValueArrivesUnchanged) {
    const std::vector<int32_t> answers = RunAgainstChild(
        [](ClientProxy& server, const std::string& link) {
            return std::vector<int32_t>{Write(server, link, 3, 600, 1, 2)};
        },
        nullptr, 16);
    ASSERT_EQ(answers, std::vector<int32_t>{0});
    uint16_t last = 0;
    std::memcpy(&last, hostOut.data() + hostOut.size() - 2, 2);
    EXPECT_EQ(last, 32768);
}

// Progress {done, 1000} and an abort poll; the child reports how many abort notices came back.
int32_t Progress(ClientProxy& server, int32_t done) {
    int32_t notices = 0;
    server.RegisterHandler(Selector::Progress, [&notices](const msgBase*) { ++notices; });
    msgProgress progress;
    progress.done = done;
    server.sendMessage(progress);
    msgProgress poll;
    poll.done = -1;
    server.sendMessage(poll);
    for (int i = 0; i < 10; ++i) {
        server.ProcessNextRequest(50);
    }
    return notices;
}

TEST(Progress, ReportsWithinTheDescriptorsRangeAndAnswersAbortPollsOnlyWhenStopped) {
    const struct {
        double start;
        double end;
        sdk::Boolean stop;
        int32_t reported;
        int32_t notices;
    } cases[] = {{0.0, 1.0, 0, 5000, 0}, {0.5, 1.0, 1, 7500, 1}};
    for (const auto& c : cases) {
        State().progressRangeStart = c.start;
        State().progressRangeEnd = c.end;
        stopAsked = c.stop;
        const std::vector<int32_t> notices = RunAgainstChild(
            [](ClientProxy& server, const std::string&) {
                return std::vector<int32_t>{Progress(server, 500)};
            },
            nullptr);
        EXPECT_EQ(progressDone, c.reported);
        EXPECT_EQ(progressTotal, 10000);
        EXPECT_EQ(notices, std::vector<int32_t>{c.notices});
    }
    State().progressRangeStart = 0.0;
    State().progressRangeEnd = 1.0;
    stopAsked = 0;
}

int32_t Convert(ClientProxy& server, const std::string& link, int32_t width) {
    const int32_t rowBytes = (width * 3 + 3) / 4 * 4;
    IPCMemoryBuffer block("imagecnvcolor", link, rowBytes, false);
    std::memset(block.Data(), 200, static_cast<std::size_t>(rowBytes));
    msgConvertByteImageColorSpace request;
    request.rect = WireRect::From(PixelRect(0, 0, width, 1));
    request.rowBytes = rowBytes;
    request.samplesPerPixel = 3;
    request.sourceMode = 0;
    request.sourceChannels = 3;
    request.targetMode = 4;
    request.targetChannels = 1;
    request.block.Assign(block.Name());
    const auto reply = server.SendRequestAwaitResponse<msgConverByteImageColorSpaceResponse>(
        request, Selector::ConvertByteImageColorSpaceResponse);
    // The last pixel converted too: its grey is the suite's 9.
    return reply.value == 0 ? block.Data()[width - 1] : reply.value;
}

TEST(ByteImageConversion, LongRowsGoToTheSuiteInPiecesAndNoSuiteIsAnError) {
    largestConvert = 0;
    const std::vector<int32_t> converted = RunAgainstChild(
        [](ClientProxy& server, const std::string& link) {
            return std::vector<int32_t>{Convert(server, link, 40000)};
        },
        &kCountingSuite);
    EXPECT_EQ(converted, std::vector<int32_t>{9});
    // The parent's suite ran in the parent: pieces of at most 32767 colours.
    EXPECT_EQ(largestConvert, 32767);

    const std::vector<int32_t> refused = RunAgainstChild(
        [](ClientProxy& server, const std::string& link) {
            return std::vector<int32_t>{Convert(server, link, 16)};
        },
        nullptr);
    EXPECT_EQ(refused, std::vector<int32_t>{-1}) << "no pixels left unconverted behind a 0";
}

}  // namespace
