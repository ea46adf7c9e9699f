#pragma once
#include <cmath>

#include "effects/reverb/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Reverb::Plugin>()
{
    using namespace kiv;
    // Block splits compare bit for bit here: Mod is 0 at the defaults, and at
    // the heavy setting the wet signal starts after the frames compared
    // (100 ms pre-delay). With Mod above 0, long outputs depend on the block
    // size: the LFOs are renormalised once per block with the processor's
    // reciprocal square root estimate.
    static const Deliverable row{
        .name = "twReverb",
        .number = 0xb493fa08,
        .parameters = {
            // id name        unit  kind        automatable min                max                  initial
            {8, "Pre Delay", "ms", Continuous, true,       0.0f,              100.0f,              0.0f},
            {0, "Size",      "m",  Continuous, true,       std::log2(10.0f),  std::log2(160.0f),   std::log2(40.0f)},
            {1, "Time",      "ms", Continuous, true,       std::log2(100.0f), std::log2(40000.0f), std::log2(2000.0f)},
            {7, "Diffusion", "",   Stepped,    true,       0.0f,              4.0f,                4.0f},
            {2, "Mod",       "%",  Continuous, true,       0.0f,              100.0f,              0.0f},
            {3, "Damp",      "%",  Continuous, true,       0.0f,              100.0f,              0.0f},
            {4, "Low Cut",   "Hz", Continuous, true,       std::log2(20.0f),  std::log2(2000.0f),  std::log2(20.0f)},
            {5, "High Cut",  "Hz", Continuous, true,       std::log2(200.0f), std::log2(20000.0f), std::log2(20000.0f)},
            {6, "Mix",       "%",  Continuous, true,       0.0f,              100.0f,              30.0f},
        },
        .shown = {{8, 12.34f, "12.3"}, {0, std::log2(40.0f), "40.0"}, {1, std::log2(40000.0f), "40000.0"},
                  {7, 2.6f, "3"}, {4, std::log2(150.0f), "150.0"}, {6, 100.0f, "100.0"}},
        .parsed = {{0, "160 m", std::log2(160.0f)}, {1, "500", std::log2(500.0f)}, {7, "2", 2.0f},
                   {8, "33.3 ms", 33.3f}},
    };
    return row;
}

} // namespace kivtest
