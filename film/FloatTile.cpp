/*
 * Moves samples between 8-bit or 16-bit tiles and float images, row by row, over the rectangle the
 * two have in common. Where both images pack the same number of channels, a row is treated as one
 * run of samples and goes through SSE2 code with a scalar tail; otherwise a loop steps pixel by
 * pixel. Both routes use the same arithmetic, so the result does not depend on the layout. On the
 * way back each row is tested for non-finite samples before any of it is written.
 */
#include "film/FloatTile.h"

#include <emmintrin.h>

#include <algorithm>

// Passes on the mode, colour count and alpha fields only; anything else in the new layout is what
// the PixelLayout constructor gives it.
std::unique_ptr<Image<float>> CreateFloatBuffer(const PixelLayout& layout, const PixelRect& rect) {
    PixelLayout floatLayout(layout.mode, layout.colorChannels, layout.hasAlpha, layout.alphaKind,
                            layout.alphaLast);
    return std::make_unique<Image<float>>(floatLayout, rect);
}

namespace {

// Has no general definition, so a sample type without a specialisation fails to build instead of
// converting with a wrong scale.
template <typename T>
inline float ToFloat(T v);
template <>
inline float ToFloat<unsigned char>(unsigned char v) {
    // A true division, as in the vector loop: multiplying by a rounded 1/255 could differ in the
    // last bit between a row's vector part and its tail.
    return static_cast<float>(v) / 255.0f;
}
template <>
inline float ToFloat<unsigned short>(unsigned short v) {
    // The factor is exactly 1/32768, so the product is exact: 32768 gives 1.0, and 65535 gives
    // about 1.99997, as nothing is clamped here.
    return static_cast<float>(v) * 3.0517578125e-05f;
}

// The samples of one row when both images pack their pixels (pixel stride = channels): one flat
// run of samples. The same operations as the per-sample loops, four samples at a time.
void RowToFloat(const unsigned char* in, float* out, int count) {
    const __m128 divisor = _mm_set1_ps(255.0f);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    // Runs only while 16 whole samples remain, so the load never reads past the row; the scalar
    // loop takes the last 0 to 15.
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        // Interleaving with zero widens without sign, so byte 200 stays 200, and the four parts
        // keep the order of the samples.
        const __m128i parts[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_ps(out + i + 4 * k, _mm_div_ps(_mm_cvtepi32_ps(parts[k]), divisor));
        }
    }
    for (; i < count; ++i) {
        out[i] = ToFloat<unsigned char>(in[i]);
    }
}

void RowToFloat(const unsigned short* in, float* out, int count) {
    const __m128 factor = _mm_set1_ps(3.0517578125e-05f);
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        // Zero extension keeps words above 32767 positive; the signed conversion to float would
        // otherwise turn 32768 into a negative sample.
        _mm_storeu_ps(out + i,
                      _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)), factor));
        _mm_storeu_ps(out + i + 4,
                      _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero)), factor));
    }
    for (; i < count; ++i) {
        out[i] = ToFloat<unsigned short>(in[i]);
    }
}

// Clamps four samples to 0..1 (NaN to 0) and stores them back; answers the truncated products.
inline __m128i ClampAndScale(float* in, __m128 scale) {
    __m128 v = _mm_loadu_ps(in);
    // The operand order matters: _mm_max_ps answers its second operand when either is NaN, so NaN
    // becomes 0. With the operands swapped it would pass through.
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    _mm_storeu_ps(in, v);
    // The truncating conversion matches the static_cast of the scalar tail: 0.5 x 255 = 127.5
    // gives 127 in both.
    return _mm_cvttps_epi32(_mm_mul_ps(v, scale));
}

// Takes the sample by reference because the clamped value must also stay in the float row, as
// ClampAndScale leaves it.
inline unsigned char FromFloat8(float& v) {
    v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return static_cast<unsigned char>(v * 255.0f);
}

inline unsigned short FromFloat16(float& v) {
    v = v > 1.0f ? 1.0f : (v >= 0.0f ? v : 0.0f);
    return static_cast<unsigned short>(v * 32768.0f);
}

