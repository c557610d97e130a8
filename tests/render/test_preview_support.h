#pragma once
// Fixtures of the preview tests: a filter context over an in-memory photograph with the film
// filter's real pipelines, or with those pipelines plus two control stages that let a test hold a
// render at a known stage, make a stage fail or ask for an extra input; an event log of the tiles'
// and watchers' signals; and waits for events, never for a time.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "model/EmulsorFilter.h"
#include "model/GeneralFilter.h"
#include "render/PreviewTile.h"
#include "render/TileRenderer.h"
#include "test_preview_source.h"

// What the control stages do. The gate stage runs between the set-up stage and the main stage,
// the probe stage after the main stage. Tasks of a held stage wait (testing the abort flag) until
// released; a stage's tasks answer its result.
struct StageControl {
    enum Role { kGate = 0, kProbe = 1 };

    // Whether a stage's tasks wait; releasing it wakes them at once.
    class Hold {
    public:
        Hold& operator=(bool on);
        explicit operator bool() const { return on_.load(); }
        // Waits until released or until `abort` holds (polled, as nothing signals an abort);
        // true when released.
        bool WaitForRelease(const std::function<bool()>& abort);

    private:
        std::atomic<bool> on_{false};
        std::mutex mutex_;
        std::condition_variable changed_;
    };

    Hold hold[2];
    std::atomic<int> result[2] = {0, 0};
    std::atomic<int> created[2] = {0, 0};  // CreateTasks calls
    std::atomic<int> waiting[2] = {0, 0};  // tasks waiting at a held stage right now
    std::atomic<int> aborted[2] = {0, 0};  // tasks that saw the abort flag while held
    // The probe asks for an extra input buffer of this size (none when empty).
    PixelRect extraInput;
    // What the probe stage saw of the context at its last CreateTasks.
    RenderStageContext<unsigned char> seen;
    PixelRect seenRegion;
    bool seenMask = false;
    bool seenScaledMask = false;

    void Reset();
    static StageControl& Instance();
};

// Events in the order they happened: "<tile>:done", "<tile>:error:<message>", "<tile>:rerun",
// "<tile>:canceled", "<tile>:finished" (the last two from the tile's watcher).
class EventLog {
public:
    void Watch(PreviewTile& tile, const std::string& name);
    void Watch(TileRenderer& renderer);
    int Count(const std::string& event) const;
    // Index of the first occurrence, -1 when missing.
    int IndexOf(const std::string& event) const;
    std::string Joined() const;

    std::vector<std::string> events;
};

// Processes events until pred() holds, sleeping in between until the next event arrives; false
// when pred() still fails after timeoutMs. A condition that a worker thread changes must be
// followed by an event (WakeTestThread).
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 10000);
// Posts an empty event to the test's thread, so that PumpUntil looks at its condition again.
void WakeTestThread();
// Lets every job on the global thread pool end and delivers every event posted until then, so
// that a test can check afterwards that something did not happen. False when jobs still run
// after timeoutMs (a held stage, say).
bool Settle(int timeoutMs = 10000);

class PreviewTest : public testing::Test {
protected:
    // Real pipelines, or real pipelines with the control stages.
    explicit PreviewTest(bool withControlStages = false) : withControlStages_(withControlStages) {}

    void SetUp() override;
    void TearDown() override;

    // A new source with a picture of that size (the old context is replaced).
    void UseImage(int width, int height);
    GeneralFilter& Context() { return *GeneralFilter::Instance(); }
    void SetProgressivePreference(bool on);

    // Renders the tile's current request to its end (its source read included).
    void RenderTile(PreviewTile& tile);

    std::unique_ptr<MemoryImageSource> source;
    EventLog log;

private:
    void MakeContext();

    bool withControlStages_;
    FilterPipelineFactory previousFactory_ = nullptr;
};

class ControlledPreviewTest : public PreviewTest {
protected:
    ControlledPreviewTest() : PreviewTest(true) {}
    StageControl& control = StageControl::Instance();
};

// The tile's result over `rect` equals `expected` there, sample for sample.
testing::AssertionResult SamePixels(const Image<unsigned char>& actual,
                                    const Image<unsigned char>& expected, const PixelRect& rect);
