/*
 * Hashes a channel index and a frame number into one repeatable noise sample, so each channel gets
 * its own sequence.
 */
#include "tests/realtime/Noise.h"

#include <cstdint>

namespace realtime {

float noise(int channel, std::uint32_t frame)
{
    std::uint32_t x = frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u + 977u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    // The shift keeps the top 24 bits, and dividing by 2^24 maps them to [0, 1). Subtracting 0.5
    // then gives [-0.5, 0.5).
    return static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
}

} // namespace realtime
