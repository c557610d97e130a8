#pragma once
// Small fixtures of the film kernel tests: float working images filled with generated content,
// parameter sets from key/value lists, image comparisons, and progress and abort stand-ins.

#include <gtest/gtest.h>

#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "film/FloatTile.h"
#include "imaging/core/AbortTester.h"
#include "imaging/core/Progress.h"
#include "model/ParameterKeys.h"
#include "model/ParameterSet.h"

namespace filmtest {

inline const PixelLayout kRgb(PixelLayout::kModeRGB, 3, false);
inline const PixelLayout kRgba(PixelLayout::kModeRGB, 3, true);
inline const PixelLayout kGray(PixelLayout::kModeGray, 1, false);

inline ParameterSet Params(std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterSet set;
    for (const auto& [key, value] : values) {
        set.insert(key, value);
    }
    return set;
}

// A smooth, colourful and deterministic picture: ramps and a few saturated and gray patches, so
// every hue sector, tone range and the gray axis occur. Alpha, when present, is a ramp too.
inline std::unique_ptr<Image<float>> MakePicture(const PixelLayout& layout, const PixelRect& rect) {
    auto image = CreateFloatBuffer(layout, rect);
    const int start = image->layout.ColorStart();
    for (int y = rect.top; y < rect.bottom; ++y) {
        for (int x = rect.left; x < rect.right; ++x) {
            float* p = image->PixelAt(x, y);
            const float fx = static_cast<float>(x % 97) / 96.0f;
            const float fy = static_cast<float>(y % 89) / 88.0f;
            float rgb[3] = {fx, fy, 1.0f - 0.5f * (fx + fy)};
            if ((x / 7 + y / 5) % 11 == 0) {  // gray patches
                rgb[1] = rgb[2] = rgb[0];
            }
            for (int c = 0; c < image->layout.colorChannels; ++c) {
                p[start + c] = rgb[c % 3];
            }
            if (image->layout.hasAlpha) {
                p[image->layout.AlphaPosition()] = static_cast<float>((x + y) % 64) / 63.0f;
            }
        }
    }
    return image;
}

inline std::unique_ptr<Image<float>> CopyOf(const Image<float>& image) {
    auto copy = CreateFloatBuffer(image.layout, image.Bounds());
    copy->CopyFrom(image);
    return copy;
}

// True when both images have the same bounds and every sample has the same bits.
inline ::testing::AssertionResult BitIdentical(const Image<float>& a, const Image<float>& b) {
    if (!(a.Bounds() == b.Bounds()) || a.layout.totalChannels != b.layout.totalChannels) {
        return ::testing::AssertionFailure() << "bounds or channels differ";
    }
    const PixelRect r = a.Bounds();
    const int n = a.layout.totalChannels;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            const float* pa = a.PixelAt(x, y);
            const float* pb = b.PixelAt(x, y);
            if (std::memcmp(pa, pb, sizeof(float) * static_cast<size_t>(n)) != 0) {
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") differs: " << pa[0] << " vs " << pb[0];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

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
