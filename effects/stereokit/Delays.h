#pragma once
// Per-channel delays from millisecond settings. A negative delay cannot be
// realised, so every channel is delayed by the most negative one extra and
// that amount is reported as latency: the host's delay compensation then
// moves the whole output earlier by it.

#include <cstdint>

namespace Stereokit {

struct Delays {
    std::int32_t left = 0;    // read delay of the left channel, latency included
    std::int32_t right = 0;   // read delay of the right channel, latency included
    std::int32_t latency = 0; // -min(dL, dR) when one is negative, else 0
};

// d = (ms × 0.001) × rate in double, truncated toward zero.
std::int32_t delaySamples(float ms, std::uint32_t rate);

// With `link` the left setting serves both channels. At most rate / 5 frames
// each for settings within ±100 ms.
Delays delaysFor(float leftMs, float rightMs, bool link, std::uint32_t rate);

} // namespace Stereokit
