/*
 * Gives a render its pixels and takes its results back through one set of calls, whichever of two
 * origins the job has. When an image source is set, reads, mask reads and writes are forwarded to
 * it; otherwise they work on the buffers handed to the constructor, and a call whose buffer is
 * absent returns an error. Buffer reads convert and resample as needed, and first wait on the row
 * gate when one is set, so the source may still be filling while the render runs. That wait
 * processes application events, so other handlers can run in the middle of a read.
 */
#include "render/RenderJob.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "imaging/BandCopy.h"
#include "imaging/ResamplingFilters.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/core/Image.h"
#include "imaging/core/PixelConversion.h"
#include "imaging/core/RowGate.h"
#include "model/IHostAdapter.h"
#include "render/ProgressAbortDelegate.h"

namespace {

// A non-empty explicit rectangle wins unchanged. Otherwise each edge, not the size, is scaled and
// rounded half up, so rectangles that share an edge still share it afterwards. Edges 3 and 8 at
// zoom 0.5 become 2 and 4: width 2, although 5 * 0.5 alone would round to 3.
PixelRect ScaledOrExplicit(const PixelRect& explicitRect, const PixelRect& fullSize, double zoom) {
    if (!explicitRect.IsEmpty()) {
        return explicitRect;
    }
    const auto scale = [zoom](int32_t v) {
        return static_cast<int32_t>(std::floor(v * zoom + 0.5));
    };
    return PixelRect(scale(fullSize.left), scale(fullSize.top), scale(fullSize.right),
                     scale(fullSize.bottom));
}

// Copies the rows of rect ∩ both bounds; false when the pixel sizes differ (nothing copied).
bool CopyRows(const PixelRect& rect, const VLImageBuffer& from, VLImageBuffer& to) {
    if (from.pixelBytes != to.pixelBytes) {
        return false;
    }
    CopyOverlapInBands(to, rect, from);
    return true;
}

// The layout describes the buffer's pixels: no more samples than the buffer's pixels hold.
bool LayoutFits(const PixelLayout& layout, const VLImageBuffer& buffer) {
    // Spare bytes in a pixel are accepted: three 2-byte channels need 6 bytes, so an 8-byte pixel
    // passes and a 4-byte one fails.
    return layout.totalChannels >= 1 &&
           layout.totalChannels * buffer.bytesPerSample <= buffer.pixelBytes;
}

// Width and height describe the whole scaled image, while the destination's bounds may cover just
// a part of it. T must match the sample size of both buffers; the caller picks it.
template <typename T>
VLResult ScaleInto(const PixelLayout& layout, const VLImageBuffer& sourceBuffer,
                   VLImageBuffer& destination, int width, int height) {
    if (!LayoutFits(layout, sourceBuffer) || !LayoutFits(layout, destination) ||
        sourceBuffer.pixelBytes != destination.pixelBytes) {
        return VLResult::kError;
    }
    const PixelRect whole(0, 0, width, height);
    // Equal size alone is not enough for the plain copy: the source must also start at (0, 0),
    // otherwise it is resampled.
    if (sourceBuffer.bounds == whole) {
        CopyOverlapInBands(destination, destination.bounds, sourceBuffer);
        return VLResult::kSuccess;
    }
    const Image<T> source(layout, sourceBuffer);
    Image<T> target(layout, destination);
    ScaleImageRegion(target, source, source.Bounds(), whole, FilterTriangle);
    return VLResult::kSuccess;
}

}  // namespace

// The render world is obtained once, here, from the member filter, because the parameter has been
// moved from; the member must therefore be initialised before the world.
RenderJob::RenderJob(IHostAdapter* imageSource_, ProgressAbortDelegate* progressDelegate_,
                     std::shared_ptr<Filter> filter_, double zoom_, bool multiThreaded_,
                     const ParameterSet& parameters_, bool maskFlag_, bool automationFlag_,
                     const PixelLayout& layout_, const PixelRect& sourceRect_,
                     const PixelRect& renderRect_, const PixelRect& imageRect_, int32_t randomSeed_,
                     int32_t purpose_, std::shared_ptr<VLImageBuffer> sourceBuffer_,
                     std::shared_ptr<VLImageBuffer> outputBuffer_,
                     std::shared_ptr<VLImageBuffer> scaledMaskBuffer_,
                     std::shared_ptr<VLImageBuffer> maskBuffer_, const PixelRect& scaledSourceRect_,
                     const PixelRect& scaledRenderRect_)
    : imageSource(imageSource_),
      progressDelegate(progressDelegate_),
      filter(std::move(filter_)),
      zoom(zoom_),
      multiThreaded(multiThreaded_),
      maskFlag(maskFlag_),
      parameters(parameters_),
      layout(layout_),
      sourceRect(sourceRect_),
      renderRect(renderRect_),
      imageRect(imageRect_),
      scaledSourceRect(scaledSourceRect_),
      scaledRenderRect(scaledRenderRect_),
      randomSeed(randomSeed_),
      purpose(purpose_),
      automationFlag(automationFlag_),
      sourceBuffer(std::move(sourceBuffer_)),
      outputBuffer(std::move(outputBuffer_)),
      scaledMaskBuffer(std::move(scaledMaskBuffer_)),
      maskBuffer(std::move(maskBuffer_)),
      world(CurrentRenderWorld(filter.get())) {}

RenderJob::~RenderJob() = default;

