// linkpeer <link name> <client process id>: the program's end of the link
// for the link tests and benchmark. It serves until told to quit (25), until
// the client is gone, or for at most a minute.
// linkpeer plugin ...: the plug-in's end against the real program (PluginDouble.h).
// linkpeer late-request|accept-crossing|cancel-crossing ...: a server whose request crosses
// the plug-in's.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/transport/ClientProxy.h"
#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/MessageCatalogue.h"
#include "tools/LinkPeerProtocol.h"
#include "tools/PluginDouble.h"

using namespace linkpeer;

namespace {

// linkpeer late-request|accept-crossing|cancel-crossing -server:<link> -clientpid:<pid>: started
// by the filter
// plug-in in place of the program; it takes the run's announcements as the program does.
// late-request: once told to quit, it asks the plug-in one more question (a colour conversion)
// and ends when it has the answer, a server whose request crossed the plug-in's quit.
// accept-crossing: when the editor is to be shown it accepts at once and asks that question
// before it reads anything else, a server whose request crossed the plug-in's first request
// after OK; the render it is then asked for ends as cancelled. cancel-crossing: the same with
// Cancel, a server whose request crossed the plug-in's quit.
int RunProgramDouble(int argc, char** argv) {
    std::string link;
    int client = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("-server:", 0) == 0) {
            link = argument.substr(8);
        } else if (argument.rfind("-clientpid:", 0) == 0) {
            client = std::atoi(argument.c_str() + 11);
        }
    }
    if (link.empty() || client <= 0) {
        std::fprintf(stderr, "usage: linkpeer %s -server:<link> -clientpid:<pid>\n", argv[1]);
        return 2;
    }
    try {
        ClientProxy proxy(link, client);
        bool quit = false;
        const bool acceptAtOnce = std::strcmp(argv[1], "accept-crossing") == 0;
        const bool cancelAtOnce = std::strcmp(argv[1], "cancel-crossing") == 0;
        const auto ask = [&proxy] {
            msgConvertColor question;
            proxy.SendRequestAwaitResponse<msgConvertColor>(question, Selector::ConvertColor);
        };
        for (const std::int32_t announcement :
             {Selector::HostInfo, Selector::ImageRecord, Selector::ImageRecordReattach,
              Selector::AutomationFlag, Selector::RaiseWindow, Selector::AcceptAck}) {
            proxy.RegisterHandler(announcement, [](const msgBase*) {});
        }
        proxy.RegisterHandler(Selector::Start, [&](const msgBase*) {
            if (acceptAtOnce || cancelAtOnce) {
                proxy.sendMessage(msgBase{acceptAtOnce ? Selector::Accept : Selector::Cancel});
                ask();
            }
        });
        proxy.RegisterHandler(Selector::GetParametersSize, [&](const msgBase*) {
            msgGetParametersSizeResponse reply;
            reply.value = 0;
            proxy.SendResponse(&reply, sizeof reply);
        });
        proxy.RegisterHandler(Selector::RenderRequest, [&](const msgBase*) {
            msgRenderFinished finished;
            finished.result = 1;
            proxy.sendMessage(finished);
        });
        proxy.RegisterHandler(Selector::SetParameters, [&](const msgBase*) {
            const msgSetParametersResponse reply;
            proxy.SendResponse(&reply, sizeof reply);
        });
        proxy.RegisterHandler(Selector::Quit, [&](const msgBase*) { quit = true; });
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!quit && proxy.IsClientAlive() && std::chrono::steady_clock::now() < end) {
            proxy.ProcessNextRequest(100);
        }
        if (!quit) {
            return 1;
        }
        if (!acceptAtOnce && !cancelAtOnce) {
            ask();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "linkpeer: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "plugin") == 0) {
        return RunPluginDouble(argc, argv);
    }
    if (argc >= 2 && (std::strcmp(argv[1], "late-request") == 0 ||
                      std::strcmp(argv[1], "accept-crossing") == 0 ||
                      std::strcmp(argv[1], "cancel-crossing") == 0)) {
        return RunProgramDouble(argc, argv);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: linkpeer <link name> <client process id>\n");
        return 2;
    }
    try {
        ClientProxy proxy(argv[1], std::atoi(argv[2]));
        bool quit = false;
        bool deaf = false;
        bool exitNow = false;
        std::int32_t count = 0;
        std::int32_t last = -1;
        bool ordered = true;
        const std::int32_t ack = kAck;
        std::vector<std::uint8_t> image;
        std::unique_ptr<IPCMemoryBuffer> block;

        proxy.RegisterHandler(25, [&](const msgBase*) { quit = true; });
        proxy.RegisterHandler(kGoDeaf, [&](const msgBase*) {
            proxy.SendResponse(&ack, sizeof ack);
            deaf = true;
        });
        proxy.RegisterHandler(kSequence, [&](const msgBase* m) {
            const auto* v = reinterpret_cast<const Value*>(m);
            ordered = ordered && v->value == last + 1;
            last = v->value;
            ++count;
        });
        proxy.RegisterHandler(kReport, [&](const msgBase*) {
            const Report report{kReportReply, count, ordered ? 1 : 0};
            proxy.SendResponse(&report, sizeof report);
        });
        proxy.RegisterHandler(kWrongReply,
                              [&](const msgBase*) { proxy.SendResponse(&ack, sizeof ack); });
        proxy.RegisterHandler(kNeverReply, [](const msgBase*) {});
        proxy.RegisterHandler(kExitNow, [&](const msgBase*) {
            proxy.SendResponse(&ack, sizeof ack);
            exitNow = true;
        });
        proxy.RegisterHandler(kAskBack, [&](const msgBase* m) {
            const Value question{kQuestion, reinterpret_cast<const Value*>(m)->value};
            const auto reply = proxy.SendRequestAwaitResponse<Value>(question, kQuestionReply);
            proxy.sendMessage(Value{kAnswer, reply.value});
        });
        proxy.RegisterHandler(kSquare, [&](const msgBase* m) {
            Square square;
            std::memcpy(&square, m, sizeof square);
            square.blockName[sizeof square.blockName - 1] = '\0';
            if (image.empty()) {
                image.resize(std::size_t{kImageWidth} * kImageHeight * 3);
                for (int y = 0; y < kImageHeight; ++y) {
                    for (int x = 0; x < kImageWidth * 3; ++x) {
                        image[(std::size_t{static_cast<unsigned>(y)} * kImageWidth * 3) + x] =
                            ImageSample(x / 3, y, x % 3);
                    }
                }
            }
            if (!block || block->Name() != square.blockName) {
                block = std::make_unique<IPCMemoryBuffer>(false);
                block->Attach(square.blockName);
            }
            const int width = square.right - square.left;
            const int height = square.bottom - square.top;
            Value reply{kSquareReply, -1};
            const bool inside = square.left >= 0 && square.top >= 0 && width > 0 && height > 0 &&
                                square.right <= kImageWidth && square.bottom <= kImageHeight;
            const std::size_t rowBytes = std::size_t{static_cast<unsigned>(width)} * 3;
            if (inside && rowBytes * static_cast<unsigned>(height) <=
                              static_cast<std::size_t>(block->Size())) {
                for (int row = 0; row < height; ++row) {
                    std::memcpy(
                        block->Data() + rowBytes * static_cast<unsigned>(row),
                        image.data() +
                            (std::size_t{static_cast<unsigned>(square.top + row)} * kImageWidth +
                             static_cast<unsigned>(square.left)) *
                                3,
                        rowBytes);
                }
                reply.value = 0;
            }
            proxy.SendResponse(&reply, sizeof reply);
        });

        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!quit && !exitNow && std::chrono::steady_clock::now() < end) {
            if (deaf) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            } else {
                proxy.ProcessNextRequest(100);
            }
            if (!proxy.IsClientAlive()) {
                break;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "linkpeer: %s\n", error.what());
        return 1;
    }
    return 0;
}
