#pragma once
// The strip's picture of each open image, rendered small with the image's own setting: what the
// window keeps per image between renders, loading an image at 8 bits per sample, and fitting it
// into the strip's square cell. Rectangles follow PixelRect (right and bottom exclusive).
// GUI thread only.

#include <QSize>
#include <memory>

#include "imaging/core/Image.h"
#include "imaging/core/PixelLayout.h"
#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "model/ParameterSet.h"

class Filter;
class IHostAdapter;

// Kept per file id by the window. An id without a record gives one with every field empty or
// zero; `source` is kept so that later renders of the same file at the same cell size do not read
// the file again.
struct BatchThumbnailRecord {
    double scale = 0.0;                            // thumbnail size / full image size
    std::shared_ptr<Image<unsigned char>> source;  // the image scaled to the thumbnail rectangle
    std::shared_ptr<VLImageBuffer> maskImage;      // handed to the render as its mask image
    std::shared_ptr<VLImageBuffer> fourthImage;    // handed to the render as its fourth image
    ::PixelLayout layout;                          // of the file's image
    PixelRect outputRect;                          // bounds of the full image
    PixelRect sourceRect;                          // bounds of the full image
    PixelRect imageBounds;                         // bounds of the full image

    bool IsEmpty() const { return !source; }
};

// What LoadBatchImage found.
enum class BatchImageLoad {
    kLoaded,
    // The image source could not read the file: it has closed the file and warned.
    kUnreadable,
    // The file was read but its 8-bit copy could not be allocated: the file stays open.
    kNoMemory,
};

// Loads open image `id` at full size with 8 bits per sample: 8-bit files are copied, 16-bit files
// narrowed (v x 255 + 16384) >> 15. `image` is set only on kLoaded.
BatchImageLoad LoadBatchImage(IHostAdapter& source, int id,
                              std::shared_ptr<Image<unsigned char>>& image);

// The thumbnail of an image of `imageSize` fitted into 0.9 of `cell` (each side at least 10
// pixels), edges rounded half up and at least one pixel: its rectangle at (0, 0), the rectangle
// the strip shows (the same), and thumbnail size / image size. Images smaller than the cell are
// enlarged.
void BatchThumbnailGeometry(const Filter& filter, QSize imageSize, QSize cell,
                            const ParameterSet& parameters, PixelRect& thumbnailRect,
                            PixelRect& displayRect, double& scale);
