#pragma once
// Sample-and-hold decimator with a period in half samples, shared by both
// channels. The phase advances by two per frame: a hold instant on a whole
// sample takes the previous frame, one on a half sample the mean of the
// previous and the current frame. An even period (with an even phase) holds on
// whole samples only, an odd one alternates whole and half samples. A period
// of 2 holds every frame: a one-frame delay.

#include <cstdint>

#include "kiv/dsp/Pair.h"

namespace Crusher {

using Pair = kiv::Pair<double>;

class SampleHold {
public:
    // Period in half samples for a hold rate in Hz: r = 2 × rate / frequency,
    // rounded at the geometric mean of its neighbours (n rises to n + 1 when
    // r > sqrt(n (n + 1))), at least 2 (periods below 3 hold every frame).
    static std::int32_t periodFor(double sampleRate, double frequency);

    // Takes a new period and makes the phase even, so an even period keeps its
    // hold instants on whole samples. A phase at or above the period wraps at
    // its next step.
    void setPeriod(std::int32_t halfSamples)
    {
        period = halfSamples < 2 ? 2 : halfSamples;
        phase &= ~std::int32_t{1};
    }

    // phase = (phase + 1) mod period; the division runs only for a phase left
    // beyond a shorter new period.
    void advance()
    {
        if (++phase >= period)
            phase = phase == period ? 0 : phase % period;
    }

    void reset()
    {
        previous = Pair{};
        phase = 0;
    }

    Pair process(Pair q)
    {
        if (phase == 0)
            held = previous;
        advance();
        if (phase == 0)
            held = (previous + q) * 0.5;
        advance();
        previous = q;
        return held;
    }

    Pair held;
    Pair previous;
    // Position within the period, in half samples.
    std::int32_t phase = 0;
    std::int32_t period = 2;
};

} // namespace Crusher
