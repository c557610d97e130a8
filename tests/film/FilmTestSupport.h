#pragma once
// Fixtures shared by the film kernel tests: generated float images, comparisons, and progress
// and abort stand-ins.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "film/FloatTile.h"
#include "imaging/core/AbortTester.h"
#include "imaging/core/Progress.h"

namespace filmtest {

inline const PixelLayout kRgb(PixelLayout::kModeRGB, 3, false);
inline const PixelLayout kRgba(PixelLayout::kModeRGB, 3, true);
inline const PixelLayout kGray(PixelLayout::kModeGray, 1, false);

// Deterministic pseudo-random samples in 0..1 (a small LCG: the tests want fixed inputs).
inline void FillRandom(Image<float>& image, std::uint32_t seed) {
    const PixelRect& r = image.Bounds();
    for (int y = r.top; y < r.bottom; ++y) {
        float* p = image.Row(y);
        for (int i = 0; i < r.Width() * image.pixelStride; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p[i] = float(seed >> 8) / float(1 << 24);
        }
    }
}

inline std::unique_ptr<Image<float>> MakeImage(const PixelLayout& layout, const PixelRect& rect,
                                               float value = 0.0f) {
    auto image = CreateFloatBuffer(layout, rect);
    for (int y = rect.top; y < rect.bottom; ++y) {
        std::fill(image->Row(y), image->Row(y) + rect.Width() * image->pixelStride, value);
    }
    return image;
}

inline std::unique_ptr<Image<float>> Clone(const Image<float>& source) {
    auto copy = CreateFloatBuffer(source.layout, source.Bounds());
    copy->CopyFrom(source);
    return copy;
}

// Largest absolute difference over the overlap of both images, every sample.
inline float MaxDifference(const Image<float>& a, const Image<float>& b, const PixelRect& within) {
    const PixelRect r = a.Bounds().Intersected(b.Bounds()).Intersected(within);
    float worst = 0.0f;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            for (int c = 0; c < a.layout.totalChannels; ++c) {
                const float d = std::fabs(a.PixelAt(x, y)[c] - b.PixelAt(x, y)[c]);
                if (!(d <= worst)) {
                    worst = d;
                }
            }
        }
    }
    return worst;
}

inline bool BitwiseEqual(const Image<float>& a, const Image<float>& b) {
    if (!(a.Bounds() == b.Bounds()) || a.layout.totalChannels != b.layout.totalChannels) {
        return false;
    }
    const PixelRect& r = a.Bounds();
    for (int y = r.top; y < r.bottom; ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), sizeof(float) * r.Width() * a.pixelStride) != 0) {
            return false;
        }
    }
    return true;
}

class RecordingSink : public ProgressUpdateSink {
public:
    std::vector<double> values;
    void Update(double x) override { values.push_back(x); }
};

// Says "abort" from its n-th question on (0: at once).
class AbortAfter : public AbortTester {
public:
    explicit AbortAfter(int n) : left_(n) {}
    bool IsAborted() const override { return left_-- <= 0; }

private:
    mutable int left_;
};

}  // namespace filmtest
