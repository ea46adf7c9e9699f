/*
 * Describes twPitch as a Deliverable: four parameters with their stored ranges and initial values,
 * and display and parse cases.
 */
#pragma once
#include <cmath>

#include "effects/pitch/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Pitch::Plugin>()
{
    using namespace kiv;
    // Window Size stores log2 ms, so its initial log2(40) shows "40.0" and typing "100" stores
    // log2(100). Detune shows two decimals and keeps a typed "-3.5 st" as -3.5.
    static const Deliverable row{
        .name = "twPitch",
        .clapId = "twPitch",
        .number = 0xb493fa07,
        .parameters = {
            // id name           unit  kind        automatable min             max                initial
            {0, "Detune",      "st", Continuous, true,       -12.0f,         12.0f,             0.0f},
            {1, "Window Size", "ms", Continuous, true,       std::log2(2.0f), std::log2(800.0f), std::log2(40.0f)},
            {2, "Overlap",     "%",  Continuous, true,       0.0f,           100.0f,            50.0f},
            {3, "Window Mode", "",   List,       true,       0.0f,           1.0f,              0.0f, {"Fixed", "Random"}},
        },
        .shown = {{0, 7.0f, "7.00"}, {0, -12.0f, "-12.00"}, {1, std::log2(40.0f), "40.0"}, {2, 50.0f, "50.0"}},
        .parsed = {{0, "-3.5 st", -3.5f}, {1, "100", std::log2(100.0f)}, {3, "Random", 1.0f}},
    };
    return row;
}

} // namespace kivtest
