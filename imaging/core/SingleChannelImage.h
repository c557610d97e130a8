#pragma once
// Selection masks: images of one sample per pixel with the unspecified single-channel layout
// (mode 666, 1 colour channel, no alpha). Full scale 255 for 8-bit, 32768 for 16-bit and 1.0 for
// float masks. A mask is an Image, so the image iterators and copies work on it; it is shared and
// deleted like any image.

#include "imaging/core/Image.h"

template <typename T>
class SingleChannelImage : public Image<T> {
public:
    // Spare flag kept with every mask; false when the mask is built.
    bool extraFlag = false;

    // Owning mask over rect; samples undefined until written.
    explicit SingleChannelImage(const PixelRect& rect)
        : Image<T>(PixelLayout::SingleChannel(), rect) {}

    // View over a one-channel buffer that belongs to someone else.
    explicit SingleChannelImage(const VLImageBuffer& buffer)
        : Image<T>(PixelLayout::SingleChannel(), buffer) {}
};
