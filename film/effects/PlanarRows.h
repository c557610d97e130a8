#pragma once
// The row scaffold of the vectorised film kernels: a row's channels are copied apart into planes
// of floats, a vector body works on eight pixels of every plane at a time (the AVX2 build where
// the processor runs it, see FloatVectors.h), a scalar body does the pixels left over, and the
// planes are copied back. Internal to the kernels' .cpp files.
//
// The bodies are lambdas marked always_inline, so each is compiled into both builds of the loop
// as if written there; the vector body keeps the scalar body's arithmetic, lane by lane. The
// vector body captures by value (plane pointers and prepared constants), so nothing it reads can
// alias the planes it writes.

#include <cstddef>
#include <utility>
#include <vector>

#include "film/effects/FloatVectors.h"

namespace filmsimd {

// vector(i) for i = 0, 8, 16, ... while eight pixels remain; returns the pixels done.
template <typename VectorBody>
__attribute__((always_inline)) inline int VectorSteps(int n, const VectorBody& vector) {
    int i = 0;
    for (; i + kWidth <= n; i += kWidth) {
        vector(i);
    }
    return i;
}

// The body comes by value: its captures are then this loop's own, which the compiler keeps in
// registers instead of reloading them after every store to a plane.
template <typename VectorBody>
__attribute__((target("avx2"))) int VectorStepsAvx2(int n, VectorBody vector) {
    return VectorSteps(n, vector);
}

template <typename VectorBody>
int VectorStepsBaseline(int n, VectorBody vector) {
    return VectorSteps(n, vector);
}

// kPlanes planes of one row's width, reused row after row.
template <int kPlanes>
class PlanarRow {
public:
    explicit PlanarRow(int width)
        : width_(width), avx2_(UsesAvx2()), planes_(size_t(width) * kPlanes) {}

    int Width() const { return width_; }
    float* Plane(int plane) { return planes_.data() + size_t(plane) * size_t(width_); }

    // Samples 0 .. kCount - 1 of every pixel (pixels `stride` floats apart) into the planes from
    // kFirst on.
    template <int kFirst, int kCount>
    void Gather(const float* pixels, int stride) {
        static_assert(kFirst >= 0 && kFirst + kCount <= kPlanes);
        GatherChannels<kFirst>(pixels, stride, std::make_integer_sequence<int, kCount>{});
    }

    // The planes from kFirst on back into samples 0 .. kCount - 1 of every pixel.
    template <int kFirst, int kCount>
    void Scatter(float* pixels, int stride) {
        static_assert(kFirst >= 0 && kFirst + kCount <= kPlanes);
        ScatterChannels<kFirst>(pixels, stride, std::make_integer_sequence<int, kCount>{});
    }

    // vector(i) over the row eight pixels at a time, then scalar(x) for every pixel left.
    template <typename VectorBody, typename ScalarBody>
    void Run(const VectorBody& vector, const ScalarBody& scalar) {
        const int done =
            avx2_ ? VectorStepsAvx2(width_, vector) : VectorStepsBaseline(width_, vector);
        for (int x = done; x < width_; ++x) {
            scalar(x);
        }
    }

private:
    // The channel loops are written out by the pack expansion: one copy per channel and pixel.
    template <int kFirst, int... kChannel>
    void GatherChannels(const float* pixels, int stride, std::integer_sequence<int, kChannel...>) {
        float* const planes[] = {Plane(kFirst + kChannel)...};
        const int width = width_;
        for (int x = 0; x < width; ++x) {
            const float* p = pixels + size_t(x) * size_t(stride);
            ((planes[kChannel][x] = p[kChannel]), ...);
        }
    }

    template <int kFirst, int... kChannel>
    void ScatterChannels(float* pixels, int stride, std::integer_sequence<int, kChannel...>) {
        const float* const planes[] = {Plane(kFirst + kChannel)...};
        const int width = width_;
        for (int x = 0; x < width; ++x) {
            float* p = pixels + size_t(x) * size_t(stride);
            ((p[kChannel] = planes[kChannel][x]), ...);
        }
    }

    int width_;
    bool avx2_;
    std::vector<float> planes_;
};

}  // namespace filmsimd
