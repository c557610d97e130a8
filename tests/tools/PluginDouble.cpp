// linkpeer plugin <emulsor> <folder> <scenario> [option=value ...]: the filter plug-in's end of
// the link for the server-mode tests. It starts the real program in server mode (or, given
// "attach" for the program, prints "attach <link> <own pid>" and links to its parent, which
// makes the program's end itself), announces the
// host, the image of <folder>/image.raw and the settings record of <folder>/setting.rec, plays
// the scenario, serves the program's pixel, mask and write requests from memory and reports
// on standard output, one line each: "server <pid>", "square <l> <r> <t> <b> <reopen>",
// "write <l> <r> <t> <b>", "finished <id> <result>", "progress <done>", "exit <code> <ms>"; the
// silent run adds "time session|read|write|render <ms>" and "peak <kB>" (the program's peak
// memory). The program's standard error goes to <folder>/server.err; the written result to
// <folder>/result.raw.
//
// Scenarios:
//   silent     2, 3, 10, 14, 12, 23; after 24 it sends 25 and waits for the program's end.
//   keepalive  2, 3, then 27 with seconds=<n> (default 2) and silence until the program ends;
//              with ping-after-ms=<m> a ping after m ms, a wait past the deadline, then 25.
//   hang       2, 3, then it only serves (the test kills it).
//   interactive  2, 3, 10, 7; answers 5 with 8, then sends 25; on 6 it sends 25; then it ends
//              (a program it started, it waits for).
//   serve      2, 3, 14 (answer printed as "record <n>"), then it serves until 6 or 24 arrives,
//              sends 25 and ends; after 24 it writes the result too.
//   quit-unanswered  2, 3, 10, 7, then 25 at once, and from then on it answers nothing: every
//              request the program posts after the quit stays unanswered. With hold=<s> it
//              serves until the program's first request s, takes that one without an answer and
//              then quits. It waits at most 20 s for the program's end ("quit-to-end <ms>"), then
//              kills it (exit -1000).
// Options: cancel-square=<k> answers -128 to the k-th pixel request (1 = first);
//          fail-write=<v> answers 21 with v; no-write-answer=1 never answers 20; convert-image=<v>
//          answers 32 with v (v1,v2,... in turn, the last repeating); correct=<v> answers 34 with
//          v; mask=1 serves a mask of the image's left half (announced as present), mask=<v>
//          answers every mask request with v; send=<s1>,<s2>,... (serve) posts these bare selectors
//          after the record's size.
//
// Raw images: int32 width, height, bytes per sample, channels, then the rows without padding.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/MessageCatalogue.h"
#include "hostlink/transport/ServerProxy.h"
#include "tools/PluginDouble.h"

namespace {

using Clock = std::chrono::steady_clock;

struct RawImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bytesPerSample = 1;
    std::int32_t channels = 3;
    std::vector<std::uint8_t> pixels;

    std::size_t RowBytes() const {
        return static_cast<std::size_t>(width) * bytesPerSample * channels;
    }
};

bool ReadRaw(const std::string& path, RawImage& image) {
    std::ifstream in(path, std::ios::binary);
    std::int32_t header[4] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) {
        return false;
    }
    image.width = header[0];
    image.height = header[1];
    image.bytesPerSample = header[2];
    image.channels = header[3];
    image.pixels.assign(std::istreambuf_iterator<char>(in), {});
    return image.width > 0 && image.height > 0 &&
           image.pixels.size() == image.RowBytes() * static_cast<std::size_t>(image.height);
}

void WriteRaw(const std::string& path, const RawImage& image) {
    std::ofstream out(path, std::ios::binary);
    const std::int32_t header[4] = {image.width, image.height, image.bytesPerSample,
                                    image.channels};
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(reinterpret_cast<const char*>(image.pixels.data()),
              static_cast<std::streamsize>(image.pixels.size()));
}

// The plug-in double: a ServerProxy whose launch hook starts the program.
class PluginDouble : public ServerProxy {
public:
    PluginDouble(std::string program, std::string folder)
        : program_(std::move(program)), folder_(std::move(folder)) {
        SetLaunchHook([this](const std::string& link, int own) { return Launch(link, own); });
    }