void RowFromFloat(float* in, unsigned char* out, int count) {
    const __m128 scale = _mm_set1_ps(255.0f);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i a = ClampAndScale(in + i, scale);
        const __m128i b = ClampAndScale(in + i + 4, scale);
        const __m128i c = ClampAndScale(in + i + 8, scale);
        const __m128i d = ClampAndScale(in + i + 12, scale);
        const __m128i words = _mm_packs_epi32(a, b);  // 0..255: no saturation
        const __m128i words2 = _mm_packs_epi32(c, d);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words2));
    }
    for (; i < count; ++i) {
        out[i] = FromFloat8(in[i]);
    }
}

void RowFromFloat(float* in, unsigned short* out, int count) {
    const __m128 scale = _mm_set1_ps(32768.0f);
    // 0..32768 does not fit the signed pack: shift down by 32768, pack, flip the top bit back.
    const __m128i shift = _mm_set1_epi32(32768);
    // Traced for 1.0: 32768 - 32768 = 0 packs to 0, and the flip gives 0x8000 = 32768. For 0.0:
    // -32768 packs to 0x8000 and flips to 0.
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_sub_epi32(ClampAndScale(in + i, scale), shift);
        const __m128i b = _mm_sub_epi32(ClampAndScale(in + i + 4, scale), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_xor_si128(_mm_packs_epi32(a, b), flip));
    }
    for (; i < count; ++i) {
        out[i] = FromFloat16(in[i]);
    }
}

}  // namespace

template <typename T>
void ConvertTileToFloat(const Image<T>& tile, Image<float>& image) {
    const PixelRect common = tile.Bounds().Intersected(image.Bounds());
    if (common.IsEmpty()) {
        return;
    }
    // Channels are paired by position; those that only one image has are neither read nor written
    // here.
    const int channels = std::min(tile.layout.totalChannels, image.layout.totalChannels);
    const int width = common.Width();
    // Equal strides without gaps make width x channels one unbroken run, which is what RowToFloat
    // needs.
    if (tile.pixelStride == channels && image.pixelStride == channels) {
        for (int y = common.top; y < common.bottom; ++y) {
            RowToFloat(tile.PixelAt(common.left, y), image.PixelAt(common.left, y),
                       width * channels);
        }
        return;
    }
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

// Changes both images: the tile receives the samples and the float image keeps the clamped values.
// When a row throws, the rows above it have already been converted, while that row and those below
// are untouched.
template <typename T>
void ConvertFloatToTile(Image<float>& image, Image<T>& tile) {
    const PixelRect common = tile.Bounds().Intersected(image.Bounds());
    if (common.IsEmpty()) {
        return;
    }
    constexpr float scale = SampleScale<T>();
    const int channels = std::min(tile.layout.totalChannels, image.layout.totalChannels);
    const int width = common.Width();
    if (tile.pixelStride == channels && image.pixelStride == channels) {
        for (int y = common.top; y < common.bottom; ++y) {
            float* in = image.PixelAt(common.left, y);
            // Must come before the row is converted, since clamping would turn NaN and infinity
            // into ordinary values that no later test could find.
            if (!AllFinite(in, width * channels)) {
                throw NonFiniteSamples();
            }
            RowFromFloat(in, tile.PixelAt(common.left, y), width * channels);
        }
        return;
    }
    for (int y = common.top; y < common.bottom; ++y) {
        float* in = image.PixelAt(common.left, y);
        // Tests the full pixel stride, so a non-finite sample in a channel that is not copied
        // throws as well.
        if (!AllFinite(in, width * image.pixelStride)) {
            throw NonFiniteSamples();
        }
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

// The templates are defined only in this source file, so each sample type that callers use needs
// its instantiation here.
template void ConvertTileToFloat<unsigned char>(const Image<unsigned char>&, Image<float>&);
template void ConvertTileToFloat<unsigned short>(const Image<unsigned short>&, Image<float>&);
template void ConvertFloatToTile<unsigned char>(Image<float>&, Image<unsigned char>&);
template void ConvertFloatToTile<unsigned short>(Image<float>&, Image<unsigned short>&);
