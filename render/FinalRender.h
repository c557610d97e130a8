#pragma once
// The final render: renders a RenderJob completely, region by region and stage by stage, at the
// job's zoom in 8 or 16 bits, and hands every finished region to the job's image source or to its
// own output buffer.
//
// Threads: runs on the calling (GUI) thread and returns only when done; each stage's tasks run
// on the global thread pool while the calling thread waits in a nested event loop, so pending
// events (input, timers, the host link) keep being processed. Every 33 ms the waiting thread
// forwards progress in thousandths to the job's ProgressAbortDelegate and asks it whether to
// stop; a stop raises the process-wide final-render abort flag, which every running task sees at
// its next AbortTester::Test.
//
// Only one final render runs at a time (they share the process-wide abort flag): a render started
// while another one runs (from an event processed during the wait) is refused with -1 and leaves
// the running one alone.
//
// Parameters: keys the job's set lacks take their registered defaults; a set for which the
// pipeline builds no stages fails with -1 before any region is written.
//
// Result: 0 success, 1 stopped, -1 error, -108 out of memory. Regions handed over before a failure
// stay written; the filter receives the job's parameters only after success. Exceptions during
// the set-up (pipeline configuration, region split, mask images) reach the caller; those during
// the regions become result codes.

#include <QObject>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/core/AbortTester.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLResult.h"
#include "render/RenderJob.h"
#include "render/RenderPipeline.h"
#include "render/RenderStage.h"

// The entry point: picks the 8-bit or the 16-bit pipeline of the job's filter by the source's
// bytes per sample; any other depth, or a filter without that pipeline, gives -1.
VLResult RenderFinalImage(RenderJob& job);
VLResult RenderFinalImage8(RenderJob& job, RenderPipeline<unsigned char>& pipeline);
VLResult RenderFinalImage16(RenderJob& job, RenderPipeline<unsigned short>& pipeline);

// True while a final render runs (on this process's GUI thread).
bool FinalRenderRunning();

// Area-weighted progress of a final render in units of 1/scale, never going backwards.
class FinalRenderingProgress : public ProgressUpdateSink {
public:
    explicit FinalRenderingProgress(const std::vector<PixelRect>& regions);

    // x: progress of the current region, 0..1.
    void Update(double x) override;
    void SetCompletedRegions(int n);

    int32_t lastReported = 0;
    int32_t currentRegion = 0;
    int32_t regionCount = 0;
    int32_t scale = 1000;
    std::vector<double> weights;  // each region's share of the total area
    double doneFraction = 0.0;
};

// Forwards a running stage's progress every timer tick (see FinalRender.h's header comment);
// created per stage as a child of that stage's event loop.
class FinalRenderProxyBase : public QObject {
    Q_OBJECT
public:
    FinalRenderProxyBase(const AbortTester* tester, RenderJob* job,
                         std::shared_ptr<ProgressRange> stageRange,
                         FinalRenderingProgress* progress, QObject* parent);

public slots:
    void update();

protected:
    // The progress of the running stage's slowest task, 1.0 when no task reports any.
    virtual double SlowestTaskProgress() const = 0;

private:
    const AbortTester* tester_;
    RenderJob* job_;
    std::shared_ptr<ProgressRange> stageRange_;
    FinalRenderingProgress* progress_;
};

template <typename T>
class FinalRenderProxy final : public FinalRenderProxyBase {
public:
    FinalRenderProxy(const AbortTester* tester, RenderJob* job,
                     const typename RenderStage<T>::TaskList* tasks,
                     std::shared_ptr<ProgressRange> stageRange, FinalRenderingProgress* progress,
                     QObject* parent)
        : FinalRenderProxyBase(tester, job, std::move(stageRange), progress, parent),
          tasks_(tasks) {}

protected:
    double SlowestTaskProgress() const override {
        double slowest = 1.0;
        for (const auto& task : *tasks_) {
            const std::shared_ptr<ProgressUpdateSink> sink = task->GetProgressSink();
            if (const auto* value = dynamic_cast<const RenderStageTaskProgress*>(sink.get())) {
                slowest = std::min(slowest, value->Value());
            }
        }
        return slowest;
    }

private:
    const typename RenderStage<T>::TaskList* tasks_;
};

using Uint8Proxy = FinalRenderProxy<unsigned char>;
using Uint16Proxy = FinalRenderProxy<unsigned short>;
