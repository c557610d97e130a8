#include "imaging/RenderJobImageSource.h"

#if __has_include("model/IHostAdapter.h")
#include "model/IHostAdapter.h"
#define EMULSOR_HAVE_IMAGE_SOURCE 1
#endif

namespace job_source {

#ifdef EMULSOR_HAVE_IMAGE_SOURCE
#error "wire the image source calls"
#else
// The image-source interface has not joined the model yet: no job can carry one.
int BytesPerSample(IHostAdapter&) {
    return 0;
}
bool HasMask(IHostAdapter&) {
    return false;
}
VLResult ReadMask(IHostAdapter&, const PixelRect&, VLImageBuffer&) {
    return VLResult::kError;
}
VLResult ReadSourcePixelsAtSize(IHostAdapter&, VLImageBuffer&, int, int) {
    return VLResult::kError;
}
VLResult WriteResult(IHostAdapter&, VLImageBuffer&) {
    return VLResult::kError;
}
#endif

}  // namespace job_source
