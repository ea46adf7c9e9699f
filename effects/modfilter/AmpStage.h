#pragma once
// Amplitude modulation with a pan law. Each channel's level is
// a = 1 - v·depth for its LFO value v; with S = aL + aR and the share
// s = a/S, the gain is q(s)·S, q(s) = c2·s² + c1·s + c0 the pan law's
// quadratic: 0.5/d at s = 0, 0.5 at the centre, 0 at s = 1 (d the law as a
// gain). Equal levels (mono LFO) give s = 0.5 and gain = a exactly, plain
// amplitude modulation; unequal levels (stereo LFO) pan, the quieter channel
// receiving the larger share of the total S.
//
// Limits: depth is kept below 1, so S stays positive while v lies in [0, 1];
// a value above 1/depth (a ramp seeded from a negative position) can make S
// zero, where the gain falls back to a, the value the stage reduces to.

#include "effects/modfilter/Lanes.h"
#include "kiv/dsp/FastMath.h"

namespace ModFilter {

struct AmpStage {
    // Pan law in dB (-9 to -3).
    void setPanLaw(float db)
    {
        const double d = static_cast<double>(kiv::dbToGain(db));
        const double inv = 1.0 / d;
        const double a = (2.0 - 4.0 * d) * 0.5 * inv;
        const double b = (4.0 * d - 3.0) * 0.5 * inv;
        const double c = 0.5 * inv;
        c2 = {a, a};
        c1 = {b, b};
        c0 = {c, c};
    }

    void setDepth(double fraction)
    {
        const double d = fraction * 0.9999;
        depth = {d, d};
    }

    Pair gain(Pair v) const { return toPair(gain(toVec(v), toVec(depth), toVec(c2), toVec(c1), toVec(c0))); }

    // The same on vectors, with the members loaded once for a block.
    static Vec gain(Vec v, Vec depth, Vec c2, Vec c1, Vec c0)
    {
        const Vec a = 1.0 - v * depth;
        const Vec S = a + swapped(a); // aL + aR in both lanes
        const Vec s = a / S;
        const Vec g = ((c2 * s + c1) * s + c0) * S;
        return select(S == 0.0, a, g);
    }

    Pair c2 = {};
    Pair c1 = {};
    Pair c0 = {};
    Pair depth = {};
};

} // namespace ModFilter
