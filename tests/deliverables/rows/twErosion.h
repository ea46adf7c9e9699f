#pragma once
#include <cmath>

#include "effects/erosion/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Erosion::Plugin>()
{
    using namespace kiv;
    static const Deliverable row{
        .name = "twErosion",
        .clapId = "twErosion",
        .number = 0xb493fa0d,
        .parameters = {
            // id name         unit  kind        automatable min               max                 initial
            {0, "Mode",      "",   List,       true,       0.0f,             1.0f,               0.0f,
             {"Normal", "Ring Mod"}},
            {1, "Source",    "",   List,       true,       0.0f,             2.0f,               0.0f,
             {"Noise", "Wide Noise", "Sine"}},
            {2, "Frequency", "Hz", Continuous, true,       std::log2(40.0f), std::log2(16000.0f), std::log2(800.0f)},
            {3, "Q",         "%",  Continuous, true,       0.0f,             100.0f,             0.0f},
            {4, "Depth",     "%",  Continuous, true,       0.0f,             100.0f,             50.0f},
        },
        .shown = {{0, 1.0f, "Ring Mod"}, {1, 1.0f, "Wide Noise"}, {2, std::log2(800.0f), "800.0"},
                  {2, std::log2(16000.0f), "16000.0"}, {3, 12.34f, "12.3"}, {4, 100.0f, "100.0"}},
        .parsed = {{2, "2000 Hz", std::log2(2000.0f)}, {4, "25 %", 25.0f}, {1, "Sine", 2.0f}},
        // The sine's phasor is renormalised once per block, but no setting
        // the suites play uses it: the noise output is the same bit for bit.
    };
    return row;
}

} // namespace kivtest
