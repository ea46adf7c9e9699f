#pragma once
// The slope filter's sections, each on both channels as one pair of doubles.
//
//   FirstOrder: y = b0 x + s;  s = b1 x - a1 y
//               H(z) = (b0 + b1 z⁻¹) / (1 + a1 z⁻¹)
//   Biquad (transposed direct form II):
//               y = b0 x + s1;  s1 = (b1 x - a1 y) + s2;  s2 = b2 x - a2 y
//               H(z) = (b0 + b1 z⁻¹ + b2 z⁻²) / (1 + a1 z⁻¹ + a2 z⁻²)

#include "kiv/dsp/Pair.h"

namespace Staticut {

using Pair = kiv::Pair<double>;

struct FirstOrder {
    Pair process(Pair x)
    {
        const Pair y = b0 * x + s;
        s = b1 * x - a1 * y;
        return y;
    }
    void clear() { s = Pair{}; }

    double a1 = 0.0, b0 = 1.0, b1 = 0.0;
    Pair s;
};

struct Biquad {
    Pair process(Pair x)
    {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
    void clear() { s1 = s2 = Pair{}; }

    // Takes the state over to new coefficients (already in place) as an
    // analogue filter's integrators would: the ringing that the state alone
    // plays, r1 = s1, r2 = s2 - a1 s1, ..., keeps its next value r1 (times
    // `level`) and its step r2 - r1 in units of the cutoff, so that a jump of
    // the cutoff does not crack. `previousA1` is a1 before the change,
    // `cutoffRatio` the new cutoff over the old.
    void carryState(double previousA1, double cutoffRatio, double level)
    {
        const Pair step = (s2 - previousA1 * s1) - s1;
        s1 = s1 * level;
        s2 = (s1 + step * cutoffRatio) + a1 * s1;
    }

    double a1 = 0.0, a2 = 0.0, b0 = 1.0, b1 = 0.0, b2 = 0.0;
    Pair s1, s2;
};

} // namespace Staticut
