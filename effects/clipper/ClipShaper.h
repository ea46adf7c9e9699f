#pragma once
// Soft clipper with an adjustable knee, anti-aliased by its antiderivative.
//
// For an input x with the knee width k of its polarity (one width for x >= 0,
// including -0, one for x < 0), m = 1 - k ends the linear region; with
// a = |x|, d = a - m and s = sqrt((d/k)² + 1):
//
//   f(x) = x                          for a <= m
//        = ±(m + d/s), sign of x      for a > m    (|f| < 1, bends over k)
//   F(x) = x²/2                       for a <= m
//        = k² s + (a m + (-m²/2 - k²)) for a > m   (F' = f, continuous at m)
//
// Each output is the mean of f over the straight segment from the previous
// input to the new one, (F(x) - F(x₋₁)) / (x - x₋₁); for steps below 1e-4
// that quotient loses its digits and f(x) itself is used, per lane.

#include <array>
#include <cmath>

#include <emmintrin.h>

#include "effects/clipper/Lanes.h"
#include "kiv/dsp/Pair.h"

namespace Clipper {

class ClipShaper {
public:
    using Pair = kiv::Pair<double>;

    // Knee widths for inputs >= 0 and < 0, each in (0, 1).
    void setKneeWidths(double positive, double negative)
    {
        kneeWidth = {positive, negative};
        positiveKnee = Knee::of(positive);
        negativeKnee = Knee::of(negative);
    }

    double value(double x) const
    {
        const Knee& knee = kneeFor(x);
        const double a = std::fabs(x);
        if (a <= knee.m)
            return x;
        const double d = a - knee.m;
        const double q = d / knee.k;
        const double s = std::sqrt(q * q + 1.0);
        return std::copysign(knee.m + d / s, x);
    }

    double integral(double x) const
    {
        const Knee& knee = kneeFor(x);
        const double a = std::fabs(x);
        if (a <= knee.m)
            return (x * 0.5) * x;
        const double q = (a - knee.m) / knee.k;
        const double s = std::sqrt(q * q + 1.0);
        return knee.k2 * s + (a * knee.m + knee.offset);
    }

    // One anti-aliased step on both lanes. The bend (a division and a square
    // root) is worked out only when a lane is beyond the linear region.
    Pair step(Pair input)
    {
        using namespace lanes;
        const __m128d x = load(input);
        const __m128d positive = _mm_cmple_pd(_mm_setzero_pd(), x); // NaN takes the negative knee
        const __m128d m = select(positive, both(positiveKnee.m), both(negativeKnee.m));
        const __m128d a = abs(x);
        const __m128d linear = _mm_cmple_pd(a, m);
        const bool bothLinear = _mm_movemask_pd(linear) == 3;

        __m128d integralX = _mm_mul_pd(_mm_mul_pd(x, both(0.5)), x);
        __m128d d = _mm_setzero_pd(), s = both(1.0);
        if (!bothLinear) {
            const __m128d k = select(positive, both(positiveKnee.k), both(negativeKnee.k));
            const __m128d k2 = select(positive, both(positiveKnee.k2), both(negativeKnee.k2));
            const __m128d offset = select(positive, both(positiveKnee.offset), both(negativeKnee.offset));
            d = _mm_sub_pd(a, m);
            const __m128d q = _mm_div_pd(d, k);
            s = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(q, q), both(1.0)));
            const __m128d bent = _mm_add_pd(_mm_mul_pd(k2, s), _mm_add_pd(_mm_mul_pd(a, m), offset));
            integralX = select(linear, integralX, bent);
        }

        const __m128d delta = _mm_sub_pd(x, load(lastInput));
        __m128d y = _mm_div_pd(_mm_sub_pd(integralX, load(lastIntegral)), delta);
        const __m128d small = _mm_cmplt_pd(abs(delta), both(fallbackStep));
        if (_mm_movemask_pd(small) != 0) {
            const __m128d curve = bothLinear ? x : select(linear, x, copySign(_mm_add_pd(m, _mm_div_pd(d, s)), x));
            y = select(small, curve, y);
        }
        lastInput = input;
        lastIntegral = store(integralX);
        return store(y);
    }

    // Histories as after a constant input `bias`.
    void rest(double bias)
    {
        lastInput = Pair::both(bias);
        lastIntegral = Pair::both(integral(bias));
    }
    // Histories as after a silent input, whatever the bias.
    void restart()
    {
        lastInput = Pair{};
        lastIntegral = Pair{};
    }

    static constexpr double fallbackStep = 0.0001;

    Pair lastInput;
    Pair lastIntegral;
    // Entry 0 for inputs >= 0, entry 1 for inputs < 0; both lanes use them.
    std::array<double, 2> kneeWidth{0.5, 0.5};

private:
    // What the formulas need of one knee width, worked out once.
    struct Knee {
        double k, m, k2, offset; // offset = (-0.5 m) m - k²

        static Knee of(double k)
        {
            const double m = 1.0 - k;
            const double k2 = k * k;
            return {k, m, k2, (-0.5 * m) * m - k2};
        }
    };

    const Knee& kneeFor(double x) const { return 0.0 <= x ? positiveKnee : negativeKnee; }

    Knee positiveKnee = Knee::of(0.5);
    Knee negativeKnee = Knee::of(0.5);
};

} // namespace Clipper
