#pragma once
// The fixed first-order filters of the wet path, both lanes at once:
//     y = b0 x + z,   z = b1 x - a1 y
// A 120 Hz high-pass by the bilinear transform and an 8 kHz low-pass with the
// matched-z pole and a zero fitted to the analogue gain at a quarter of the
// rate. The cutoff ratios are formed in single precision.

#include <cstdint>

#include "kiv/dsp/Pair.h"

namespace Chorus {

struct WetFilter {
    kiv::Pair<double> process(kiv::Pair<double> x)
    {
        const kiv::Pair<double> y = b0 * x + z;
        z = b1 * x - a1 * y;
        return y;
    }
    void reset() { z = {}; }

    // High-pass at 120 Hz: t = 120 (1 / rate) in float, K = tan(t π_f),
    // a1 = (K - 1) / (K + 1), b0 = 1 / (K + 1), b1 = -b0. Below a rate of
    // about 245 Hz, where 120 Hz nears half the rate and K turns huge or
    // negative (an unstable pole), t is held at 0.49: the filter then
    // removes nearly everything, as a cutoff above the band should.
    void setHighpass120(std::uint32_t rate);

    // Low-pass at 8 kHz: w = (1 / rate) 8000 in float, times 2π_f;
    // l = exp(-w), o = 1 - l, m = sqrt((exp(-2w) + 1) / (π_f² / (4 w w) + 1)),
    // b0 = (sqrt(2 m m - o o) + o) / 2, b1 = o - b0, a1 = -l. Gain 1 at 0 Hz
    // and the analogue one-pole's gain at a quarter of the rate.
    void setLowpass8k(std::uint32_t rate);

    // Frames for the impulse response to fall by 90 dB (from its pole).
    std::uint32_t ringFrames() const;

    double a1 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    kiv::Pair<double> z;
};

} // namespace Chorus
