/*
 * Turns millisecond settings into whole-sample read delays made non-negative by a shared latency.
 */
#include "effects/stereokit/Delays.h"

#include <algorithm>

namespace Stereokit {

std::int32_t delaySamples(float ms, std::uint32_t rate)
{
    return static_cast<std::int32_t>((static_cast<double>(ms) * 0.001) * static_cast<double>(rate));
}

Delays delaysFor(float leftMs, float rightMs, bool link, std::uint32_t rate)
{
    const std::int32_t dL = delaySamples(leftMs, rate);
    const std::int32_t dR = link ? dL : delaySamples(rightMs, rate);
    // At 48000 Hz, -5 and 0 ms give -240 and 0, so latency 240 and delays 0 and 240.
    const std::int32_t lat = (dL < 0 || dR < 0) ? -std::min(dL, dR) : 0;
    return {dL + lat, dR + lat, lat};
}

} // namespace Stereokit
