/*
 * Bandcleave's row lists the Filter Order list (entries "2" and "4") first, then two split
 * frequencies stored as log2 of hertz and shown in hertz with one decimal. For example, a stored
 * log2(300) ≈ 8.23 shows "300.0". Parsing "1000 Hz" stores log2(1000).
 */
#pragma once
#include <cmath>

#include "effects/bandcleave/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Bandcleave::Plugin>()
{
    using namespace kiv;
    // A function-local static, built once, so the returned reference stays valid for every suite.
    static const Deliverable row{
        .name = "twBandcleave",
        .clapId = "twBandcleave",
        .number = 0xb493fa09,
        .parameters = {
            // id name            unit  kind        automatable min              max                 initial
            {2, "Filter Order", "",   List,       true,       0.0f,            1.0f,               0.0f, {"2", "4"}},
            {0, "Split Freq 1", "Hz", Continuous, true,       std::log2(20.0f), std::log2(22000.0f), std::log2(300.0f)},
            {1, "Split Freq 2", "Hz", Continuous, true,       std::log2(20.0f), std::log2(22000.0f), std::log2(22000.0f)},
        },
        .shown = {{0, std::log2(300.0f), "300.0"}, {1, std::log2(22000.0f), "22000.0"}, {0, std::log2(20.0f), "20.0"}},
        .parsed = {{1, "1000 Hz", std::log2(1000.0f)}, {2, "1", 1.0f}},
    };
    return row;
}

} // namespace kivtest
