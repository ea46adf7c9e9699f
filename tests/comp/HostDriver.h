#pragma once
// What the host-level tests ask of a plug-in host, so that one set of tests
// runs the built twComp library through the CLAP and the VST3 test host alike.
// Values are given as stored values; each driver hands them over the way its
// standard does (CLAP as they are, VST3 normalised over the stored range).

#include <cstdint>

namespace CompHost {

enum Id : std::uint32_t {
    ThreshDown = 0,
    ThreshUp = 1,
    Ratio = 2,
    Attack = 3,
    Release = 4,
    Output = 5,
    LimiterAttack = 7,
};

struct StoredRange {
    std::uint32_t id;
    float min;
    float max;
};

// The stored ranges twComp publishes.
inline constexpr StoredRange storedRanges[] = {
    {ThreshDown, -36.0f, 0.0f},          {ThreshUp, -36.0f, -6.0f},   {Ratio, 0.0f, 4.321928f},
    {Attack, 0.0f, 2.7144177f},          {Release, 5.321928f, 9.965784f}, {LimiterAttack, 0.0f, 5.0f},
    {Output, -24.0f, 0.0f},
};

inline double normalise(std::uint32_t id, float stored)
{
    for (const StoredRange& r : storedRanges)
        if (r.id == id)
            return (static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min);
    return 0.0;
}

} // namespace CompHost
