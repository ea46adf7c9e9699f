#pragma once
// Cosine without a library call, for the fold shaper's per-sample use.
//
//   t = |x / π| + 1/2,  n = trunc(t),  e = t - (n + 1/2) in [-1/2, 1/2]
//   cos x ≈ (((c6 e² + c4) e² + c2) e² + 1) × (-1)^n
//
// The even polynomial approximates cos(π e) on the reduced argument; the
// largest error over |x| <= 20 is about 5.4e-5. The constants are single
// precision numbers used in double arithmetic. The whole-number part is taken
// with the processor's truncating conversion, whose result for |x| beyond
// about 6.7e9 (or NaN) is INT32_MIN: the value is then meaningless but the
// conversion is defined.

#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "kiv/dsp/Pair.h"

namespace Clipper {

namespace cosine {
inline constexpr double invPi = 0.31830987f;
inline constexpr double c6 = -1.2223177f;
inline constexpr double c4 = 4.0447884f;
inline constexpr double c2 = 4.934802f;
// π/2 in single precision: sin x = cos(x - halfPi).
inline constexpr double halfPi = 1.5707964f;
} // namespace cosine

// Both lanes at once; each lane rounds exactly as the scalar form below.
inline kiv::Pair<double> fastCos(kiv::Pair<double> x)
{
    using namespace cosine;
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d v = _mm_load_pd(&x.left);
    const __m128d t = _mm_add_pd(_mm_andnot_pd(signMask, _mm_mul_pd(v, _mm_set1_pd(invPi))), _mm_set1_pd(0.5));
    const __m128i n = _mm_cvttpd_epi32(t);                       // two int32 in the low half
    const __m128i twice = _mm_cvttpd_epi32(_mm_add_pd(t, t));    // trunc(2t): bit 1 is n's parity
    const __m128d e = _mm_sub_pd(t, _mm_add_pd(_mm_cvtepi32_pd(n), _mm_set1_pd(0.5)));
    const __m128d e2 = _mm_mul_pd(e, e);
    __m128d p = _mm_add_pd(_mm_mul_pd(_mm_set1_pd(c6), e2), _mm_set1_pd(c4));
    p = _mm_sub_pd(_mm_mul_pd(p, e2), _mm_set1_pd(c2));
    p = _mm_add_pd(_mm_mul_pd(p, e2), _mm_set1_pd(1.0));
    // s = 1 - (trunc(2t) AND 2) is ±1; multiplying by -1 only flips the sign
    // bit, so the sign is applied as bit 63 taken from bit 1 of trunc(2t).
    const __m128i parity = _mm_and_si128(_mm_unpacklo_epi32(twice, twice), _mm_set1_epi64x(2));
    const __m128d flip = _mm_castsi128_pd(_mm_slli_epi64(parity, 62));
    kiv::Pair<double> result;
    _mm_store_pd(&result.left, _mm_xor_pd(p, flip));
    return result;
}

inline double fastCos(double x)
{
    using namespace cosine;
    const double t = std::fabs(x * invPi) + 0.5;
    const std::int32_t n = _mm_cvttsd_si32(_mm_set_sd(t));
    const std::int32_t s = 1 - (_mm_cvttsd_si32(_mm_set_sd(t + t)) & 2);
    const double e = t - (static_cast<double>(n) + 0.5);
    const double e2 = e * e;
    return (((c6 * e2 + c4) * e2 - c2) * e2 + 1.0) * static_cast<double>(s);
}

} // namespace Clipper
