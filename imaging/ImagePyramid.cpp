/*
 * Builds successively halved copies of an image, and optionally of its mask, in the background,
 * and serves scaled reads from them. Build allocates every level and starts the first step; each
 * step fills one level from the one above it with tile jobs on the global thread pool. When a step
 * ends, advancePyramid checks its result and starts the next, until it emits PyramidCompleted.
 * finishedLevels ties building and reading together: it counts the levels ready for use and is
 * also the index of the next one to fill. Steps that do not finish at once are followed up through
 * the watcher, which needs a running event loop.
 */
#include "imaging/ImagePyramid.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <cmath>
#include <exception>
#include <new>
#include <thread>

#include "imaging/BadAllocation.h"
#include "imaging/ImagePyramidLevels.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ThreadCount.h"
#include "system/SystemServices.h"

namespace {

std::shared_ptr<Image<unsigned char>> AllocateLevel(const PixelLayout& layout,
                                                    const PixelRect& bounds) {
    try {
        return std::make_shared<Image<unsigned char>>(layout, bounds);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

const PixelLayout kMaskLayout(PixelLayout::kModeUnspecified, 1, false, 1, 1);

}  // namespace

ImagePyramid::ImagePyramid() : QObject(nullptr) {
    Reset();
    connect(&stepWatcher_, &QFutureWatcherBase::finished, this, &ImagePyramid::advancePyramid);
}

ImagePyramid::~ImagePyramid() {
    // Disconnected first, so that a finished step can no longer call advancePyramid on an object
    // being destroyed.
    stepWatcher_.disconnect();
    // The step's tile jobs call back into this object: they must be over before it goes.
    if (stepFuture_.isRunning()) {
        stepFuture_.cancel();
        stepFuture_.waitForFinished();
    }
    stepWatcher_.setFuture(QFuture<VLResult>());
    stepFuture_ = QFuture<VLResult>();
    Clear();
}

// Chooses the count from the shorter side. For 1000 pixels the logarithm floors to 9, less 5 is 4,
// so there are 5 levels, with shorter sides 1000, 500, 250, 125 and 63. A side of 50 gives no
// reduction and a single level, the source itself.
int ImagePyramid::LevelCountFor(const PixelRect& bounds) {
    const int32_t shorter = std::min(bounds.Width(), bounds.Height());
    if (shorter < 1) {
        return 1;
    }
    // Single precision as the level choice expects: a shorter side of 8192 gives 12.999999.
    const float log2m = std::floor(std::log(static_cast<float>(shorter)) / std::log(2.0f));
    const int reduction = static_cast<int>(std::log(50.0f) / std::log(2.0f));  // 5
    const int difference = static_cast<int>(log2m) - reduction;
    return difference >= 1 ? difference + 1 : 1;
}

// Success means that building has started, not that it is done. A one-level pyramid emits
// PyramidCompleted before this returns, so receivers must be connected beforehand. Failures caught
// here leave the pyramid empty.
VLResult ImagePyramid::Build(std::shared_ptr<Image<unsigned char>> source,
                             std::shared_ptr<Image<unsigned char>> mask) {
    if (!source) {
        return VLResult::kError;
    }
    try {
        hasMask = mask != nullptr;
        const int count = LevelCountFor(source->Bounds());
        levels.assign(static_cast<size_t>(count), nullptr);
        maskLevels.assign(hasMask ? static_cast<size_t>(count) : 0, nullptr);
        // Level 0 shares the caller's image and is not a copy; the first step reads from it after
        // Build has returned.
        levels[0] = source;
        if (hasMask) {
            auto level0 = AllocateLevel(kMaskLayout, source->Bounds());
            // The mask may cover less than the source, so the whole level is zeroed before the
            // mask is copied over it.
            for (int32_t y = level0->Bounds().top; y < level0->Bounds().bottom; ++y) {
                std::fill_n(level0->Row(y), level0->Bounds().Width(),
                            static_cast<unsigned char>(0));
            }
            // Outside the mask's bounds nothing is selected.
            level0->CopyRegionFrom(*mask, mask->Bounds());
            maskLevels[0] = level0;
        }
        PixelLayout layout = source->layout;
        layout.UpdateTotalChannels();
        PixelRect bounds = source->Bounds();
        // All levels are allocated before any step starts, so a shortage of memory for them is
        // reported by Build itself. Bounds are halved in place, each level from the previous one:
        // a width of 1001 becomes 501, then 251.
        for (int i = 1; i < count; ++i) {
            bounds.DivideRoundUp(2);
            levels[static_cast<size_t>(i)] = AllocateLevel(layout, bounds);
            if (hasMask) {
                maskLevels[static_cast<size_t>(i)] = AllocateLevel(kMaskLayout, bounds);
            }
        }
        // Zero, because advancePyramid counts a level as soon as it is called; its first call thus
        // marks level 0, the source, as finished.
        finishedLevels = 0;
        advancePyramid();
        return VLResult::kSuccess;
    } catch (const std::bad_alloc& e) {
        DebugOutput(
            QStringLiteral("Ran out of memory creating the image pyramid (%1). Cleaning up...")
                .arg(QString::fromLocal8Bit(e.what())));
        Reset();
        return VLResult::kOutOfMemory;
    } catch (...) {
        Reset();
        return VLResult::kError;
    }
}

// Runs once from Build and then once after each step. It collects the result of the step that
// ended, if there was one, and then starts the next or announces completion.
void ImagePyramid::advancePyramid() {
    if (resetting_ || stepFuture_.isRunning()) {
        // A reset is clearing the pyramid, or a step is still under way: nothing to advance.
        return;
    }
    ++finishedLevels;
    // About half the threads' worth of tiles per image, and at least one: 8 threads give 4, a
    // single thread gives 1.
    const int tileCount = std::max(1, IdealThreadCount() / 2);

    if (stepStarted_) {
        stepStarted_ = false;
        stepFuture_.waitForFinished();
        // A cancelled step may hold no result, and asking for one would be invalid, so this is
        // tested before result() is called.
        const bool delivered = !stepFuture_.isCanceled() && stepFuture_.resultCount() > 0;
        const VLResult result = delivered ? stepFuture_.result() : VLResult(VLResult::kError);
        if (result != VLResult::kSuccess) {
            // A failed or cancelled step leaves a level half made: drop everything, silently.
            Reset();
            return;
        }
    }
    if (levels.empty()) {
        return;
    }
    const int k = finishedLevels;
    // With 5 levels, indices 1 to 4 are filled in turn; reaching 5 means that none is left.
    if (k != 0 && k == static_cast<int>(levels.size())) {
        stepTiles_.clear();
        maskTiles_.clear();
        emit PyramidCompleted();
        return;
    }

    // Each level from the one above it, over both levels' full bounds.
    const auto index = static_cast<size_t>(k);
    const auto stepOf = [tileCount](const std::shared_ptr<Image<unsigned char>>& destination,
                                    const std::shared_ptr<Image<unsigned char>>& source) {
        return ImageResize::MakeTiles<unsigned char>(destination, source, source->Bounds(),
                                                     destination->Bounds(), FilterTriangle,
                                                     tileCount);
    };
    stepTiles_ = stepOf(levels[index], levels[index - 1]);
    if (hasMask) {
        maskTiles_ = stepOf(maskLevels[index], maskLevels[index - 1]);
        // Mask tiles join the image's tiles in one future, so a level counts as finished only when
        // both its image and its mask are done.
        stepTiles_.insert(stepTiles_.end(), maskTiles_.begin(), maskTiles_.end());
        maskTiles_.clear();
    }
    // Exceptions become result values inside each job, so a failure reaches the check above as a
    // VLResult and is not rethrown when the future is read. Reduction takes results in any order
    // but one at a time.
    stepFuture_ = QtConcurrent::mappedReduced<VLResult>(
        QThreadPool::globalInstance(), stepTiles_,
        [this](const std::shared_ptr<StepTile>& tile) -> VLResult {
            try {
                return ScaleStepTile(tile);
            } catch (const std::bad_alloc&) {
                return VLResult::kOutOfMemory;
            } catch (...) {
                return VLResult::kError;
            }
        },
        &ImageResize::ReduceResult, VLResult(VLResult::kSuccess),
        QtConcurrent::UnorderedReduce | QtConcurrent::SequentialReduce);
    // Set before the direct call below, which relies on it to collect this step's result.
    stepStarted_ = true;
    if (stepFuture_.isFinished()) {
        advancePyramid();
        return;
    }
    stepWatcher_.setFuture(stepFuture_);
}

// Does not wait. True means nothing was running; false means that cancellation was requested and
// jobs may still be finishing. The pyramid is cleared later, when advancePyramid sees the
// cancelled step.
bool ImagePyramid::CancelBuild() {
    if (!stepWatcher_.isRunning() && !stepFuture_.isRunning()) {
        return true;
    }
    stepFuture_.cancel();
    return false;
}

void ImagePyramid::Reset() {
    // Waiting processes events, which can deliver the watcher's finished signal; the flag makes
    // advancePyramid ignore it, so no new step starts during the reset.
    resetting_ = true;
    CancelAndWait();
    resetting_ = false;
    // Otherwise the next Build would judge its first call by the abandoned step's result.
    stepStarted_ = false;
    Clear();
}

// Cancelling does not stop a tile already being scaled, so this loops until the jobs are over.
// User input is held back meanwhile, but other events are handled, so slots may run during the
// wait.
void ImagePyramid::CancelAndWait() {
    while (stepFuture_.isRunning() || stepWatcher_.isRunning()) {
        stepFuture_.cancel();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        std::this_thread::yield();
    }
}

void ImagePyramid::Clear() {
    finishedLevels = 0;
    stepTiles_.clear();
    maskTiles_.clear();
    maskLevels.clear();
    levels.clear();
    hasMask = false;
}

VLResult ImagePyramid::ScaleStepTile(const std::shared_ptr<StepTile>& tile) {
    return ImageResize::ScaleTile<unsigned char>()(tile);
}

std::shared_ptr<Image<unsigned char>> ImagePyramid::LevelFor(const PixelRect& target) const {
    return PyramidLevelFor(levels, finishedLevels, target);
}

// Check served before the result: kSuccess with served false means that no level was suitable and
// out was not touched. Once served is true, the result is that of the resize.
VLResult ReadFromPyramid(const ImagePyramid& pyramid, Image<unsigned char>& out,
                         const PixelRect& target, const PixelLayout& layout, bool& served) {
    served = false;
    if (pyramid.finishedLevels < 1) {
        return VLResult::kSuccess;
    }
    const std::shared_ptr<Image<unsigned char>> level =
        PyramidLevelFor(pyramid.levels, pyramid.finishedLevels, target);
    if (!level) {
        return VLResult::kSuccess;
    }
    served = true;
    return ImageResize::ResizeImage(out.buffer, level->buffer, 1, layout, level->Bounds(), target,
                                    1, IdealThreadCount());
}

VLResult ReadScaledThroughPyramid(const ImagePyramid& pyramid, Image<unsigned char>& out, int width,
                                  int height, const PixelLayout& layout, bool allowPyramid,
                                  const std::function<VLResult()>& readAtSize) {
    if (out.Bounds().IsEmpty()) {
        return VLResult::kSuccess;
    }
    if (allowPyramid) {
        bool served = false;
        const VLResult result =
            ReadFromPyramid(pyramid, out, PixelRect(0, 0, width, height), layout, served);
        // A failed resize is returned as it is; readAtSize is the fallback only when the pyramid
        // had no level to offer or was not allowed.
        if (served) {
            return result;
        }
    }
    return readAtSize();
}