    pid_t ServerPid() const { return serverPid_; }
    // Whether the test process is the program's end (no program was started).
    bool Attached() const { return program_ == "attach"; }
    // The ended program's peak resident memory in kB (0 before its end).
    long ServerPeakKb() const { return serverPeakKb_; }

    // The keep-alive with any count: the server owns this end's channel from now on.
    void SendKeepAliveFor(std::int32_t seconds) {
        outgoing_->SetOwner(false);
        msgKeepAlive keepAlive;
        keepAlive.value = seconds;
        sendMessage(keepAlive);
    }
    const std::string& Folder() const { return folder_; }

    // Waits for the program's end: its exit code, or -1000 after timeoutMs.
    int WaitForServer(int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            int status = 0;
            rusage usage{};
            if (wait4(serverPid_, &status, WNOHANG, &usage) == serverPid_) {
                serverPeakKb_ = usage.ru_maxrss;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1000;
    }

private:
    std::shared_ptr<PeerProcess> Launch(const std::string& link, int own) {
        if (program_ == "attach") {
            // The parent serves: it reads the link and makes its end before the ping's reply.
            serverPid_ = getppid();
            std::printf("attach %s %d\n", link.c_str(), own);
            std::fflush(stdout);
            return std::make_shared<PeerProcess>(serverPid_);
        }
        const std::string server = "-server:" + link;
        const std::string client = "-clientpid:" + std::to_string(own);
        const std::string errors = folder_ + "/server.err";
        serverPid_ = fork();
        if (serverPid_ == 0) {
            const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 2);
                close(fd);
            }
            execl(program_.c_str(), program_.c_str(), server.c_str(), client.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::printf("server %d\n", static_cast<int>(serverPid_));
        std::fflush(stdout);
        return std::make_shared<PeerProcess>(serverPid_, true);
    }

    std::string program_;
    std::string folder_;
    pid_t serverPid_ = -1;
    long serverPeakKb_ = 0;
};

// From the first to the end of the last of a kind of exchange, for the benchmark's report.
struct Span {
    std::optional<Clock::time_point> first;
    Clock::time_point last;
    void Begin() {
        if (!first) {
            first = Clock::now();
        }
    }
    void End() { last = Clock::now(); }
    long Ms() const {
        return first ? static_cast<long>(
                           std::chrono::duration_cast<std::chrono::milliseconds>(last - *first)
                               .count())
                     : -1;
    }
};

int Option(const std::map<std::string, std::string>& options, const std::string& name,
           int fallback) {
    const auto it = options.find(name);
    return it != options.end() ? std::atoi(it->second.c_str()) : fallback;
}

// A comma-separated list of ints; empty when the option is not given.
std::vector<int> Options(const std::map<std::string, std::string>& options,
                         const std::string& name) {
    std::vector<int> values;
    const auto it = options.find(name);
    if (it == options.end()) {
        return values;
    }
    std::size_t from = 0;
    while (from <= it->second.size()) {
        const std::size_t comma = std::min(it->second.find(',', from), it->second.size());
        values.push_back(std::atoi(it->second.substr(from, comma - from).c_str()));
        from = comma + 1;
    }
    return values;
}

// Hands the settings record over in its block (the answer says the program has read it) and
// starts the editing.
void SetParametersAndStart(PluginDouble& plugin, const std::vector<char>& record) {
    IPCMemoryBuffer settings("PlugSet", plugin.LinkName(),
                             static_cast<std::int32_t>(std::max<std::size_t>(record.size(), 1)),
                             false);
    if (!record.empty()) {
        std::memcpy(settings.Data(), record.data(), record.size());
    }
    msgSetParameters set;
    set.block.Assign(settings.Name());
    plugin.SendRequestAwaitResponse<msgSetParametersResponse>(set, Selector::SetParametersResponse);
    plugin.sendMessage(msgStart{});
}

}  // namespace

