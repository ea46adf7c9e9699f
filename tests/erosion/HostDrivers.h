#pragma once
// The built twErosion library in the shared players (tests/support/Player.h)
// with what these tests add: whether the plug-in holds exactly a stored value,
// and VST3 values normalised so that the plug-in stores exactly the value
// given (the model comparisons need the very values the model uses).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "Signals.h"
#include "tests/support/Player.h"

namespace ErosionHost {

using ErosionTest::Stereo;

enum Id : std::uint32_t { Mode = 0, Source = 1, Frequency = 2, Q = 3, Depth = 4 };

// The stored range twErosion publishes for an id.
inline kivtest::StoredRange storedRange(std::uint32_t id)
{
    switch (id) {
    case Mode:
        return {id, 0.0f, 1.0f};
    case Source:
        return {id, 0.0f, 2.0f};
    case Frequency:
        return {id, std::log2(40.0f), std::log2(16000.0f)};
    default:
        return {id, 0.0f, 100.0f};
    }
}

// A normalised value that the plug-in turns back into exactly `stored`
// ((max - min) x float(n) + min in single precision), found among the floats
// next to the plain quotient.
inline double exactNormalised(std::uint32_t id, float stored)
{
    const kivtest::StoredRange r = storedRange(id);
    float n = static_cast<float>((static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min));
    for (int i = 0; i < 8; ++i) {
        for (const float candidate : {n, std::nextafter(n, 0.0f), std::nextafter(n, 1.0f)})
            if (std::clamp((r.max - r.min) * candidate + r.min, r.min, r.max) == stored)
                return candidate;
        n = std::nextafter(n, (r.max - r.min) * n + r.min < stored ? 1.0f : 0.0f);
    }
    throw std::runtime_error("no normalised value gives " + std::to_string(stored));
}

template <class Driver>
class Host : public kivtest::Player<Driver> {
public:
    static constexpr bool clap = std::is_same_v<Driver, kivtest::ClapDriver>;

    explicit Host(double rate = 48000.0) : kivtest::Player<Driver>("twErosion", rate) {}

    // A stored value for the next block, which the plug-in stores exactly.
    void set(std::uint32_t id, float stored)
    {
        this->setHostValue(id, clap ? static_cast<double>(stored) : exactNormalised(id, stored));
    }

    // Whether the plug-in holds exactly this stored value.
    bool holds(std::uint32_t id, float stored) const
    {
        if constexpr (clap) {
            return this->host.paramValue(id) == static_cast<double>(stored);
        } else {
            const kivtest::StoredRange r = storedRange(id);
            return this->plugin->normalized(id) == static_cast<double>((stored - r.min) / (r.max - r.min));
        }
    }
};

using ClapDriver = Host<kivtest::ClapDriver>;
template <class S>
using Vst3Driver = Host<kivtest::Vst3Driver<S>>;

} // namespace ErosionHost
