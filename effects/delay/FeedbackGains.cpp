/*
 * Turns the feedback settings into the two lane gains: equal or delay-weighted gains per lane,
 * then routed by ping-pong mode, then capped against the filters' peak.
 */
#include "effects/delay/FeedbackGains.h"

#include <cmath>

namespace Delay {

namespace {

using Pair = kiv::Pair<double>;

Pair routed(long mode, double gL, double gR)
{
    switch (mode) {
    case 1: return {1.0, gL * gR};
    case 2: return {gL * gR, 1.0};
    default: return {gL, gR};
    }
}

// Caps the loop gain at unity, leaving gains at or below it unchanged.
Pair capped(long mode, Pair g, double peak)
{
    const double once = 1.0 / peak;
    const double roundTrip = once * once;
    switch (mode) {
    case 0:
        return {std::fmin(g.left, once), std::fmin(g.right, once)};
    case 1:
        return {g.left, std::fmin(g.right, roundTrip)};
    case 2:
        return {std::fmin(g.left, roundTrip), g.right};
    default: {
        const double product = g.left * g.right;
        if (!(product > roundTrip))
            return g;
        // The new product is product × scale² = once², exactly the cap: with once 0.8 and gains
        // 0.9, 0.9, scale is 0.889 and both lanes become 0.8.
        const double scale = once / std::sqrt(product);
        return {g.left * scale, g.right * scale};
    }
    }
}

} // namespace

Pair feedbackGains(const FeedbackSettings& s, double delayL, double delayR)
{
    Pair g;
    if (s.linked || !(s.amount > 0.0) || !(delayL >= 1.0 && delayR >= 1.0)) {
        const double h = s.compensation * s.amount;
        g = routed(s.mode, h, h);
    } else {
        // With delayL 400, delayR 100 and amount 0.5, the ratio is 2, so gL = 0.25 c and gR =
        // 0.707 c; over sqrt(400 × 100) = 200 samples both lanes fall to 0.5 c.
        const double ratio = std::sqrt(delayL / delayR);
        const double gL = std::exp2(ratio * s.amountLog2) * s.compensation;
        const double gR = std::exp2(s.amountLog2 / ratio) * s.compensation;
        g = routed(s.mode, gL, gR);
    }
    return capped(s.mode, g, s.loopPeak);
}

} // namespace Delay
