/*
 * Multiplies or divides colour samples by alpha through one shared pixel walk, which hands a
 * lambda the first colour sample, the colour count and alpha. Neither function reads alphaKind
 * first, so premultiplying twice would scale the colour by alpha twice.
 */
#include "film/effects/Premultiply.h"

namespace {

constexpr int kStraightAlpha = 1;
constexpr int kPremultipliedAlpha = 0;

template <typename Op>
void ForEachPixel(Image<float>& image, Op op) {
    const PixelRect& r = image.Bounds();
    if (r.IsEmpty()) {
        return;
    }
    const int colorStart = image.layout.ColorStart();
    const int colors = image.layout.colorChannels;
    const int alpha = image.layout.AlphaPosition();
    const int width = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        float* p = image.Row(y);
        for (int x = 0; x < width; ++x, p += image.pixelStride) {
            op(p + colorStart, colors, p[alpha]);
        }
    }
}

}  // namespace

void PremultiplyAlpha(Image<float>& image) {
    if (!image.layout.hasAlpha) {
        return;
    }
    ForEachPixel(image, [](float* c, int n, float a) {
        for (int k = 0; k < n; ++k) {
            c[k] *= a;
        }
    });
    image.layout.alphaKind = kPremultipliedAlpha;
}

void UnpremultiplyAlpha(Image<float>& image) {
    if (!image.layout.hasAlpha) {
        return;
    }
    ForEachPixel(image, [](float* c, int n, float a) {
        // Premultiplying has already turned colour under zero alpha into 0, so a division would
        // give 0 / 0.
        if (a > 0.0f) {
            for (int k = 0; k < n; ++k) {
                c[k] /= a;
            }
        }
    });
    image.layout.alphaKind = kStraightAlpha;
}
