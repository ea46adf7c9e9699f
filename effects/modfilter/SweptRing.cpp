#include "effects/modfilter/SweptRing.h"

#include <algorithm>
#include <cmath>

#include "effects/modfilter/Lfo.h"
#include "effects/modfilter/MultiFilter.h"
#include "effects/modfilter/Ring.h"
#include "kiv/EffectTraits.h"

namespace ModFilter {

namespace {

constexpr int cut = 64; // steps of the LFO cycle

// The LFO's value at phase x in [0, 1], up to a shift of the whole cycle.
double waveAt(std::int32_t wave, double x)
{
    switch (wave) {
    case Sine: return 0.5 - 0.5 * std::cos(6.283185307179586 * x);
    case Square: return x <= 0.5 ? 1.0 : 0.0;
    case RampUp: return 1.0 - x;
    case RampDown: return x;
    default: return x < 0.5 ? 2.0 * x : 2.0 - 2.0 * x; // Triangle
    }
}

} // namespace

std::uint32_t sweptRingFrames(const Sweep& s)
{
    const auto frames = [&](double value) {
        return ringFrames(s.type, s.q, std::max(s.minCoefficient, std::exp2(s.top - s.depth * value)), s.steps);
    };
    const std::uint32_t slowest = frames(1.0);
    if (slowest == kiv::infiniteTail)
        return slowest;
    // A comb's count ends with a trip that empties its line, no fall.
    const double fall = s.type == CombPlus || s.type == CombMinus ? 1.0 : std::clamp(s.fall, 0.0, 1.0);
    const auto bottom = static_cast<std::uint32_t>(std::ceil(static_cast<double>(slowest) * fall));
    if (!(s.depth > 0.0) || !(s.cyclesPerFrame > 0.0))
        return bottom;
    const double step = 1.0 / (s.cyclesPerFrame * cut);
    if (!(static_cast<double>(bottom) > 2.0 * step))
        return bottom;

    // n at five LFO values; between them log n is interpolated, as the ring
    // grows about as the cutoff falls, exponentially in L.
    constexpr int nodes = 4;
    double logFrames[nodes + 1];
    for (int i = 0; i <= nodes; ++i) {
        const std::uint32_t n = i == nodes ? slowest : frames(static_cast<double>(i) / nodes);
        logFrames[i] = std::log(static_cast<double>(std::max<std::uint32_t>(n, 1)));
    }
    const auto framesAt = [&](double value) {
        const double x = std::clamp(value, 0.0, 1.0) * nodes;
        const int i = std::min(static_cast<int>(x), nodes - 1);
        return std::exp(logFrames[i] + (logFrames[i + 1] - logFrames[i]) * (x - i));
    };

    double worst = 0.0;
    for (const bool right : {false, true}) {
        if (right && !s.stereo)
            break;
        // What one step spends of the fall, at the lowest cutoff it reaches
        // (the largest LFO value: the extremes of every shape lie on the grid,
        // the square's and the ramps' jumps at its ends).
        double spent[cut];
        for (int j = 0; j < cut; ++j) {
            double a = waveAt(s.wave, static_cast<double>(j) / cut);
            double b = waveAt(s.wave, static_cast<double>(j + 1) / cut);
            if (s.wave == RampUp || s.wave == RampDown || s.wave == Square)
                b = std::max(b, waveAt(s.wave, (static_cast<double>(j + 1) - 1e-9) / cut));
            if (right) {
                a = 1.0 - a;
                b = 1.0 - b;
            }
            spent[j] = step / framesAt(std::max(a, b));
        }
        for (int start = 0; start < cut; ++start) {
            double fallen = 0.0;
            double length = 0.0;
            for (int k = 0; fallen < fall && length < static_cast<double>(bottom); ++k) {
                fallen += spent[(start + k) % cut];
                length += step;
            }
            worst = std::max(worst, length);
        }
    }
    // One step more for the part of a step before the first whole one.
    const double result = std::ceil(worst + step);
    return result < static_cast<double>(bottom) ? static_cast<std::uint32_t>(result) : bottom;
}

} // namespace ModFilter
