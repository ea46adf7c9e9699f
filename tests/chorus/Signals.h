#pragma once
// Test signals of the chorus tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/Stereo.h"

namespace ChorusTest {

using kivtest::Stereo;

inline Stereo silence(std::size_t frames) { return Stereo(frames); }

inline Stereo impulse(std::size_t frames)
{
    Stereo s = silence(frames);
    s.left[0] = s.right[0] = 1.0;
    return s;
}

// Uncorrelated white noise in [-amplitude, amplitude) on both channels.
inline Stereo noise(std::size_t frames, double amplitude = 1.0, std::uint32_t seed = 1)
{
    Stereo s = silence(frames);
    std::uint64_t x = 0x9e3779b97f4a7c15ull * seed + 1;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = amplitude * next();
        s.right[i] = amplitude * next();
    }
    return s;
}

// Stored value of a log parameter for a shown value, as the host stores it.
inline float logStored(float shown) { return std::log2(shown); }

} // namespace ChorusTest
