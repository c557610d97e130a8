// FilterWindow: the strip's thumbnails, each image rendered small with its own setting.

#include <cstring>
#include <exception>
#include <new>

#include "controls/DynamicColorControl.h"
#include "imaging/ScaleImageRegion.h"
#include "imaging/core/PixelConversion.h"
#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "render/RenderStageContext.h"
#include "window/BatchThumbnails.h"
#include "window/FilterWindow.h"

namespace {

// Compares ids row by row, because a row number in the strip is not a file id. An empty strip
// yields false.
bool StripHolds(const MultipleThumbnailsWidget& strip, int id) {
    for (int row = 0; row < strip.count(); ++row) {
        if (strip.item(row)->data(MultipleThumbnailsWidget::kIdRole).toInt() == id) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Hands back an 8-bit image whatever the file's depth: one byte per sample is copied, two bytes
// are narrowed, and other sizes count as unreadable. The caller's image is assigned only on the
// way to kLoaded, so it keeps its old value on every failure.
BatchImageLoad LoadBatchImage(IHostAdapter& source, int id,
                              std::shared_ptr<Image<unsigned char>>& image) {
    // Any mode: the image source fills in the file's own layout.
    ::PixelLayout layout(::PixelLayout::kModeUnspecified, 0, false, 1, 1);
    const std::shared_ptr<VLImageBuffer> loaded = source.LoadFileViaImageIO(id, layout);
    if (!loaded) {
        return BatchImageLoad::kUnreadable;
    }
    try {
        const PixelRect bounds = loaded->bounds;
        if (loaded->bytesPerSample == 1) {
            auto copy = std::make_shared<Image<unsigned char>>(layout, bounds);
            copy->buffer.CopyOverlap(bounds, *loaded);
            image = std::move(copy);
        } else if (loaded->bytesPerSample == 2) {
            const Image<unsigned short> wide(layout, *loaded);
            auto narrow = std::make_shared<Image<unsigned char>>(layout, bounds);
            ConvertRegion16To8(wide, *narrow);
            image = std::move(narrow);
        } else {
            return BatchImageLoad::kUnreadable;
        }
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so its handler has to stand first. The caller
        // removes an unreadable file but keeps one that merely ran out of memory.
        return BatchImageLoad::kNoMemory;
    } catch (const std::exception&) {
        return BatchImageLoad::kUnreadable;
    }
    return BatchImageLoad::kLoaded;
}

// Fits the filter's output size, not the plain image size, into the cell, as a filter may change
// the dimensions. Both rectangles come out equal.
void BatchThumbnailGeometry(const Filter& filter, QSize imageSize, QSize cell,
                            const ParameterSet& parameters, PixelRect& thumbnailRect,
                            PixelRect& displayRect, double& scale) {
    QSize out = filter.OutputSize(kRenderBatchThumbnail, parameters, imageSize);
    // A size below 1 in either direction cannot be fitted, so the image's own size stands in for
    // it.
    if (out.width() < 1 || out.height() < 1) {
        out = imageSize;
    }
    const auto [s, fitted] =
        MultipleThumbnailsWidget::FitScale(QRect(0, 0, out.width(), out.height()), cell, 0.9, 0.9);
    // The right and bottom edges are exclusive, hence left plus width and not QRect::right(),
    // which is one less. A fit at left 5, top 20, 90 wide and 60 high becomes 5, 20, 95, 80.
    displayRect = PixelRect(fitted.left(), fitted.top(), fitted.left() + fitted.width(),
                            fitted.top() + fitted.height());
    thumbnailRect = displayRect;
    scale = s;
}

// A nested call returns before it reaches the strip, so the pending ids wait for a later tick.
void FilterWindow::RefreshBatchThumbnail() {
    // The render spins a nested event loop in which the pacing timer keeps ticking.
    if (batchThumbnailBusy) {
        return;
    }
    batchThumbnailBusy = true;
    RenderSelectedBatchThumbnail();
    batchThumbnailBusy = false;
}

// Handles at most one pending file per call: finds or builds its small source image, stores that,
// renders it with the file's own parameters and passes the result to the strip.
void FilterWindow::RenderSelectedBatchThumbnail() {
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    // A render would break into the modal loop of a colour bar's dialog.
    if (ColorDialogOpen() || batchStrip == nullptr || source == nullptr || context == nullptr) {
        return;
    }
    const int kind = source->HostKind();
    // Like the test above, this comes before TakeNextPending, so an id is not taken from the strip
    // and then dropped.
    if ((kind != 1 && kind != 2) || source->FileCount() < 2) {
        return;
    }
    const int id = batchStrip->TakeNextPending();
    if (id < 0) {
        return;
    }
    // Made on the first render and reused for later files; the settings that differ per file
    // travel in the parameters.
    if (!batchThumbnailFilter) {
        batchThumbnailFilter = CreateFilter(context->GetFilter()->Kind());
    }
    // This is a local copy. Changes to it last only once StoreBatchThumbnail is called.
    BatchThumbnailRecord record = BatchThumbnail(id);
    const ParameterSet parameters = source->FileParameters(id);
    const int edge = batchStrip->ItemEdge();
    const QSize cell(edge, edge);
    PixelRect thumbnailRect;
    PixelRect displayRect;
    try {
        bool cached = false;
        // The parameters or the cell edge may have changed since the small image was made, so the
        // geometry is worked out again from the stored full size. If the small image covers 90 by
        // 60 and the new fit is 180 by 120, the bounds differ and the file is loaded again.
        if (record.source) {
            BatchThumbnailGeometry(*batchThumbnailFilter,
                                   QSize(record.outputRect.Width(), record.outputRect.Height()),
                                   cell, parameters, thumbnailRect, displayRect, record.scale);
            cached = thumbnailRect == record.source->Bounds();
        }
        if (!cached) {
            std::shared_ptr<Image<unsigned char>> full;
            switch (LoadBatchImage(*source, id, full)) {
                case BatchImageLoad::kLoaded:
                    break;
                case BatchImageLoad::kUnreadable:
                    // The image source has closed the file and warned; the strip follows.
                    source->RemoveFiles({id});
                    // The row is taken out here only if it is still present after RemoveFiles.
                    if (StripHolds(*batchStrip, id)) {
                        batchStrip->filesRemoved({id});
                    }
                    return;
                case BatchImageLoad::kNoMemory:
                    return;  // the file stays open and keeps its placeholder
            }
            const PixelRect bounds = full->Bounds();
            // The full-size bounds are kept even though the full image is released at the end of
            // this block; the next call needs them to compute the geometry without loading the
            // file.
            record.outputRect = bounds;
            record.sourceRect = bounds;
            record.imageBounds = bounds;
            record.layout = full->layout;
            BatchThumbnailGeometry(*batchThumbnailFilter, QSize(bounds.Width(), bounds.Height()),
                                   cell, parameters, thumbnailRect, displayRect, record.scale);
            auto small = std::make_shared<Image<unsigned char>>(record.layout, thumbnailRect);
            ScaleImageRegion(*small, *full, bounds, thumbnailRect, 3);
            record.source = std::move(small);
        }
        // Stored before the render, so that a failed render that is queued again finds the small
        // image and skips the load.
        StoreBatchThumbnail(id, record);

        auto result = std::make_shared<Image<unsigned char>>(record.layout, displayRect);
        // An absent image stays a null pointer instead of being dereferenced.
        const auto share = [](const std::shared_ptr<VLImageBuffer>& image) {
            return image ? std::make_shared<VLImageBuffer>(*image)
                         : std::shared_ptr<VLImageBuffer>();
        };
        RenderJob job(nullptr, &lowPriorityAbort, batchThumbnailFilter, record.scale, false,
                      parameters, source->JobFlag(), false, record.layout, record.outputRect,
                      record.sourceRect, record.imageBounds, source->FileRandomValue(id),
                      kRenderBatchThumbnail, std::make_shared<VLImageBuffer>(record.source->buffer),
                      std::make_shared<VLImageBuffer>(result->buffer), share(record.maskImage),
                      share(record.fourthImage));
        if (RenderFinalImage(job) == VLResult::kSuccess) {
            batchStrip->UpdateThumbnail(id, *result, true);
        } else {
            batchStrip->QueueThumbnail(id);  // tried again on a later tick
        }
    } catch (const std::bad_alloc&) {
        // No memory for the small copies: the file stays open without a new thumbnail.
    }
    // Reached after a success, a failed render or a lack of memory, so that an abort raised during
    // this render does not carry over into the next one.
    lowPriorityAbort.aborted = false;
}
