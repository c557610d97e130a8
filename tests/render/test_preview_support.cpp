/*
 * Drives preview rendering in tests from a memory image, with stages a test can hold, fail and
 * inspect. The fixture installs a pipeline factory and then creates the filter context, whose
 * pipelines pass the source through, with gate and probe stages around the copy on request. Those
 * stages run as pool tasks and talk to the test through the single StageControl instance: the test
 * sets holds and results there, and the tasks write counters back and wake the event loop.
 * PumpUntil and Settle run that loop on the test thread, while EventLog turns signals into an
 * ordered list of strings.
 */
#include "test_preview_support.h"

#include <QDeadlineTimer>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

#include "imaging/ThreadCount.h"
#include "render/RenderPipeline.h"
#include "system/PreferenceKeys.h"
#include "system/ProductInfo.h"

namespace {

class ControlStage;

class ControlTask : public TileRenderStageTask<unsigned char> {
public:
    ControlTask(RenderStage<unsigned char>* stage_, RenderStageContext<unsigned char>* context_,
                std::shared_ptr<Image<unsigned char>> tile_, int role_)
        : TileRenderStageTask<unsigned char>(stage_, context_, std::move(tile_)), role(role_) {}

    VLResult Run() override {
        StageControl& control = StageControl::Instance();
        // The role is the index into the StageControl arrays, so gate and probe are held, counted
        // and failed independently. The hold may be lifted between this check and the wait;
        // WaitForRelease then returns true at once.
        if (control.hold[role]) {
            // Counted before the wake-up, so that a predicate such as "waiting is 1" is already
            // true when the test thread looks again. In the other order the test could check too
            // early and go back to sleep.
            ++control.waiting[role];
            WakeTestThread();
            const bool released = control.hold[role].WaitForRelease(
                [this] { return context->abortTester->IsAborted(); });
            --control.waiting[role];
            if (!released) {
                // The count and the wake-up come before Test(), so the test learns of the abort
                // even if that call does not return normally.
                ++control.aborted[role];
                WakeTestThread();
                context->abortTester->Test();
            }
        }
        ReportProgress(1.0);
        // The result is read after the hold ends, so a test can hold the stage, choose a failure
        // code and then release it.
        return VLResult(control.result[role].load());
    }

    int role;
};

class ControlStage : public RenderStage<unsigned char> {
public:
    explicit ControlStage(int role_) : role(role_) {}

    void CreateTasks(TaskList& tasks, int threadCount,
                     RenderStageContext<unsigned char>& context) override {
        StageControl& control = StageControl::Instance();
        // Counts calls of CreateTasks, not tasks: a region split into four tiles still adds one.
        ++control.created[role];
        if (role == StageControl::kProbe) {
            control.seen = context;
            // Bounds and mask presence are kept as plain values beside the copied context, so a
            // test can check them without following the context's pointers. A missing region image
            // is recorded as a default rectangle.
            control.seenRegion = context.regionImage ? context.regionImage->Bounds() : PixelRect();
            control.seenMask = context.mask != nullptr;
            control.seenScaledMask = context.scaledMask != nullptr;
        }
        // Without a region image one task with a null tile is still made, so holds, results and
        // progress work the same way. Run therefore must not touch the tile.
        if (!context.regionImage) {
            tasks.push_back(std::make_shared<ControlTask>(this, &context, nullptr, role));
            return;
        }
        for (auto& view : SplitIntoTileViews(*context.regionImage, threadCount)) {
            tasks.push_back(std::make_shared<ControlTask>(this, &context, std::move(view), role));
        }
    }

    VLImageBuffer* ExtraInput(const PixelLayout& layout,
                              RenderStageContext<unsigned char>& /*context*/) override {
        const PixelRect& rect = StageControl::Instance().extraInput;
        if (role != StageControl::kProbe || rect.IsEmpty()) {
            return nullptr;
        }
        // The stage owns the buffer and hands out a raw pointer. It stays the same while the
        // rectangle does; a new rectangle replaces the buffer and invalidates pointers returned
        // earlier.
        if (!extra || extra->bounds != rect) {
            extra = std::make_unique<VLImageBuffer>(rect, 1, layout.totalChannels);
        }
        return extra.get();
    }

    double Weight(RenderStageContext<unsigned char>& /*context*/) override { return 1.0; }

