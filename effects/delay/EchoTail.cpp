#include "effects/delay/EchoTail.h"

#include <algorithm>
#include <cmath>

namespace Delay {

namespace {

constexpr double floorLevel = 3.1622776601683795e-5; // -90 dBFS
constexpr double tapeSlope = 1.05;
constexpr double tapePeak = 1.3096 + 0.0004; // the saturation's peak plus the hiss

// How many of the levels start × gain^j (j = 0, 1, ...) are above the floor,
// for a gain below 1.
double countAbove(double gain, double start)
{
    if (!(start > floorLevel))
        return 0.0;
    if (!(gain > 0.0))
        return 1.0;
    return std::floor(std::log(start / floorLevel) / -std::log(gain)) + 1.0;
}

} // namespace

double impulseSum(const kiv::OnePoleState& s)
{
    const double pole = std::fabs(s.a1);
    if (!(pole < 1.0))
        return HUGE_VAL;
    return std::fabs(s.b0) + std::fabs(s.b1 - s.a1 * s.b0) / (1.0 - pole);
}

kiv::Pair<double> echoPasses(const EchoLoop& loop)
{
    const double perPass = loop.filterPeak * (loop.tape ? tapeSlope : 1.0);
    // The output's peak when the input stops, for a line that feeds back
    // `gain` per cycle and takes in up to `fed` times the input per cycle.
    auto start = [&](double gain, double fed) {
        double line = loop.filterSum * loop.inputPeak * fed / (1.0 - gain);
        if (loop.tape)
            line = std::min(line, loop.filterSum * tapePeak);
        return loop.outputGain * line;
    };
    if (loop.mode == 0) {
        const double gL = std::fabs(loop.gains.left) * perPass;
        const double gR = std::fabs(loop.gains.right) * perPass;
        return {gL < 1.0 ? countAbove(gL, start(gL, 1.0)) : -1.0, gR < 1.0 ? countAbove(gR, start(gR, 1.0)) : -1.0};
    }
    // The lanes cross: passes alternate between them, a round trip takes the
    // product of their gains. Even passes 2r play at most start × trip^r, odd
    // ones start × trip^r × lane, with the larger lane gain first.
    const double trip = std::fabs(loop.gains.left * loop.gains.right) * perPass * perPass;
    if (!(trip < 1.0))
        return {-1.0, -1.0};
    const double lane = std::max(std::fabs(loop.gains.left), std::fabs(loop.gains.right)) * perPass;
    const double first = start(trip, 1.0 + lane);
    const double even = countAbove(trip, first);
    const double odd = countAbove(trip, first * lane);
    const double passes = std::max(even > 0.0 ? 2.0 * even - 1.0 : 0.0, 2.0 * odd);
    return {passes, passes};
}

} // namespace Delay
