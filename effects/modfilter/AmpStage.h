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

#include "effects/modfilter/Pair.h"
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

    Pair gain(Pair v) const
    {
        const Pair a = {1.0 - v[0] * depth[0], 1.0 - v[1] * depth[1]};
        const double S = a[0] + a[1];
        if (S == 0.0)
            return a;
        Pair g;
        for (int j = 0; j < 2; ++j) {
            const double s = a[j] / S;
            g[j] = ((c2[j] * s + c1[j]) * s + c0[j]) * S;
        }
        return g;
    }

    Pair c2 = {};
    Pair c1 = {};
    Pair c0 = {};
    Pair depth = {};
};

} // namespace ModFilter
