#pragma once
// Both channels of a frame as one two-lane vector of doubles (lane 0 left,
// lane 1 right), the form the effect's per-frame arithmetic runs in. GCC's
// vector extensions compile each operator to one packed SSE2 instruction on
// every x86-64 target; each lane rounds exactly as the scalar expression
// would (no contraction, no reassociation), so a formula written on Vec gives
// the bits of the same formula written per lane. Members keep the plain
// kiv::Pair<double> (Pair) and are loaded into a Vec for a block.

#include <cstdint>

#include <emmintrin.h>

#include "kiv/dsp/Pair.h"

namespace ModFilter {

using Pair = kiv::Pair<double>;
using Vec = double __attribute__((vector_size(16)));
// Result of a lane-wise comparison: all ones where true.
using Mask = decltype(Vec{} < Vec{});

inline Vec splat(double v) { return Vec{v, v}; }
inline Vec toVec(Pair p) { return Vec{p.left, p.right}; }
inline Pair toPair(Vec v) { return {v[0], v[1]}; }

// m ? a : b per lane.
inline Vec select(Mask m, Vec a, Vec b) { return m ? a : b; }
inline bool anyLane(Mask m) { return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) != 0; }
inline bool bothLanes(Mask m) { return _mm_movemask_pd(reinterpret_cast<__m128d>(m)) == 3; }

// |v|: the sign bit cleared.
inline Vec absolute(Vec v)
{
    return reinterpret_cast<Vec>(reinterpret_cast<Mask>(v) & Mask{0x7fffffffffffffff, 0x7fffffffffffffff});
}

// Lane 0 of a with lane 1 of b.
inline Vec lanes(Vec a, Vec b) { return Vec{a[0], b[1]}; }
// (v1, v0).
inline Vec swapped(Vec v) { return __builtin_shufflevector(v, v, 1, 0); }

// kiv::fastExp2 on both lanes, for x + 256 within [1, 2^31): 2^n built in the
// exponent field from the truncated x + 256, then 2^n (1 + f (0.661 + 0.339 f)).
inline Vec fastExp2(Vec x)
{
    const __m128i i = _mm_cvttpd_epi32(reinterpret_cast<__m128d>(x + 256.0));
    const Vec n = reinterpret_cast<Vec>(_mm_cvtepi32_pd(_mm_sub_epi32(i, _mm_set1_epi32(256))));
    const Vec f = x - n;
    const __m128i e = _mm_unpacklo_epi32(_mm_add_epi32(i, _mm_set1_epi32(767)), _mm_setzero_si128());
    const Vec p = reinterpret_cast<Vec>(_mm_slli_epi64(e, 52));
    return ((f * 0.339 + 0.661) * p) * f + p;
}

} // namespace ModFilter