int RunPluginDouble(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: linkpeer plugin <emulsor> <folder> <scenario> [opt=v]\n");
        return 2;
    }
    // Line by line: the tests read the report while the double runs.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::string scenario = argv[4];
    std::map<std::string, std::string> options;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        const std::size_t eq = option.find('=');
        options[option.substr(0, eq)] = eq == std::string::npos ? "" : option.substr(eq + 1);
    }
    const auto started = Clock::now();
    const auto elapsedMs = [&started] {
        return static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    };
    try {
        PluginDouble plugin(argv[2], argv[3]);
        RawImage image;
        if (!ReadRaw(plugin.Folder() + "/image.raw", image)) {
            std::fprintf(stderr, "linkpeer: no image\n");
            return 2;
        }
        std::ifstream recordFile(plugin.Folder() + "/setting.rec", std::ios::binary);
        const std::vector<char> record((std::istreambuf_iterator<char>(recordFile)), {});
        RawImage result = image;
        std::fill(result.pixels.begin(), result.pixels.end(), 0);

        const int cancelSquare = Option(options, "cancel-square", 0);
        const int failWrite = Option(options, "fail-write", 0);
        const bool unanswered = Option(options, "no-write-answer", 0) != 0;
        int squares = 0;
        Span reading;
        Span writing;
        Span rendering;
        bool finished = false;
        std::unique_ptr<IPCMemoryBuffer> inBlock;
        std::unique_ptr<IPCMemoryBuffer> outBlock;

        // Opens `name` unless the block already maps it and the message says nothing changed.
        const auto open = [](std::unique_ptr<IPCMemoryBuffer>& block, const WireName& name,
                             bool reopen) {
            const std::optional<std::string> text = name.Text();
            if (!text) {
                return false;
            }
            if (!block || reopen || block->Name() != *text) {
                block = std::make_unique<IPCMemoryBuffer>(false);
                block->Attach(*text);
            }
            return true;
        };

        const std::size_t pixelBytes = static_cast<std::size_t>(image.bytesPerSample) *
                                       static_cast<std::size_t>(image.channels);
        // A transfer of `r` inside the image, in the image's depth, whose rows fit the block.
        const auto fits = [&image, pixelBytes](const PixelRect& r, std::int32_t rowBytes,
                                               std::int32_t bytesPerSample, std::int32_t channels,
                                               const IPCMemoryBuffer& block) {
            return r.left >= 0 && r.top >= 0 && r.right <= image.width &&
                   r.bottom <= image.height && !r.IsEmpty() &&
                   bytesPerSample == image.bytesPerSample && channels == image.channels &&
                   rowBytes >= 0 && static_cast<std::size_t>(rowBytes) >= r.Width() * pixelBytes &&
                   static_cast<std::size_t>(rowBytes) * r.Height() <=
                       static_cast<std::size_t>(block.Size());
        };
        plugin.RegisterHandler(Selector::ReadScaledInputPixels, [&](const msgBase* m) {
            const auto request = ReadMessage<msgReadScaledInputPixels>(m);
            const PixelRect r = request.rect.ToPixelRect();
            ++squares;
            reading.Begin();
            std::printf("square %d %d %d %d %d\n", r.left, r.right, r.top, r.bottom,
                        request.reopen);
            msgReadScaledInputPixelsResponse reply;
            reply.value = -1;
            if (squares == cancelSquare) {
                reply.value = -128;
            } else if (open(inBlock, request.block, request.reopen != 0) &&
                       fits(r, request.rowBytes, request.bytesPerSample, request.channels,
                            *inBlock)) {
                for (int y = 0; y < r.Height(); ++y) {
                    std::memcpy(
                        inBlock->Data() + static_cast<std::size_t>(y) * request.rowBytes,
                        image.pixels.data() + (r.top + y) * image.RowBytes() + r.left * pixelBytes,
                        r.Width() * pixelBytes);
                }
                reply.value = 0;
            }
            plugin.SendResponse(&reply, sizeof reply);
            reading.End();
        });
        // mask=1: a selection of the image's left half, at the image's depth; another non-zero
        // value is the result of every mask request.
        const int maskOption = Option(options, "mask", 0);
        std::unique_ptr<IPCMemoryBuffer> maskBlock;
        plugin.RegisterHandler(Selector::ReadScaledMaskPixels, [&](const msgBase* m) {
            const auto request = ReadMessage<msgReadScaledMaskPixels>(m);
            const PixelRect r = request.rect.ToPixelRect();
            std::printf("mask %d %d %d %d %d\n", r.left, r.right, r.top, r.bottom, request.reopen);
            msgReadScaledMaskPixelsResponse reply;
            reply.hasMask = 0;
            if (maskOption == 1) {
                reply.hasMask = 1;
                reply.result = -1;
                const std::int32_t depth = image.bytesPerSample;
                if (open(maskBlock, request.block, request.reopen != 0) && !r.IsEmpty() &&
                    r.left >= 0 && r.top >= 0 && r.right <= image.width &&
                    r.bottom <= image.height && request.bytesPerSample == depth &&
                    request.rowBytes >= r.Width() * depth &&
                    static_cast<std::int64_t>(request.rowBytes) * r.Height() <= maskBlock->Size()) {
                    for (int y = 0; y < r.Height(); ++y) {
                        std::uint8_t* row =
                            maskBlock->Data() + static_cast<std::size_t>(y) * request.rowBytes;
                        for (int x = 0; x < r.Width(); ++x) {
                            const std::uint16_t v =
                                r.left + x < image.width / 2 ? (depth == 1 ? 255 : 32768) : 0;
                            std::memcpy(row + static_cast<std::size_t>(x) * depth, &v,
                                        static_cast<std::size_t>(depth));
                        }
                    }
                    reply.result = 0;
                }
            } else if (maskOption != 0) {
                reply.hasMask = 1;
                reply.result = maskOption;
            }
            plugin.SendResponse(&reply, sizeof reply);
        });
        plugin.RegisterHandler(Selector::WriteResult, [&](const msgBase* m) {
            const auto message = ReadMessage<msgWriteResult>(m);
            const PixelRect r = message.rect.ToPixelRect();
            std::printf("write %d %d %d %d\n", r.left, r.right, r.top, r.bottom);
            writing.Begin();
            msgResultWritten reply;
            reply.value = -1;
            if (open(outBlock, message.block, message.recreated != 0) &&
                fits(r, message.rowBytes, message.bytesPerSample, message.samplesPerPixel,
                     *outBlock)) {
                for (int y = 0; y < r.Height(); ++y) {
                    std::memcpy(
                        result.pixels.data() + (r.top + y) * image.RowBytes() + r.left * pixelBytes,
                        outBlock->Data() + static_cast<std::size_t>(y) * message.rowBytes,
                        r.Width() * pixelBytes);
                }
                reply.value = failWrite;
            }
            if (!unanswered) {
                plugin.sendMessage(reply);
            }
            writing.End();
        });
        plugin.RegisterHandler(Selector::Progress, [&](const msgBase* m) {
            const auto progress = ReadMessage<msgProgress>(m);
            if (progress.done >= 0) {
                std::printf("progress %d\n", progress.done);
            }
        });
        plugin.RegisterHandler(Selector::RenderFinished, [&](const msgBase* m) {
            const auto message = ReadMessage<msgRenderFinished>(m);
            std::printf("finished %d %d\n", message.imageId, message.result);
            finished = true;
            rendering.End();
        });
        // Colours: each channel + 1, the count reported. Images: the result of
        // convert-image=<v> (0 fills the target with 7). Display: each byte inverted in place.
        int conversions = 0;
        plugin.RegisterHandler(Selector::ConvertColor, [&](const msgBase* m) {
            auto reply = ReadMessage<msgConvertColor>(m);
            for (auto& c : reply.components) {
                c = static_cast<std::uint16_t>(c + 1);
            }
            std::printf("convert %d\n", ++conversions);
            plugin.SendResponse(&reply, sizeof reply);
        });
        const std::vector<int> convertImage = Options(options, "convert-image");
        std::size_t imageConversions = 0;
        plugin.RegisterHandler(Selector::ConvertByteImageColorSpace, [&](const msgBase* m) {
            const auto request = ReadMessage<msgConvertByteImageColorSpace>(m);
            std::unique_ptr<IPCMemoryBuffer> block;
            msgConverByteImageColorSpaceResponse reply;
            reply.value = convertImage.empty()
                              ? 0
                              : convertImage[std::min(imageConversions++, convertImage.size() - 1)];
            if (reply.value == 0 && open(block, request.block, true)) {
                std::memset(block->Data(), 7, static_cast<std::size_t>(block->Size()));
            }
            std::printf("image %d\n", request.targetMode);
            plugin.SendResponse(&reply, sizeof reply);
        });
        const int correct = Option(options, "correct", 0);
        plugin.RegisterHandler(Selector::ColorCorrect, [&](const msgBase* m) {
            const auto request = ReadMessage<msgColorCorrect>(m);
            const PixelRect r = request.rect.ToPixelRect();
            std::printf("correct %d %d %d %d %d\n", r.left, r.right, r.top, r.bottom,
                        request.inPlace);
            std::unique_ptr<IPCMemoryBuffer> block;
            if (correct == 0 && request.inPlace != 0 && open(block, request.blockA, true)) {
                for (std::int32_t i = 0; i < block->Size(); ++i) {
                    block->Data()[i] = static_cast<std::uint8_t>(255 - block->Data()[i]);
                }
            }
            msgColorCorrectResponse reply;
            reply.value = correct;
            plugin.SendResponse(&reply, sizeof reply);
        });

        bool accepted = false;
        bool cancelled = false;
        plugin.RegisterHandler(Selector::Accept, [&](const msgBase*) {
            std::printf("got 5\n");
            accepted = true;
        });
        plugin.RegisterHandler(Selector::Cancel, [&](const msgBase*) {
            std::printf("got 6\n");
            cancelled = true;
        });

        const auto launched = Clock::now();
        plugin.Connect();
        std::printf("link %s\n", plugin.LinkName().c_str());
        std::fflush(stdout);

        msgHostInfo host;
        host.host.newLayerAvailable = 1;
        plugin.sendMessage(host);

        msgImageRecord announced;
        announced.imageId = 1;
        announced.bytesPerSample = static_cast<std::uint8_t>(image.bytesPerSample);
        announced.SetDocumentName(u"Double");
        const PixelRect whole(0, 0, image.width, image.height);
        announced.imageRect = WireRect::From(whole);
        announced.savedSizeRect = WireRect::From(whole);
        announced.maskRect = WireRect::From(whole);
        announced.hasMask = Option(options, "mask", 0) != 0 ? 1 : 0;
        announced.layoutMode = 0;
        announced.layoutChannels = static_cast<std::uint8_t>(image.channels);
        plugin.sendMessage(announced);

        int exitCode = -1000;
        if (scenario == "silent") {
            const std::string link = plugin.LinkName();
            const auto size = static_cast<std::int32_t>(std::max<std::size_t>(record.size(), 1));
            IPCMemoryBuffer settings("PlugSet", link, size, false);
            if (!record.empty()) {
                std::memcpy(settings.Data(), record.data(), record.size());
            }
            msgSetParameters set;
            set.block.Assign(settings.Name());
            plugin.SendRequestAwaitResponse<msgSetParametersResponse>(
                set, Selector::SetParametersResponse);
            const auto length = plugin.SendRequestAwaitResponse<msgGetParametersSizeResponse>(
                msgGetParametersSize{}, Selector::GetParametersSizeResponse);
            std::printf("record %d\n", length.value);
            IPCMemoryBuffer back("PlugGet", link, std::max(length.value, 1), false);
            msgGetParameters get;
            get.block.Assign(back.Name());
            plugin.SendRequestAwaitResponse<msgGetParametersResponse>(
                get, Selector::GetParametersResponse);
            plugin.sendMessage(msgRenderRequest{});
            rendering.Begin();
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (!finished && Clock::now() < end && plugin.IsClientAlive()) {
                plugin.ProcessNextRequest(50);
            }
            plugin.SendQuit();
            exitCode = plugin.WaitForServer(30000);
            const Span session{launched, Clock::now()};
            WriteRaw(plugin.Folder() + "/result.raw", result);
            std::printf("time session %ld\ntime read %ld\ntime write %ld\ntime render %ld\n",
                        session.Ms(), reading.Ms(), writing.Ms(), rendering.Ms());
            std::printf("peak %ld\n", plugin.ServerPeakKb());
        } else if (scenario == "keepalive") {
            plugin.SendKeepAliveFor(Option(options, "seconds", 2));
            const auto keptAt = Clock::now();
            const int pingAfter = Option(options, "ping-after-ms", -1);
            if (pingAfter >= 0) {
                // Any message clears the deadline: the program outlives it and quits on 25.
                std::this_thread::sleep_for(std::chrono::milliseconds(pingAfter));
                plugin.SendRequestAwaitResponse<msgPingResponse>(msgPing{}, Selector::PingResponse);
                const int early = plugin.WaitForServer(Option(options, "seconds", 2) * 1000 + 1000);
                std::printf("outlived %d\n", early == -1000 ? 1 : 0);
                plugin.SendQuit();
            }
            exitCode = plugin.WaitForServer(30000);
            std::printf("kept %ld\n",
                        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              Clock::now() - keptAt)
                                              .count()));
        } else if (scenario == "interactive" || scenario == "serve") {
            if (scenario == "interactive") {
                SetParametersAndStart(plugin, record);
            } else {
                const auto length = plugin.SendRequestAwaitResponse<msgGetParametersSizeResponse>(
                    msgGetParametersSize{}, Selector::GetParametersSizeResponse);
                std::printf("record %d\n", length.value);
                std::fflush(stdout);
                for (const int selector : Options(options, "send")) {
                    plugin.sendMessage(msgBase{selector});
                }
                if (Option(options, "bad-names", 0) != 0) {
                    // Names that fill their field with no end.
                    msgSetParameters set;
                    std::memset(set.block.bytes, 'A', sizeof set.block.bytes);
                    std::printf("set %d\n", plugin
                                                .SendRequestAwaitResponse<msgSetParametersResponse>(
                                                    set, Selector::SetParametersResponse)
                                                .value);
                    msgGetParameters get;
                    std::memset(get.block.bytes, 'A', sizeof get.block.bytes);
                    std::printf("get %d\n", plugin
                                                .SendRequestAwaitResponse<msgGetParametersResponse>(
                                                    get, Selector::GetParametersResponse)
                                                .value);
                }
            }
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (!accepted && !cancelled && !finished && Clock::now() < end &&
                   plugin.IsClientAlive()) {
                plugin.ProcessNextRequest(50);
            }
            if (accepted) {
                plugin.sendMessage(msgAcceptAck{});
            }
            if (finished && scenario == "serve") {
                WriteRaw(plugin.Folder() + "/result.raw", result);
            }
            if (plugin.IsClientAlive()) {
                plugin.SendQuit();
            }
            std::fflush(stdout);
            if (plugin.Attached()) {
                // The parent still reads this end's messages; the channel goes when it has.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            } else {
                exitCode = plugin.WaitForServer(30000);
            }
        } else if (scenario == "quit-unanswered") {
            SetParametersAndStart(plugin, record);
            const int hold = Option(options, "hold", 0);
            if (hold != 0) {
                bool held = false;
                plugin.RegisterHandler(hold, [&](const msgBase*) {
                    std::printf("held %d\n", hold);
                    held = true;
                });
                const auto end = Clock::now() + std::chrono::seconds(60);
                while (!held && Clock::now() < end && plugin.IsClientAlive()) {
                    plugin.ProcessNextRequest(50);
                }
            }
            plugin.SendQuit();
            const auto quitAt = Clock::now();
            exitCode = plugin.WaitForServer(20000);
            std::printf("quit-to-end %ld\n",
                        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              Clock::now() - quitAt)
                                              .count()));
            if (exitCode == -1000) {
                kill(plugin.ServerPid(), SIGKILL);
                plugin.WaitForServer(10000);
            }
        } else if (scenario == "hang") {
            const auto end = Clock::now() + std::chrono::seconds(60);
            while (Clock::now() < end) {
                plugin.ProcessNextRequest(100);
            }
        } else {
            std::fprintf(stderr, "linkpeer: unknown scenario\n");
            return 2;
        }
        std::printf("squares %d\n", squares);
        std::printf("exit %d %ld\n", exitCode, elapsedMs());
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "linkpeer: %s\n", error.what());
        return 1;
    }
    return 0;
}
