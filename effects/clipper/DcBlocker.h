#pragma once
// One-pole DC blocker: the state follows the input with state += (y - state) c
// and the output is y - state (the state already updated). With c = 20 / rate
// the corner lies near 20 / 2π, about 3.2 Hz, at every rate. The recursion
// state := (1 - c) state + c y is stable only for c <= 2, so below 20 Hz the
// coefficient stays at 1 (the state equals the input and the output is 0).

#include <cmath>
#include <cstdint>

#include "kiv/dsp/Pair.h"

namespace Clipper {

struct DcBlocker {
    using Pair = kiv::Pair<double>;

    static double coefficientFor(std::int32_t rate) { return rate > 20 ? 20.0 / rate : 1.0; }

    Pair process(Pair y)
    {
        state = (y - state) * coef + state;
        return y - state;
    }

    // Frames for a step of the output to decay by 90 dB, plus the two frames
    // the shaper history needs to reach a silent input.
    static std::uint32_t tailFrames(double c)
    {
        const double perFrame = -std::log1p(-c); // -ln(1 - c), infinite at c = 1
        return static_cast<std::uint32_t>(std::ceil(10.361632918473205 / perFrame)) + 2u;
    }

    // The same after full-scale noise through a symmetric shaper, whose output
    // (within ±1, times `outputGain`) carries no DC: the state then holds only
    // the noise below the corner, an RMS of sqrt(c / (2 - c)) of white noise,
    // and its crests (three times that) decay. At most tailFrames(c).
    static std::uint32_t noiseTailFrames(double c, double outputGain)
    {
        constexpr double floorLevel = 3.1622776601683795e-5; // -90 dBFS
        const double level = 3.0 * outputGain * std::sqrt(c / (2.0 - c));
        if (!(level > floorLevel))
            return 2u;
        const double perFrame = -std::log1p(-c);
        const double frames = std::ceil(std::log(level / floorLevel) / perFrame) + 2.0;
        const double most = static_cast<double>(tailFrames(c));
        return static_cast<std::uint32_t>(frames < most ? frames : most);
    }

    Pair state;
    Pair coef = Pair::both(20.0 / 88200);
};

} // namespace Clipper
