#pragma once
// Test signals of the pitch shifter's tests and what they measure on them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/Stereo.h"

namespace PitchTest {

using kivtest::Stereo;

// Uniform noise in (-peak, peak) on both channels (different on each), every
// sample a float.
inline Stereo noise(std::size_t frames, double peak = 0.9, std::uint64_t seed = 0x9e3779b97f4a7c15ull)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double a = static_cast<double>(seed >> 11) * 0x1.0p-53 * 2.0 - 1.0;
        const double b = static_cast<double>((seed >> 3) & 0xffffff) * 0x1.0p-24 * 2.0 - 1.0;
        s.left[i] = static_cast<float>(a * peak);
        s.right[i] = static_cast<float>(b * peak);
    }
    return s;
}

// A sine of `cycles` per frame on the left, its cosine on the right.
inline Stereo sine(std::size_t frames, double cycles, double amplitude = 0.5)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 6.283185307179586 * cycles * static_cast<double>(i);
        s.left[i] = static_cast<float>(amplitude * std::sin(phase));
        s.right[i] = static_cast<float>(amplitude * std::cos(phase));
    }
    return s;
}

// The largest frame-to-frame step on either channel within [from, to).
inline double largestStep(const Stereo& s, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = from + 1; i < to; ++i) {
        largest = std::fmax(largest, std::fabs(s.left[i] - s.left[i - 1]));
        largest = std::fmax(largest, std::fabs(s.right[i] - s.right[i - 1]));
    }
    return largest;
}

} // namespace PitchTest
