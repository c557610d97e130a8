#pragma once
// Float working images of the film stages and the conversions between them and
// the 8-bit (0..255) or 16-bit (0..32768) tiles of a render.
//
// A working image is an Image<float> whose samples are nominally 0..1, with
// rows packed (row stride = width x total channels). Conversions work over the
// rectangle common to both images and move every sample, alpha included.
// Writing back clamps the float image in place and truncates: 0.999 becomes
// 254 in 8 bits; a sample that is NaN or infinite throws NonFiniteSamples.

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "imaging/core/Image.h"

// Thrown by a step that finds samples that are no longer finite (NaN or infinite): such a render
// has lost its picture, and clamping would only hide that as black. The task fails with it.
class NonFiniteSamples : public std::runtime_error {
public:
    NonFiniteSamples() : std::runtime_error("render samples are not finite") {}
};

// True when none of count samples is NaN or infinite (tested on the exponent bits, so that the
// loop vectorises).
inline bool AllFinite(const float* samples, int count) {
    uint32_t infinite = 0;
    for (int i = 0; i < count; ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, samples + i, sizeof bits);
        infinite |= static_cast<uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
    }
    return infinite == 0;
}

// Allocates an uninitialised float image over `rect` with the colour mode,
// channels and alpha flags of `layout`. Throws std::bad_alloc.
std::unique_ptr<Image<float>> CreateFloatBuffer(const PixelLayout& layout, const PixelRect& rect);

template <typename T>
void ConvertTileToFloat(const Image<T>& tile, Image<float>& image);

template <typename T>
void ConvertFloatToTile(Image<float>& image, Image<T>& tile);

// Scale of one sample unit in float.
template <typename T>
constexpr float SampleScale();
template <>
constexpr float SampleScale<unsigned char>() {
    return 255.0f;
}
template <>
constexpr float SampleScale<unsigned short>() {
    return 32768.0f;
}
