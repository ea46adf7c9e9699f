#pragma once
// Amplitude quantiser: q = roundEven(x × 2^bits) / 2^bits, no dither; bypassed
// above 16 bits. Fractional bit counts give steps that are not powers of two.
//
// The rounding is to the nearest integer with ties to even, built from
// operations that are exact whatever the floating-point rounding mode (a host
// may leave it upward or toward zero): truncation, the exact fraction y - i,
// comparisons and the exact +1 correction. For audio, where |y| < 2^31, both
// lanes are rounded at once without a branch that depends on the samples
// (cvttpd2dq truncates both); larger values, infinities and NaN take the
// 64-bit scalar form, which leaves values from 2^52 on (already whole),
// infinities and NaN as they are.

#include <cmath>
#include <cstdint>

#include <emmintrin.h>

#include "kiv/dsp/Pair.h"

namespace Crusher {

using Pair = kiv::Pair<double>;

class Quantiser {
public:
    // Ties to even whatever the rounding mode, one value at a time.
    static double roundEven(double y)
    {
        constexpr double twoPow52 = 4503599627370496.0;
        if (!(std::fabs(y) < twoPow52))
            return y; // already whole (or not a number)
        std::int64_t i = static_cast<std::int64_t>(y); // truncates in every mode
        const double f = y - static_cast<double>(i);   // exact
        const std::int64_t odd = i & 1;
        if (f > 0.5 || (f == 0.5 && odd))
            ++i;
        else if (f < -0.5 || (f == -0.5 && odd))
            --i;
        return std::copysign(static_cast<double>(i), y); // -0.3 rounds to -0
    }

    // The same on both lanes of y, on the magnitude (rounding ties to even
    // is symmetric): |y| = i + f with i its truncation and f in [0, 1) exact;
    // i + 1 when f > 0.5, or f = 0.5 and i is odd; then y's sign.
    static __m128d roundEven(__m128d y)
    {
        const __m128d sign = _mm_set1_pd(-0.0);
        const __m128d magnitude = _mm_andnot_pd(sign, y);
        if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2147483648.0))) != 3) [[unlikely]]
            return roundEvenWide(y); // beyond 32-bit integers, or NaN
        const __m128i whole = _mm_cvttpd_epi32(magnitude); // truncation, both lanes
        const __m128d i = _mm_cvtepi32_pd(whole);          // exact
        const __m128d f = _mm_sub_pd(magnitude, i);        // exact
        // The lowest bit of each lane's integer, widened to a 64-bit mask.
        const __m128i low = _mm_and_si128(_mm_shuffle_epi32(whole, _MM_SHUFFLE(1, 1, 0, 0)), _mm_set1_epi32(1));
        const __m128d odd = _mm_castsi128_pd(_mm_cmpeq_epi32(low, _mm_set1_epi32(1)));
        const __m128d half = _mm_set1_pd(0.5);
        const __m128d up = _mm_or_pd(_mm_cmpgt_pd(f, half), _mm_and_pd(_mm_cmpeq_pd(f, half), odd));
        const __m128d r = _mm_add_pd(i, _mm_and_pd(up, _mm_set1_pd(1.0))); // exact, never -0
        return _mm_or_pd(r, _mm_and_pd(sign, y));                           // y's sign (-0.3 gives -0)
    }

    // scale = 2^bits in double; on for at most 16 bits (off for NaN).
    void setBits(float bits)
    {
        scale = std::exp2(static_cast<double>(bits));
        invScale = 1.0 / scale;
        on = bits <= 16.0f;
    }

    // roundEven(x × scale) × invScale, whether or not the quantiser is on.
    Pair quantise(Pair x) const
    {
        const __m128d q = _mm_mul_pd(roundEven(_mm_mul_pd(_mm_set_pd(x.right, x.left), _mm_set1_pd(scale))),
                                     _mm_set1_pd(invScale));
        return {_mm_cvtsd_f64(q), _mm_cvtsd_f64(_mm_unpackhi_pd(q, q))};
    }

    double process(double x) const { return on ? roundEven(x * scale) * invScale : x; }
    Pair process(Pair x) const { return on ? quantise(x) : x; }

    double scale = 131072.0;
    double invScale = 1.0 / 131072.0;
    bool on = false;

private:
    [[gnu::noinline, gnu::cold]] static __m128d roundEvenWide(__m128d y)
    {
        return _mm_set_pd(roundEven(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y))), roundEven(_mm_cvtsd_f64(y)));
    }
};

} // namespace Crusher
