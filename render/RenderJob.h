#pragma once
// RenderJob: the request record of one final render, built by its caller, handed to
// RenderFinalImage (FinalRender.h) and destroyed by the caller afterwards.
//
// A job reads its source and mask and hands over its result either through an image source
// (`imageSource` set: the pixel depth, pixels and mask come from it and every finished region
// goes to it) or through its own buffers (`sourceBuffer`, `maskBuffer`, `scaledMaskBuffer`,
// `outputBuffer`). Rectangles follow PixelRect; `zoom` is output pixels per source pixel.
//
// Ownership: the job refers to its image source and progress delegate without owning them; it
// shares the filter and the buffers. Made and used on the thread that drives the render: the
// constructor takes `world` from the filter context and the preferences (for the job's filter);
// a caller that renders for another image source or file replaces it before the render.
//
// Errors: the transfers return VLResult codes (-1 for a missing buffer or a depth or pixel size
// they cannot serve); an image source's own codes are passed on unchanged.

#include <cstdint>
#include <memory>

#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"
#include "model/Filter.h"
#include "model/ParameterSet.h"
#include "render/RenderWorld.h"

class IHostAdapter;
class ProgressAbortDelegate;
class RowGate;

class RenderJob {
public:
    RenderJob(IHostAdapter* imageSource, ProgressAbortDelegate* progressDelegate,
              std::shared_ptr<Filter> filter, double zoom, bool multiThreaded,
              const ParameterSet& parameters, bool maskFlag, bool automationFlag,
              const PixelLayout& layout, const PixelRect& sourceRect, const PixelRect& renderRect,
              const PixelRect& imageRect, int32_t randomSeed, int32_t purpose,
              std::shared_ptr<VLImageBuffer> sourceBuffer,
              std::shared_ptr<VLImageBuffer> outputBuffer,
              std::shared_ptr<VLImageBuffer> scaledMaskBuffer,
              std::shared_ptr<VLImageBuffer> maskBuffer, const PixelRect& scaledSourceRect = {},
              const PixelRect& scaledRenderRect = {});
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;
    ~RenderJob();

    PixelRect SourceRect() const { return sourceRect; }
    // The explicit scaled rectangle when it is not empty, else the full-size one scaled by
    // zoom with every edge rounded half up.
    PixelRect ScaledSourceRect() const;
    PixelRect ScaledRenderRect() const;

    // With an image source its answer, otherwise whether scaledMaskBuffer is set.
    bool HasMask() const;

    // Bytes per sample of the render: the image source's, else the source buffer's; 0 without
    // either.
    int BytesPerSample() const;

    // Fills destination's bounds with the whole source scaled to width x height: copied when the
    // source has exactly that size, else resampled with the triangle filter (FilterTriangle).
    // With sourceRows it first waits for the source rows it reads.
    VLResult ReadScaledSource(VLImageBuffer& destination, int width, int height);
    // The source scaled to width x height as one buffer the image source holds, for reads that
    // may view it rather than copy it (IHostAdapter::HeldSourcePixels); null without one.
    VLResult HeldScaledSource(int width, int height, int bytesPerSample,
                              const VLImageBuffer*& held);
    // Fills destination with the full-size selection mask over rect.
    VLResult ReadMask(const PixelRect& rect, VLImageBuffer& destination);
    // Hands over one finished region.
    VLResult WriteResult(VLImageBuffer& region);
    // With sourceRows: waits until rows rows of the source are final (see sourceRows below).
    VLResult WaitForSourceRows(int32_t rows);

    IHostAdapter* imageSource;
    ProgressAbortDelegate* progressDelegate;
    std::shared_ptr<Filter> filter;
    double zoom;
    bool multiThreaded;
    bool maskFlag;
    ParameterSet parameters;
    PixelLayout layout;
    PixelRect sourceRect;
    PixelRect renderRect;
    PixelRect imageRect;
    PixelRect scaledSourceRect;
    PixelRect scaledRenderRect;
    int32_t randomSeed;
    int32_t purpose;
    bool automationFlag;
    std::shared_ptr<VLImageBuffer> sourceBuffer;
    std::shared_ptr<VLImageBuffer> outputBuffer;
    std::shared_ptr<VLImageBuffer> scaledMaskBuffer;
    std::shared_ptr<VLImageBuffer> maskBuffer;
    RenderWorld world;

    // Optional, for a render that overlaps the reading and writing of its files (none by
    // default). sourceRows: the rows of sourceBuffer that are final while it is still being
    // decoded; a read waits for the rows it needs, keeping the calling thread's events turning,
    // and fails with -1 when they never come, or returns 1 when the progress delegate asks to
    // stop meanwhile. resultRows: the final render advances it to the rows of outputBuffer that
    // no region still to come will write.
    RowGate* sourceRows = nullptr;
    RowGate* resultRows = nullptr;
};