    int role;
    std::unique_ptr<VLImageBuffer> extra;
};

// A stand-in for a product's set-up stage: one task that reads nothing and writes nothing.
template <typename T>
class PassSetupStage : public RenderStage<T> {
public:
    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int /*threadCount*/,
                     RenderStageContext<T>& context) override {
        tasks.push_back(std::make_shared<RenderStageTask<T>>(this, &context));
    }
    double Weight(RenderStageContext<T>& /*context*/) override { return 0.0; }
};

// A stand-in for a product's main stage: each tile gets the source pixels it covers.
template <typename T>
class PassCopyTask : public TileRenderStageTask<T> {
public:
    using TileRenderStageTask<T>::TileRenderStageTask;

    // With no input image the tile is left as it was and the task still succeeds.
    VLResult Run() override {
        if (this->context->inputImage) {
            this->tile->CopyRegionFrom(*this->context->inputImage,
                                       this->context->inputImage->Bounds());
        }
        this->ReportProgress(1.0);
        return VLResult::kSuccess;
    }
};

template <typename T>
class PassCopyStage : public RenderStage<T> {
public:
    void CreateTasks(typename RenderStage<T>::TaskList& tasks, int threadCount,
                     RenderStageContext<T>& context) override {
        if (!context.regionImage) {
            return;
        }
        for (auto& view : SplitIntoTileViews(*context.regionImage, threadCount)) {
            tasks.push_back(std::make_shared<PassCopyTask<T>>(this, &context, std::move(view)));
        }
    }
    // The copy is one to one, so the input needed is exactly the region asked for, with no margin
    // for neighbouring pixels.
    void InputRect(const PixelRect& region, const PixelRect& /*scaledRenderRect*/,
                   RenderStageContext<T>& /*context*/, int /*width*/, int /*height*/,
                   PixelRect& input) override {
        input = region;
    }
};

// The engine's own pipeline for these tests: a set-up stage and a main stage that passes the
// source through, with the gate stage before the main stage and the probe stage after it when
// the test asks for them.
template <typename T>
class PassThroughPipeline : public RenderPipeline<T> {
public:
    explicit PassThroughPipeline(bool controlStages) : controlStages_(controlStages) {}

    void Configure(const ParameterSet& /*parameters*/) override {
        // Emptied first, so configuring again does not append the stages twice. The stage objects
        // themselves are members and are reused from one configuration to the next.
        this->stages.clear();
        this->stages.push_back(setup);
        // ControlStage derives from the 8-bit RenderStage, so pushing it into a 16-bit stage list
        // would not compile; the constexpr test drops the branch for that instantiation.
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (controlStages_) {
                this->stages.push_back(gate);
            }
        }
        this->stages.push_back(main);
        if constexpr (std::is_same_v<T, unsigned char>) {
            if (controlStages_) {
                this->stages.push_back(probe);
            }
        }
    }
    void Reset(int /*mode*/) override { this->stages.clear(); }

    std::shared_ptr<PassSetupStage<T>> setup = std::make_shared<PassSetupStage<T>>();
    std::shared_ptr<PassCopyStage<T>> main = std::make_shared<PassCopyStage<T>>();
    std::shared_ptr<ControlStage> gate = std::make_shared<ControlStage>(StageControl::kGate);
    std::shared_ptr<ControlStage> probe = std::make_shared<ControlStage>(StageControl::kProbe);

private:
    bool controlStages_;
};

FilterPipelines MakePassThroughPipelines(EmulsorFilter& /*owner*/) {
    return FilterPipelines{std::make_shared<PassThroughPipeline<unsigned char>>(false),
                           std::make_shared<PassThroughPipeline<unsigned short>>(false)};
}

// Only the 8-bit pipeline gets the gate and probe; the 16-bit one is the plain pass-through, so
// holds and forced results have no effect there.
FilterPipelines MakeControlledPipelines(EmulsorFilter& /*owner*/) {
    return FilterPipelines{std::make_shared<PassThroughPipeline<unsigned char>>(true),
                           std::make_shared<PassThroughPipeline<unsigned short>>(false)};
}

// Clears the store under the same company and product names that SetProgressivePreference writes
// to. The two must stay in step, or one test's preference would leak into the next.
void RemovePreferences() {
    QSettings settings(CompanyName(), ProductNameWithVersion());
    settings.clear();
}

}  // namespace

