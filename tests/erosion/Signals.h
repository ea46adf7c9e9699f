#pragma once
// Test signals as two channels of doubles.

#include <cstdint>
#include <vector>

#include "tests/support/Stereo.h"

namespace ErosionTest {

using kivtest::Stereo;

inline Stereo constant(std::size_t frames, double left, double right)
{
    return {std::vector<double>(frames, left), std::vector<double>(frames, right)};
}

// A fixed pseudo-random signal in [-0.5, 0.5), different on each channel;
// every value is exact in single precision.
inline Stereo noiseSignal(std::size_t frames, std::uint32_t seed = 1)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    std::uint32_t v = seed * 2654435761u + 1u;
    for (std::size_t i = 0; i < frames; ++i) {
        v = v * 1664525u + 1013904223u;
        s.left[i] = static_cast<double>(v >> 8) / 16777216.0 - 0.5;
        v = v * 1664525u + 1013904223u;
        s.right[i] = static_cast<double>(v >> 8) / 16777216.0 - 0.5;
    }
    return s;
}

} // namespace ErosionTest
