#pragma once
// Test tones and what a test hears of them: sines at a frequency given in
// cycles per sample, and the amplitude of one frequency in a stretch of
// output, by correlation with a sine and a cosine over whole cycles.

#include <cmath>
#include <cstddef>
#include <vector>

namespace kivtest {

inline constexpr double twoPi = 6.283185307179586;

inline std::vector<double> sineWave(std::size_t frames, double cyclesPerSample, double amplitude = 1.0)
{
    std::vector<double> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = amplitude * std::sin(twoPi * cyclesPerSample * static_cast<double>(i));
    return s;
}

// Amplitude of the component at `cyclesPerSample` in x[from, from + count);
// exact for a steady sine when count spans whole cycles.
template <class Sample>
double toneAmplitude(const std::vector<Sample>& x, double cyclesPerSample, std::size_t from, std::size_t count)
{
    long double c = 0.0L, s = 0.0L;
    for (std::size_t i = 0; i < count; ++i) {
        const double phase = twoPi * cyclesPerSample * static_cast<double>(i);
        c += static_cast<long double>(x[from + i]) * std::cos(phase);
        s += static_cast<long double>(x[from + i]) * std::sin(phase);
    }
    return static_cast<double>(2.0L * std::sqrt(c * c + s * s) / static_cast<long double>(count));
}

} // namespace kivtest