// The flag changes under the mutex, so a change cannot slip in between a waiter's check and its
// wait. Notifying after the lock is dropped lets the woken thread take the mutex straight away.
StageControl::Hold& StageControl::Hold::operator=(bool on) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        on_ = on;
    }
    changed_.notify_all();
    return *this;
}

// Returns true once the hold is off, false when the abort callback says so. Nothing notifies on an
// abort, hence the wait of one millisecond at a time. The callback runs with the mutex held, so it
// must not assign to this hold.
bool StageControl::Hold::WaitForRelease(const std::function<bool()>& abort) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (on_.load()) {
        if (abort()) {
            return false;
        }
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    return true;
}

void StageControl::Reset() {
    for (int i = 0; i < 2; ++i) {
        hold[i] = false;
        result[i] = 0;
        created[i] = 0;
        waiting[i] = 0;
        aborted[i] = 0;
    }
    extraInput = PixelRect();
    seen = RenderStageContext<unsigned char>();
    seenRegion = PixelRect();
    seenMask = false;
    seenScaledMask = false;
}

StageControl& StageControl::Instance() {
    static StageControl control;
    return control;
}

// Events are recorded as the name plus a suffix, such as "low:done". The lambdas capture this log
// without tying the connection to its lifetime, so the log must outlive any signal from the tile.
// They run directly in the emitting thread.
void EventLog::Watch(PreviewTile& tile, const std::string& name) {
    QObject::connect(&tile, &PreviewTile::processDone,
                     [this, name] { events.push_back(name + ":done"); });
    QObject::connect(&tile, &PreviewTile::renderingError,
                     [this, name](const PreviewErrorException& error) {
                         events.push_back(name + ":error:" + error.Message().toStdString());
                     });
    QObject::connect(&tile, &PreviewTile::forcePipelineRerun,
                     [this, name] { events.push_back(name + ":rerun"); });
    QObject::connect(&tile.watcher, &QFutureWatcherBase::canceled,
                     [this, name] { events.push_back(name + ":canceled"); });
    QObject::connect(&tile.watcher, &QFutureWatcherBase::finished,
                     [this, name] { events.push_back(name + ":finished"); });
}

void EventLog::Watch(TileRenderer& renderer) {
    Watch(renderer.lowResTile, "low");
    Watch(renderer.fullResTile, "full");
    QObject::connect(&renderer, &TileRenderer::FullResCompleted,
                     [this] { events.push_back("completed"); });
    QObject::connect(&renderer, &TileRenderer::renderingError,
                     [this](const PreviewErrorException& error) {
                         events.push_back("renderer:error:" + error.Message().toStdString());
                     });
    QObject::connect(&renderer, &TileRenderer::forcePipelineRerun,
                     [this] { events.push_back("renderer:rerun"); });
}

