#include "film/FloatTile.h"

#include <algorithm>

std::unique_ptr<Image<float>> CreateFloatBuffer(const PixelLayout& layout, const PixelRect& rect) {
    PixelLayout floatLayout(layout.mode, layout.colorChannels, layout.hasAlpha, layout.alphaKind,
                            layout.alphaLast);
    return std::make_unique<Image<float>>(floatLayout, rect);
}

namespace {

template <typename T>
inline float ToFloat(T v);
template <>
inline float ToFloat<unsigned char>(unsigned char v) {
    return static_cast<float>(v) / 255.0f;
}
template <>
inline float ToFloat<unsigned short>(unsigned short v) {
    return static_cast<float>(v) * 3.0517578125e-05f;
}

}  // namespace

template <typename T>
void ConvertTileToFloat(const Image<T>& tile, Image<float>& image) {
    const PixelRect common = tile.Bounds().Intersected(image.Bounds());
    if (common.IsEmpty()) {
        return;
    }
    const int channels = std::min(tile.layout.totalChannels, image.layout.totalChannels);
    const int width = common.Width();
    for (int y = common.top; y < common.bottom; ++y) {
        const T* in = tile.PixelAt(common.left, y);
        float* out = image.PixelAt(common.left, y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                out[c] = ToFloat<T>(in[c]);
            }
            in += tile.pixelStride;
            out += image.pixelStride;
        }
    }
}

template <typename T>
void ConvertFloatToTile(Image<float>& image, Image<T>& tile) {
    const PixelRect common = tile.Bounds().Intersected(image.Bounds());
    if (common.IsEmpty()) {
        return;
    }
    constexpr float scale = SampleScale<T>();
    const int channels = std::min(tile.layout.totalChannels, image.layout.totalChannels);
    const int width = common.Width();
    for (int y = common.top; y < common.bottom; ++y) {
        float* in = image.PixelAt(common.left, y);
        T* out = tile.PixelAt(common.left, y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // NaN fails both comparisons and is written as 0.
                float v = in[c];
                v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
                in[c] = v;
                out[c] = static_cast<T>(v * scale);
            }
            in += image.pixelStride;
            out += tile.pixelStride;
        }
    }
}

template void ConvertTileToFloat<unsigned char>(const Image<unsigned char>&, Image<float>&);
template void ConvertTileToFloat<unsigned short>(const Image<unsigned short>&, Image<float>&);
template void ConvertFloatToTile<unsigned char>(Image<float>&, Image<unsigned char>&);
template void ConvertFloatToTile<unsigned short>(Image<float>&, Image<unsigned short>&);
