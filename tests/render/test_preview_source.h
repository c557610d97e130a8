#pragma once
// An image source over an 8-bit RGB image held in memory, for the preview tests and the preview
// benchmark: scaled reads resize with the triangle filter on the thread pool (from the pyramid's
// chosen level when one is built and allowed), the final render's results land in `result`, and
// the display conversion is the identity. Reads can be told to fail and are counted. Header only,
// so the benchmark can use it too.

#include <QImage>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "imaging/ImagePyramid.h"
#include "imaging/ImagePyramidLevels.h"
#include "imaging/ImageResize.h"
#include "imaging/ThreadCount.h"
#include "tests/model/FakeHostAdapter.h"

// A photograph-like test picture: smooth colour gradients, a soft vignette and fine detail, so
// that scaling, cropping and copying errors show up as pixel differences.
inline std::shared_ptr<Image<unsigned char>> MakePhotoImage(int width, int height) {
    auto image = std::make_shared<Image<unsigned char>>(
        PixelLayout(PixelLayout::kModeRGB, 3, false), PixelRect(0, 0, width, height));
    for (int y = 0; y < height; ++y) {
        unsigned char* p = image->Row(y);
        const double v = static_cast<double>(y) / height;
        for (int x = 0; x < width; ++x, p += 3) {
            const double u = static_cast<double>(x) / width;
            const double dx = u - 0.5;
            const double dy = v - 0.5;
            const double light = 1.0 - 0.8 * (dx * dx + dy * dy);
            const uint32_t hash =
                (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
            const double detail = 12.0 * std::sin(x * 0.37) * std::cos(y * 0.23) +
                                  static_cast<double>(hash % 17) - 8.0;
            const double r = (40.0 + 180.0 * u) * light + detail;
            const double g = (60.0 + 120.0 * v) * light + detail;
            const double b = (200.0 - 150.0 * u * v) * light + detail;
            p[0] = static_cast<unsigned char>(std::clamp(r, 0.0, 255.0));
            p[1] = static_cast<unsigned char>(std::clamp(g, 0.0, 255.0));
            p[2] = static_cast<unsigned char>(std::clamp(b, 0.0, 255.0));
        }
    }
    return image;
}

#ifdef EMULSOR_SOURCE_DIR
// The sample photograph (content/sample/dune_grass.jpg) as an 8-bit RGB image: the part `crop`
// (all of it when null) scaled to width x height, or into it when keepAspect is set; an empty
// pointer when the file cannot be read.
inline std::shared_ptr<Image<unsigned char>> SamplePhotograph(int width, int height,
                                                              bool keepAspect = false,
                                                              QRect crop = QRect()) {
    QImage photo(QStringLiteral(EMULSOR_SOURCE_DIR "/content/sample/dune_grass.jpg"));
    if (photo.isNull()) {
        return nullptr;
    }
    if (!crop.isNull()) {
        photo = photo.copy(crop);
    }
    photo = photo
                .scaled(width, height, keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                        Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB888);
    auto image =
        std::make_shared<Image<unsigned char>>(PixelLayout(PixelLayout::kModeRGB, 3, false),
                                               PixelRect(0, 0, photo.width(), photo.height()));
    for (int y = 0; y < photo.height(); ++y) {
        std::copy_n(photo.constScanLine(y), photo.width() * 3, image->Row(y));
    }
    return image;
}
#endif

class MemoryImageSource : public FakeHostAdapter {
public:
    explicit MemoryImageSource(std::shared_ptr<Image<unsigned char>> picture)
        : image(std::move(picture)) {
        documentBounds = image->Bounds();
        imageBounds = image->Bounds();
        filterBounds = image->Bounds();
        AddFiles({QStringLiteral("photo.tif")});
        LoadFile(0, false);
    }

    // Builds the pyramid and waits for it; true once every level is done.
    bool BuildPyramid() {
        pyramid = std::make_unique<ImagePyramid>();
        bool done = false;
        QObject::connect(pyramid.get(), &ImagePyramid::PyramidCompleted, [&done] { done = true; });
        if (pyramid->Build(image, nullptr) != VLResult::kSuccess) {
            return false;
        }
        while (!done && pyramid->finishedLevels > 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return done;
    }

    ::PixelLayout PixelLayout(const std::shared_ptr<VLImageBuffer>& buffer) override {
        if (buffer) {
            return FakeHostAdapter::PixelLayout(buffer);
        }
        return image->layout;
    }

    bool HasMask() override { return mask != nullptr; }
    std::shared_ptr<VLImageBuffer> MaskBuffer() override { return mask; }

    VLResult ReadScaledPixels(Image<unsigned char>& out, QSize size, bool allowPyramid) override {
        ++scaledReads;
        if (scaledReadResult != VLResult::kSuccess) {
            return scaledReadResult;
        }
        std::shared_ptr<Image<unsigned char>> from = image;
        const PixelRect target(0, 0, size.width(), size.height());
        if (allowPyramid && pyramid && pyramid->finishedLevels > 0) {
            from = PyramidLevelFor(pyramid->levels, pyramid->finishedLevels, target);
        }
        return Scale(out.buffer, *from, target);
    }

    VLResult ReadSourcePixelsAtSize(VLImageBuffer& out, QSize size) override {
        ++sizedReads;
        if (sizedReadResult != VLResult::kSuccess) {
            return sizedReadResult;
        }
        return Scale(out, *image, PixelRect(0, 0, size.width(), size.height()));
    }

    VLResult ReadScaledMask(Image<unsigned char>& out, QSize size) override {
        ++maskReads;
        if (!scaledMaskSource) {
            return VLResult::kError;
        }
        const PixelRect target(0, 0, size.width(), size.height());
        return ImageResize::ResizeImage(out.buffer, scaledMaskSource->buffer, 1,
                                        PixelLayout::SingleChannel(), scaledMaskSource->Bounds(),
                                        target, 1, IdealThreadCount());
    }

    VLResult WriteResult(const VLImageBuffer& region) override {
        if (!result) {
            result = std::make_shared<Image<unsigned char>>(image->layout, image->Bounds());
        }
        result->buffer.CopyOverlap(region.bounds, region);
        return VLResult::kSuccess;
    }

    void ColorCorrectForDisplay(Image<unsigned char>& picture, QPoint /*offset*/,
                                unsigned char* out) override {
        ++displayConversions;
        if (out == nullptr) {
            return;
        }
        const PixelRect& b = picture.Bounds();
        const int32_t start = picture.layout.ColorStart();
        const bool grey = picture.layout.colorChannels == 1;
        for (int32_t y = b.top; y < b.bottom; ++y) {
            const unsigned char* s = picture.Row(y);
            for (int32_t x = 0; x < b.Width(); ++x, s += picture.pixelStride, out += 4) {
                const unsigned char* c = s + start;
                out[0] = grey ? c[0] : c[2];
                out[1] = grey ? c[0] : c[1];
                out[2] = c[0];
                out[3] = 255;
            }
        }
    }

    std::shared_ptr<Image<unsigned char>> image;
    std::unique_ptr<ImagePyramid> pyramid;
    // The selection: the whole mask as the host hands it (1 or 2 bytes per sample), and an 8-bit
    // copy the scaled mask reads scale from.
    std::shared_ptr<VLImageBuffer> mask;
    std::shared_ptr<Image<unsigned char>> scaledMaskSource;
    // What the final render handed over.
    std::shared_ptr<Image<unsigned char>> result;
    // Answers of the reads (after the count); 0 reads.
    VLResult scaledReadResult = VLResult::kSuccess;
    VLResult sizedReadResult = VLResult::kSuccess;
    int scaledReads = 0;
    int sizedReads = 0;
    int maskReads = 0;
    int displayConversions = 0;

private:
    // Equal sizes copy, in tiles on the pool like any resize.
    VLResult Scale(VLImageBuffer& out, const Image<unsigned char>& from, const PixelRect& target) {
        return ImageResize::ResizeImage(out, from.buffer, 1, from.layout, from.Bounds(), target, 1,
                                        IdealThreadCount());
    }
};