int EventLog::Count(const std::string& event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// With the events "low:done" and "full:done", asking for "full:done" gives 1. A missing event
// gives -1, which compares as earlier than any real position, so order checks should also make
// sure both events exist.
int EventLog::IndexOf(const std::string& event) const {
    const auto it = std::find(events.begin(), events.end(), event);
    return it == events.end() ? -1 : static_cast<int>(it - events.begin());
}

std::string EventLog::Joined() const {
    std::string all;
    for (const std::string& event : events) {
        all += event + " ";
    }
    return all;
}

// The predicate is tested before the deadline, so a condition that already holds succeeds even
// with a timeout of 0. The loop sleeps until an event arrives: a worker that changes the condition
// without posting one must call WakeTestThread, or the change goes unnoticed until some other
// event or the alarm.
bool PumpUntil(const std::function<bool()>& pred, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer alarm;  // wakes the wait below when the time is up
    alarm.setSingleShot(true);
    alarm.start(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// The empty call is queued to the application object, so it can be made from a worker thread; its
// arrival is what ends a WaitForMoreEvents sleep.
void WakeTestThread() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

// Waits until the global pool is idle and the events its jobs posted are delivered. This thread
// handles no events during waitForDone, so a job that is still held, or that needs this thread,
// ends in false at the timeout.
bool Settle(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    QThreadPool* pool = QThreadPool::globalInstance();
    for (;;) {
        // The lower limit of 0 matters because waitForDone takes a negative time as no limit.
        if (!pool->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) {
            return false;
        }
        // Events are delivered in the order they were posted: once the marker arrives, so has
        // everything the finished jobs posted. What those events started is waited for in turn.
        bool marked = false;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&marked] { marked = true; }, Qt::QueuedConnection);
        while (!marked) {
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        // Delivering the events may have started new jobs. If one is still running, the whole
        // round is repeated; an idle pool here ends the wait.
        if (pool->waitForDone(0)) {
            return true;
        }
    }
}

// The order matters: the preferences, controls, thread count and factory are in place before
// UseImage creates the context. The choice of control stages must therefore be made before SetUp
// runs. A fixed count of 4 keeps the tile split independent of the machine.
void PreviewTest::SetUp() {
    RemovePreferences();
    StageControl::Instance().Reset();
    SetIdealThreadCount(4);
    previousFactory_ = CurrentFilterPipelineFactory();
    SetFilterPipelineFactory(withControlStages_ ? &MakeControlledPipelines
                                                : &MakePassThroughPipelines);
    UseImage(480, 360);
}

void PreviewTest::TearDown() {
    StageControl::Instance().Reset();  // releases anything still held
    // The context was created with a raw pointer to the source, so it is destroyed before the
    // source is released.
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        DestroyGeneralFilter(context);
    }
    source.reset();
    SetFilterPipelineFactory(previousFactory_);
    SetIdealThreadCount(0);
    RemovePreferences();
}

// Replaces both picture and context, so references to the earlier ones become invalid. The old
// context goes first because it points at the old source.
void PreviewTest::UseImage(int width, int height) {
    if (GeneralFilter* context = GeneralFilter::Instance()) {
        DestroyGeneralFilter(context);
    }
    source = std::make_unique<MemoryImageSource>(MakePhotoImage(width, height));
    MakeContext();
}

void PreviewTest::MakeContext() {
    ASSERT_NE(CreateGeneralFilter(source.get(), 0), nullptr);
    GeneralFilter& context = Context();
    context.GetFilter()->FillDefaultParameters(context.CurrentParameters());
}

// Needs a live context, since the filter's name forms the inner settings group.
void PreviewTest::SetProgressivePreference(bool on) {
    QSettings settings(CompanyName(), ProductNameWithVersion());
    settings.beginGroup(QLatin1String(Pref::kFilterDialogGroup));
    settings.beginGroup(Context().GetFilter()->FilterName());
    settings.setValue(QLatin1String(Pref::kUseProgressivePreview), on);
}

// The source is read before the stage tasks start. A failed assertion leaves only this helper, so
// the calling test carries on unless it checks for fatal failures.
void PreviewTest::RenderTile(PreviewTile& tile) {
    tile.ReadSource();
    ASSERT_TRUE(tile.StartStageTasks());
    ASSERT_TRUE(PumpUntil([&] { return !tile.IsRendering(); }));
}

// Compares the channels counted by the actual image's layout, so the expected image needs at least
// as many. Each image advances by its own stride, so their pixel padding may differ. An empty
// rectangle counts as equal.
testing::AssertionResult SamePixels(const Image<unsigned char>& actual,
                                    const Image<unsigned char>& expected, const PixelRect& rect) {
    if (!rect.IsEmptyOrInside(actual.Bounds()) || !rect.IsEmptyOrInside(expected.Bounds())) {
        return testing::AssertionFailure() << "rectangle not covered";
    }
    const int n = actual.layout.totalChannels;
    int64_t differing = 0;
    int firstX = -1;
    int firstY = -1;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        const unsigned char* a = actual.PixelAt(rect.left, y);
        const unsigned char* e = expected.PixelAt(rect.left, y);
        for (int32_t x = 0; x < rect.Width();
             ++x, a += actual.pixelStride, e += expected.pixelStride) {
            for (int c = 0; c < n; ++c) {
                if (a[c] != e[c]) {
                    if (differing == 0) {
                        firstX = rect.left + x;
                        firstY = y;
                    }
                    ++differing;
                    // Stops at the first differing channel so that pixels are counted, not
                    // channels: an RGB pixel wrong in all three adds 1.
                    break;
                }
            }
        }
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << differing << " pixels differ, the first at (" << firstX << ", " << firstY << ")";
}
