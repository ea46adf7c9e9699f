#pragma once
// twComp in the shared CLAP and VST3 test drivers (tests/support), so that
// one set of tests runs the built library through both hosts. Values are
// given as stored values; the VST3 driver normalises them over twComp's
// stored ranges.

#include <cstdint>

#include "tests/support/Bundles.h"
#include "tests/support/ClapDriver.h"
#include "tests/support/HostDriver.h"
#include "tests/support/Vst3Driver.h"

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

// The stored ranges twComp publishes.
inline constexpr kivtest::StoredRange storedRanges[] = {
    {ThreshDown, -36.0f, 0.0f},          {ThreshUp, -36.0f, -6.0f},   {Ratio, 0.0f, 4.321928f},
    {Attack, 0.0f, 2.7144177f},          {Release, 5.321928f, 9.965784f}, {LimiterAttack, 0.0f, 5.0f},
    {Output, -24.0f, 0.0f},
};

inline double normalise(std::uint32_t id, float stored) { return kivtest::normaliseStored(storedRanges, id, stored); }

struct ClapDriver : kivtest::ClapDriver {
    ClapDriver() : kivtest::ClapDriver(kivtest::clapPath("twComp")) {}
};

struct Vst3Driver : kivtest::Vst3Driver<float> {
    Vst3Driver() : kivtest::Vst3Driver<float>(kivtest::vst3Path("twComp"), storedRanges) {}
};

} // namespace CompHost
