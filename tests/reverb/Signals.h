#pragma once
// Test material for the reverb's tests.

#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/Stereo.h"

namespace ReverbTest {

using Stereo = kivtest::StereoOf<float>;

inline Stereo silence(std::size_t frames) { return Stereo(frames); }

// Deterministic white noise in [-0.5, 0.5), different per seed.
inline std::vector<float> noise(std::size_t frames, std::uint32_t seed = 1)
{
    std::vector<float> out(frames);
    std::uint32_t x = seed;
    for (float& s : out) {
        x = x * 1664525u + 1013904223u;
        s = static_cast<float>(x >> 8) / 16777216.0f - 0.5f;
    }
    return out;
}

// Decibels of a power ratio.
inline double decibels(double power) { return 10.0 * std::log10(power); }

// Mean power of samples [from, to).
inline double meanPower(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return sum / static_cast<double>(to - from);
}

// Reverberation time from an impulse response by Schroeder's backward
// integration: the time the energy decay curve takes from -5 to -35 dB, times 2.
inline double t30Seconds(const std::vector<float>& response, double rate)
{
    std::vector<double> energy(response.size() + 1, 0.0);
    for (std::size_t i = response.size(); i-- > 0;)
        energy[i] = energy[i + 1] + static_cast<double>(response[i]) * response[i];
    const double total = energy[0];
    std::size_t at5 = 0, at35 = 0;
    for (std::size_t i = 0; i < response.size(); ++i) {
        const double db = decibels(energy[i] / total);
        if (at5 == 0 && db <= -5.0)
            at5 = i;
        if (db <= -35.0) {
            at35 = i;
            break;
        }
    }
    return 2.0 * static_cast<double>(at35 - at5) / rate;
}

} // namespace ReverbTest
