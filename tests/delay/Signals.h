#pragma once
// Stereo test signals and what the tests measure on them.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/Stereo.h"

namespace delaytest {

using kivtest::Stereo;

inline Stereo silence(std::size_t frames) { return Stereo(frames); }

inline Stereo impulse(std::size_t frames, double left = 1.0, double right = 1.0, std::size_t at = 0)
{
    Stereo s = silence(frames);
    s.left[at] = left;
    s.right[at] = right;
    return s;
}

// Largest magnitude in [from, to).
inline double peak(const std::vector<double>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    double p = 0.0;
    for (std::size_t i = from; i < v.size() && i < to; ++i)
        p = std::fmax(p, std::fabs(v[i]));
    return p;
}

inline double rms(const std::vector<double>& v, std::size_t from = 0)
{
    double sum = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        sum += v[i] * v[i];
    return std::sqrt(sum / static_cast<double>(v.size() - from));
}

// Frames whose magnitude is above `threshold`, in order.
inline std::vector<std::size_t> hits(const std::vector<double>& v, double threshold = 1e-9)
{
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (std::fabs(v[i]) > threshold)
            at.push_back(i);
    return at;
}

} // namespace delaytest
