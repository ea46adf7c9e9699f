#pragma once
// Band-pass output of a trapezoidal state-variable filter on two lanes, the
// noise filter of the modulator:
//
//   a1 = 1 / ((k + g) g + 1),  a2 = g a1
//   bp = a2 (e - ic2) + a1 ic1,  lp = g bp + ic2
//   ic1 = 2 bp - ic1,  ic2 = 2 lp - ic2
//
// g = pi f / fs is used without prewarping; k is the damping (2 is the widest
// band, smaller is more resonant; the peak gain is 1/k). Stable for every
// g > 0 and k > 0.
//
// The recursion through ic2 bounds the speed, so 2 lp is formed as
// (2g) bp + 2 ic2: doubling is exact, hence this is the very number 2 lp,
// one dependent addition sooner (outside overflow and the subnormal range,
// which the filtered noise never reaches).

#include "kiv/dsp/Pair.h"

namespace Erosion {

struct BandpassSvf {
    using Pair = kiv::Pair<double>;

    // The coefficients of one (g, k); a block computes them once.
    struct Coefficients {
        double g;
        double a1;
        double a2;
        double twoG;
    };
    static Coefficients coefficients(double g, double k)
    {
        const double a1 = 1.0 / ((k + g) * g + 1.0);
        return {g, a1, g * a1, 2.0 * g};
    }

    Pair process(Pair e, const Coefficients& c)
    {
        const Pair bp = c.a2 * (e - ic2) + c.a1 * ic1;
        const Pair twoLp = c.twoG * bp + (ic2 + ic2);
        ic1 = (bp + bp) - ic1;
        ic2 = twoLp - ic2;
        return bp;
    }

    Pair ic1;
    Pair ic2;
};

} // namespace Erosion
