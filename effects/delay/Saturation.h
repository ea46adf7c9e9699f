#pragma once
// Tape saturation in the feedback path: s (1.05 - 0.1 s^2), a cubic that
// lifts small signals by 1.05, peaks at ±1.3096 for s = ±sqrt(3.5) and folds
// back to 0 at s = ±sqrt(10.5). Beyond that the cubic grows without bound
// (-0.1 s^3) and with its sign flipped, so a loop fed a hot signal (peaks
// above about 3.24) would multiply it on every pass until it overflows.
// Inputs beyond ±sqrt(10.5) are therefore taken as ±sqrt(10.5), where the
// curve is 0: the output stays within ±1.31, is continuous, and is the cubic
// bit for bit everywhere inside. NaN passes unchanged.

#include "kiv/dsp/Pair.h"

namespace Delay {

inline constexpr double saturationLimit = 3.24037034920393; // sqrt(10.5)

inline double saturate(double s)
{
    const double x = s < -saturationLimit ? -saturationLimit : (saturationLimit < s ? saturationLimit : s);
    return x * (1.05 - 0.1 * (x * x));
}

inline kiv::Pair<double> saturate(kiv::Pair<double> s) { return {saturate(s.left), saturate(s.right)}; }

} // namespace Delay
