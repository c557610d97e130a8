#pragma once
// Vectors of eight floats for the film kernels' inner loops (GCC vector extensions), and the
// choice between the AVX2 build of a loop and the baseline x86-64 build.
//
// A kernel writes its loop body once as an always-inline template over these vectors and
// instantiates it in two small functions, one with __attribute__((target("avx2"))); FilmUsesAvx2
// picks one. Vector arithmetic is IEEE single precision element by element, exactly like the
// scalar code (no fused multiply-add is enabled), so both builds and the scalar tails agree bit
// for bit.
//
// Only .cpp files of the film kernels include this header. The helpers pass vectors by value
// but are always inlined, so no vector ever crosses a real call; the compiler's note about the
// ABI of such calls (-Wpsabi) is therefore silenced for the including file.

#pragma GCC diagnostic ignored "-Wpsabi"

#include <cstdint>

namespace filmsimd {

using v8f = float __attribute__((vector_size(32)));
using v8i = std::int32_t __attribute__((vector_size(32)));
using v4f = float __attribute__((vector_size(16)));
using v4d = double __attribute__((vector_size(32)));
using v4l = std::int64_t __attribute__((vector_size(32)));
// The same vector at any float's address.
using v8fu = float __attribute__((vector_size(32), aligned(4), may_alias));

constexpr int kWidth = 8;

__attribute__((always_inline)) inline v8f Load(const float* p) {
    return *reinterpret_cast<const v8fu*>(p);
}

__attribute__((always_inline)) inline void Store(float* p, const v8f& v) {
    *reinterpret_cast<v8fu*>(p) = v;
}

__attribute__((always_inline)) inline v8f Splat(float v) {
    return v8f{v, v, v, v, v, v, v, v};
}

// Lanes where mask is set take a, the others b.
__attribute__((always_inline)) inline v8f Select(const v8i& mask, const v8f& a, const v8f& b) {
    return mask ? a : b;
}

// float(double(x) * factor) lane by lane: a product formed in double and rounded to single.
__attribute__((always_inline)) inline v8f TimesInDouble(const v8f& x, double factor) {
    const v4f lo = {x[0], x[1], x[2], x[3]};
    const v4f hi = {x[4], x[5], x[6], x[7]};
    const v4f a = __builtin_convertvector(__builtin_convertvector(lo, v4d) * factor, v4f);
    const v4f b = __builtin_convertvector(__builtin_convertvector(hi, v4d) * factor, v4f);
    return v8f{a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
}

// The two halves of a vector of eight floats as doubles, and back.
__attribute__((always_inline)) inline v4d LowHalf(const v8f& x) {
    return __builtin_convertvector(v4f{x[0], x[1], x[2], x[3]}, v4d);
}
__attribute__((always_inline)) inline v4d HighHalf(const v8f& x) {
    return __builtin_convertvector(v4f{x[4], x[5], x[6], x[7]}, v4d);
}
__attribute__((always_inline)) inline v8f Join(const v4d& lo, const v4d& hi) {
    const v4f a = __builtin_convertvector(lo, v4f);
    const v4f b = __builtin_convertvector(hi, v4f);
    return v8f{a[0], a[1], a[2], a[3], b[0], b[1], b[2], b[3]};
}

// True when the processor runs the AVX2 builds (tests may force the baseline).
bool UsesAvx2();

// Tests and benchmarks: run the baseline builds even where AVX2 is available.
void UseBaselineForTesting(bool baseline);

}  // namespace filmsimd
