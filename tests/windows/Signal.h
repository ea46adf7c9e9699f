#pragma once
// The test input every run feeds a plug-in, made from integer arithmetic only
// so that it is the same bit for bit on every platform: a 187.5 Hz sawtooth
// (at 48 kHz) on the left, white noise from a linear congruential generator on
// the right, both at half scale.

#include <cmath>
#include <cstdint>
#include <vector>

namespace plugincheck {

class Signal {
public:
    // The next frame's left and right samples.
    void next(double& left, double& right)
    {
        left = (static_cast<double>(phase) - 128.0) / 256.0;
        phase = (phase + 1) & 255;
        seed = seed * 1664525u + 1013904223u;
        right = (static_cast<double>(seed >> 8) / 16777216.0 - 0.5);
    }

private:
    std::uint32_t phase = 0;
    std::uint32_t seed = 1;
};

// Root mean square of each output channel over a run; also tells whether any
// sample was not a finite number.
class Levels {
public:
    explicit Levels(std::size_t channels) : sums(channels, 0.0) {}

    void add(std::size_t channel, double sample)
    {
        if (!std::isfinite(sample))
            finite = false;
        else
            sums[channel] += sample * sample;
        if (channel == 0)
            ++frames;
    }

    double rms(std::size_t channel) const { return frames == 0 ? 0.0 : std::sqrt(sums[channel] / frames); }
    std::size_t channels() const { return sums.size(); }
    bool allFinite() const { return finite; }

private:
    std::vector<double> sums;
    std::size_t frames = 0;
    bool finite = true;
};

} // namespace plugincheck
