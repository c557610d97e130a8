#pragma once
// The calls a render job makes on its image source, kept in one place so that the render code
// depends on the image-source interface only here.

#include "imaging/core/PixelRect.h"
#include "imaging/core/VLImageBuffer.h"
#include "imaging/core/VLResult.h"

class IHostAdapter;

namespace job_source {
int BytesPerSample(IHostAdapter& source);
bool HasMask(IHostAdapter& source);
VLResult ReadMask(IHostAdapter& source, const PixelRect& rect, VLImageBuffer& destination);
VLResult ReadSourcePixelsAtSize(IHostAdapter& source, VLImageBuffer& destination, int width,
                                int height);
VLResult WriteResult(IHostAdapter& source, VLImageBuffer& region);
}  // namespace job_source
