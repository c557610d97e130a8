// FilterWindow: the strip's thumbnails, each image rendered small with its own setting.

#include <algorithm>
#include <exception>

#include "model/FilterFactory.h"
#include "model/GeneralFilter.h"
#include "preview/MultipleThumbnailsWidget.h"
#include "render/FinalRender.h"
#include "render/RenderJob.h"
#include "render/Renderer.h"
#include "window/FilterWindow.h"

void FilterWindow::RefreshBatchThumbnail() {
    // The step runs a nested event loop; it never runs twice at once.
    if (batchThumbnailBusy) {
        return;
    }
    batchThumbnailBusy = true;
    RenderSelectedBatchThumbnail();
    batchThumbnailBusy = false;
}

void FilterWindow::RenderSelectedBatchThumbnail() {
    IHostAdapter* source = Source();
    GeneralFilter* context = Context();
    if (batchStrip == nullptr || source == nullptr || context == nullptr) {
        return;
    }
    const int kind = source->HostKind();
    if ((kind != 1 && kind != 2) || source->FileCount() < 2) {
        return;
    }
    const int id = batchStrip->TakeNextPending();
    if (id < 0) {
        return;
    }
    try {
        ::PixelLayout layout;
        const std::shared_ptr<VLImageBuffer> full = source->LoadFileViaImageIO(id, layout);
        if (!full || full->bounds.IsEmpty()) {
            return;  // the placeholder stays; the image source has told why
        }
        const int edge = batchStrip->ItemEdge();
        const QRect whole(0, 0, full->bounds.Width(), full->bounds.Height());
        // The render runs on the small picture itself, at its own scale.
        const QRect fitted =
            MultipleThumbnailsWidget::FitScale(whole, QSize(edge, edge), 0.9, 0.9).second;
        const PixelRect bounds(0, 0, fitted.width(), fitted.height());
        auto small = std::make_shared<VLImageBuffer>(bounds, full->bytesPerSample, full->channels);
        ResizeBuffer(*small, layout, *full, layout, full->bounds, bounds, 3);
        if (!batchThumbnailFilter) {
            batchThumbnailFilter = CreateFilter(context->GetFilter()->Kind());
        }
        ParameterSet parameters;
        batchThumbnailFilter->FillDefaultParameters(parameters);
        const ParameterSet own = source->FileParameters(id);
        for (auto it = own.cbegin(); it != own.cend(); ++it) {
            parameters.insert(it.key(), it.value());
        }
        auto output = std::make_shared<VLImageBuffer>(bounds, full->bytesPerSample, 3);
        RenderJob job(nullptr, &lowPriorityAbort, batchThumbnailFilter, 1.0, true, parameters,
                      false, false, layout, bounds, bounds, bounds, source->FileRandomValue(id), 0,
                      small, output, nullptr, nullptr);
        if (RenderFinalImage(job) != VLResult::kSuccess) {
            batchStrip->QueueThumbnail(id);
            return;
        }
        Image<unsigned char> thumbnail(::PixelLayout(::PixelLayout::kModeRGB, 3, false), bounds);
        for (int y = 0; y < bounds.Height(); ++y) {
            const unsigned char* from =
                output->data + static_cast<std::ptrdiff_t>(y) * output->rowBytes;
            unsigned char* to = thumbnail.Row(y);
            for (int x = 0; x < bounds.Width() * 3; ++x) {
                // 16-bit samples run 0..32768.
                to[x] = output->bytesPerSample == 1
                            ? from[x]
                            : static_cast<unsigned char>(std::min(
                                  255,
                                  (reinterpret_cast<const unsigned short*>(from)[x] * 255 + 16384) /
                                      32768));
            }
        }
        batchStrip->UpdateThumbnail(id, thumbnail, true);
    } catch (const std::exception&) {
        // Out of memory or a failed resize: this image keeps its placeholder.
    }
}
