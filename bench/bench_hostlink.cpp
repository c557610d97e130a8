// The link between two processes: ping round trips, how soon a killed peer is noticed, and a
// 6000 x 4000 8-bit RGB image moved in 500 x 500 squares through one block by request and
// reply, against a plain memcpy of the same bytes. The second process is linkpeer
// (tests/tools), started beside this program's build.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "hostlink/transport/IPCMemoryBuffer.h"
#include "hostlink/transport/ServerProxy.h"
#include "tools/LinkPeerProtocol.h"

extern char** environ;

namespace {

using namespace linkpeer;

// A plug-in end linked to a running linkpeer for the whole run.
struct Peer {
    ServerProxy proxy;
    pid_t pid = -1;

    Peer() {
        proxy.SetLaunchHook([this](const std::string& name, int own) {
            std::string program = EMULSOR_LINKPEER;
            std::string id = std::to_string(own);
            std::string link = name;
            char* argv[] = {program.data(), link.data(), id.data(), nullptr};
            if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
                throw std::runtime_error("cannot start linkpeer");
            }
            return std::make_shared<PeerProcess>(pid, true);
        });
        proxy.Connect();
    }
    ~Peer() {
        try {
            proxy.SendQuit();
        } catch (...) {
            kill(pid, SIGKILL);
        }
        waitpid(pid, nullptr, 0);
    }
};

Peer& SharedPeer() {
    static Peer peer;
    return peer;
}

void BM_PingRoundTrip(benchmark::State& state) {
    Peer& peer = SharedPeer();
    std::vector<double> micros;
    micros.reserve(100000);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(peer.proxy.SendRequestAwaitResponse<msgBase>(msgBase{0}, 1));
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}
BENCHMARK(BM_PingRoundTrip)->MinTime(1.0)->UseRealTime();

// From a SIGKILL of the peer to the end of the request it was to answer: the reply wait's
// liveness test, which tests give a bound of many times this figure.
void BM_KilledPeerNoticed(benchmark::State& state) {
    std::vector<double> millis;
    for (auto _ : state) {
        Peer peer;
        std::chrono::steady_clock::time_point killedAt;
        std::thread killer([&] {
            // Long enough for the request below to be waiting for its reply.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            killedAt = std::chrono::steady_clock::now();
            kill(peer.pid, SIGKILL);
        });
        try {
            peer.proxy.SendRequestAwaitResponse<Value>(Value{kNeverReply, 0}, kAck);
        } catch (const std::exception&) {
        }
        const auto noticedAt = std::chrono::steady_clock::now();
        killer.join();
        millis.push_back(std::chrono::duration<double, std::milli>(noticedAt - killedAt).count());
    }
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["max_ms"] = millis.back();
}
BENCHMARK(BM_KilledPeerNoticed)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr int kSquare = 500;
constexpr std::size_t kImageBytes = std::size_t{kImageWidth} * kImageHeight * 3;

void BM_ImageThroughBlock(benchmark::State& state) {
    Peer& peer = SharedPeer();
    // One block for every run: the peer keeps the mapping of the name it saw.
    static IPCMemoryBuffer block("benchsq", peer.proxy.LinkName(), kSquare * kSquare * 3, false);
    std::vector<std::uint8_t> image(kImageBytes);
    for (auto _ : state) {
        for (int top = 0; top < kImageHeight; top += kSquare) {
            for (int left = 0; left < kImageWidth; left += kSquare) {
                Square square{kSquare, left, left + kSquare, top, top + kSquare, {}};
                square.selector = linkpeer::kSquare;
                std::strncpy(square.blockName, block.Name().c_str(), sizeof square.blockName - 1);
                if (peer.proxy.SendRequestAwaitResponse<Value>(square, kSquareReply).value != 0) {
                    state.SkipWithError("square refused");
                    return;
                }
                const std::size_t rowBytes = kSquare * 3;
                for (int row = 0; row < kSquare; ++row) {
                    std::memcpy(image.data() + (std::size_t(top + row) * kImageWidth + left) * 3,
                                block.Data() + rowBytes * row, rowBytes);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    if (image[(std::size_t(3999) * kImageWidth + 5999) * 3 + 2] != ImageSample(5999, 3999, 2)) {
        state.SkipWithError("wrong pixels");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_ImageThroughBlock)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMemcpy(benchmark::State& state) {
    std::vector<std::uint8_t> source(kImageBytes, 1);
    std::vector<std::uint8_t> target(kImageBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kImageBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageBytes));
}
BENCHMARK(BM_ImageMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
