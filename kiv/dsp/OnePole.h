#pragma once
// First-order filters on two channels; per sample y = b0 x + z, z = b1 x - a1 y.

#include <cmath>
#include <cstddef>

namespace kiv {

struct OnePoleState {
    double a1 = 0.0;
    double b0 = 1.0;
    double b1 = 0.0;
    double z[2] = {0.0, 0.0};

    double process(double x, std::size_t channel)
    {
        const double y = b0 * x + z[channel];
        z[channel] = b1 * x - a1 * y;
        return y;
    }
    void reset() { z[0] = z[1] = 0.0; }
};

// High-pass by the bilinear transform: K = tan(π fc/fs), b0 = 1/(K+1),
// b1 = -b0, a1 = (K-1)/(K+1). Stable for fc/fs below 0.5.
struct OnePoleHighpass : OnePoleState {
    void setRatio(double fcOverFs)
    {
        const double k = std::tan(3.1415927410125732 * fcOverFs);
        b0 = 1.0 / (k + 1.0);
        b1 = -b0;
        a1 = (k - 1.0) / (k + 1.0);
    }
};

// Low-pass with the matched-z pole p = exp(-2π fc/fs) and a zero fitted so the
// gain is 1 at DC and equals the analogue one-pole's at fs/4.
struct OnePoleLowpass : OnePoleState {
    void setRatio(double fcOverFs)
    {
        const double w = 6.2831854820251465 * fcOverFs;
        const double p = std::exp(-w);
        a1 = -p;
        const double l = 1.0 - p;
        const double h2 = (std::exp(-2.0 * w) + 1.0) / (9.86960506439209 / (4.0 * w * w) + 1.0);
        b0 = (std::sqrt(2.0 * h2 - l * l) + l) * 0.5;
        b1 = l - b0;
    }
};

} // namespace kiv
