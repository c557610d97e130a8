#pragma once
// Gaussian blur of an image in place, with standard deviation sigma in pixels, for 8-bit images
// (drop shadows) and float working images (the film effects).
//
// - sigma < 0.01: nothing changes.
// - 0.01 <= sigma < 0.5: a direct 5 x 5 convolution (GaussianBlurSmallKernel) of the image's
//   original values, column by column: the tester is asked at the top of every column and
//   progress reported after it; a stop ends the blur with result 1, leaving the columns before
//   it blurred and the others untouched. With an alpha channel, fully transparent pixels keep
//   their values and every pixel keeps its alpha.
// - sigma >= 0.5: the recursive filter of Young and van Vliet (third order, forward and backward,
//   along rows then columns, one channel after the other) whose cost per sample does not depend
//   on sigma; images narrower or lower than 4 pixels are left unchanged. Progress is reported and
//   the tester asked before every line; a stop throws RenderAbortException, leaving the lines
//   before it filtered.
//
// Both paths compute in double precision and work through the image in blocks of lines or
// columns, several side by side in vectors; each lane does exactly the arithmetic of its line or
// pixel computed on its own, so the results do not depend on the block or vector width.
//
// The edge flag says how the image continues past its bounds: false with zeros, true with its own
// edge pixels (mirrored for the small kernel, repeated for the recursive filter). 8-bit results
// of the recursive filter are rounded half up and clamped after each pass; the small kernel
// truncates; float results are stored as computed.
//
// Allocation failures throw std::bad_alloc. No state is kept between calls: calls on different
// images may run on different threads at once; the tester and the sink are called on the calling
// thread. `tester` may be null (never stops); `sink` may be null.

#include <cstdint>

#include "imaging/core/AbortTester.h"
#include "imaging/core/Image.h"
#include "imaging/core/Progress.h"
#include "imaging/core/VLResult.h"

template <typename T>
void GaussianBlur(VLResult& result, Image<T>& image, double sigma, const AbortTester* tester,
                  bool edge, ProgressUpdateSink* sink, double progressFrom, double progressTo);

// The 5 x 5 weights exp(-(dx^2 + dy^2) * k), normalised to sum 1; k = 1 / (2 sigma^2).
struct GaussianSmallKernelParams {
    static constexpr int kRadius = 2;
    static constexpr int kSize = 5;
    double k = 0.0;
    double weights[kSize * kSize] = {};

    explicit GaussianSmallKernelParams(double k_);
};

template <typename T>
void GaussianBlurSmallKernel(const GaussianSmallKernelParams& params, VLResult& result,
                             Image<T>& image, const AbortTester* tester, bool edge,
                             ProgressUpdateSink* sink, double progressFrom, double progressTo);

// The recursive filter's coefficients for sigma.
struct YoungVanVlietCoefficients {
    double q = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double b3 = 0.0;
    double B = 0.0;

    explicit YoungVanVlietCoefficients(double sigma);
};

// Samples each line is extended by on both sides: max(10, round(6 sigma)) with the edge flag,
// max(3, round(3 sigma)) without.
int32_t GaussianBorderWidth(double sigma, bool edge);

// Where the small kernel reads pixel x of an axis whose inside is [low, high) when x lies
// outside: mirrored about the edges (low - 1 reads low, high reads high - 2).
int32_t MirrorInto(int32_t x, int32_t low, int32_t high);

// The recursive filter runs on the widest vectors the processor offers (AVX2 where present) or on
// the SSE2 baseline; both give identical results. Tests pin the baseline to cover it.
void PinGaussianBlurBaseline(bool pinned);

extern template void GaussianBlur<unsigned char>(VLResult&, Image<unsigned char>&, double,
                                                 const AbortTester*, bool, ProgressUpdateSink*,
                                                 double, double);
extern template void GaussianBlur<float>(VLResult&, Image<float>&, double, const AbortTester*, bool,
                                         ProgressUpdateSink*, double, double);
extern template void GaussianBlurSmallKernel<unsigned char>(const GaussianSmallKernelParams&,
                                                            VLResult&, Image<unsigned char>&,
                                                            const AbortTester*, bool,
                                                            ProgressUpdateSink*, double, double);
extern template void GaussianBlurSmallKernel<float>(const GaussianSmallKernelParams&, VLResult&,
                                                    Image<float>&, const AbortTester*, bool,
                                                    ProgressUpdateSink*, double, double);