PixelRect RenderJob::ScaledSourceRect() const {
    return ScaledOrExplicit(scaledSourceRect, sourceRect, zoom);
}

PixelRect RenderJob::ScaledRenderRect() const {
    return ScaledOrExplicit(scaledRenderRect, renderRect, zoom);
}

// Without an image source the scaled mask buffer decides; a job given only the buffer that
// ReadMask copies from answers false.
bool RenderJob::HasMask() const {
    if (imageSource != nullptr) {
        return imageSource->HasMask();
    }
    return scaledMaskBuffer != nullptr;
}

// 0 means that there is neither an image source nor a source buffer.
int RenderJob::BytesPerSample() const {
    if (imageSource != nullptr) {
        return imageSource->BytesPerSample();
    }
    return sourceBuffer ? sourceBuffer->bytesPerSample : 0;
}

// Fills the destination from the image scaled to width by height. From a buffer, 8 to 8, 16 to 8
// and 16 to 16 bits are served.
VLResult RenderJob::ReadScaledSource(VLImageBuffer& destination, int width, int height) {
    if (imageSource != nullptr) {
        return imageSource->ReadSourcePixelsAtSize(destination, QSize(width, height));
    }
    if (!sourceBuffer) {
        return VLResult::kError;
    }
    if (sourceRows != nullptr) {
        // A copy reads the destination's rows; a resample may reach anywhere in the source.
        const bool copies = sourceBuffer->bounds == PixelRect(0, 0, width, height) &&
                            destination.bytesPerSample == sourceBuffer->bytesPerSample;
        // Bottom is exclusive, so it equals the number of rows needed from the top: a destination
        // covering rows 100 to 200 of 1000 waits for 200. A 16-bit source read as 8-bit waits for
        // all rows even at equal size, since it is narrowed whole.
        const VLResult waited = WaitForSourceRows(
            copies ? std::clamp(destination.bounds.bottom, 0, height) : sourceRows->Total());
        if (waited != VLResult::kSuccess) {
            return waited;
        }
    }
    if (destination.bytesPerSample == 1) {
        if (sourceBuffer->bytesPerSample == 1) {
            return ScaleInto<unsigned char>(layout, *sourceBuffer, destination, width, height);
        }
        if (sourceBuffer->bytesPerSample == 2) {
            // Checked before the conversion reads the wide pixels; ScaleInto sees only the
            // narrowed copy.
            if (!LayoutFits(layout, *sourceBuffer)) {
                return VLResult::kError;
            }
            const Image<unsigned short> wide(layout, *sourceBuffer);
            Image<unsigned char> narrow(layout, wide.Bounds());
            ConvertRegion16To8(wide, narrow);
            return ScaleInto<unsigned char>(layout, narrow.buffer, destination, width, height);
        }
        return VLResult::kError;
    }
    if (destination.bytesPerSample == 2 && sourceBuffer->bytesPerSample == 2) {
        return ScaleInto<unsigned short>(layout, *sourceBuffer, destination, width, height);
    }
    // No renderer asks for a 16-bit read of an 8-bit source: refused rather than guessed.
    return VLResult::kError;
}

// Success with a null result means that nothing is held, so callers must test the pointer as well
// as the code.
VLResult RenderJob::HeldScaledSource(int width, int height, int bytesPerSample,
                                     const VLImageBuffer*& held) {
    held = nullptr;
    if (imageSource == nullptr) {
        return VLResult::kSuccess;
    }
    return imageSource->HeldSourcePixels(QSize(width, height), bytesPerSample, held);
}

// Waits until the given number of rows is ready, in slices of 33 ms so that events and
// cancellation get their turn. Needs a row gate. Ready rows win over a pending abort, and a closed
// gate is an error.
VLResult RenderJob::WaitForSourceRows(int32_t rows) {
    constexpr std::chrono::milliseconds kEventInterval(33);
    for (;;) {
        switch (sourceRows->WaitFor(rows, kEventInterval)) {
            case RowGate::Wait::kReady:
                return VLResult::kSuccess;
            case RowGate::Wait::kClosed:
                return VLResult::kError;
            case RowGate::Wait::kPending:
                break;
        }
        // The events a render keeps turning while it waits, Cancel among them.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Asked after the events, so a cancel handled in this round ends the wait at once.
        if (progressDelegate != nullptr && progressDelegate->IsAborted()) {
            return VLResult::kAborted;
        }
    }
}

// From the buffer, only the part of the rectangle inside both buffers is copied; the rest of the
// destination keeps its content, and the call still succeeds.
VLResult RenderJob::ReadMask(const PixelRect& rect, VLImageBuffer& destination) {
    if (imageSource != nullptr) {
        return imageSource->ReadMask(rect, destination);
    }
    if (!maskBuffer) {
        return VLResult::kError;
    }
    return CopyRows(rect, *maskBuffer, destination) ? VLResult::kSuccess : VLResult::kError;
}

// The region's own bounds say where its pixels land, so a result can be written piece by piece;
// parts outside the output buffer are dropped.
VLResult RenderJob::WriteResult(VLImageBuffer& region) {
    if (imageSource != nullptr) {
        return imageSource->WriteResult(region);
    }
    if (!outputBuffer) {
        return VLResult::kError;
    }
    return CopyRows(region.bounds, region, *outputBuffer) ? VLResult::kSuccess : VLResult::kError;
}
