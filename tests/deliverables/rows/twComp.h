/*
 * Describes twComp as a Deliverable: its name, clap id and number, each parameter's id, unit,
 * kind, stored range and initial value, and text cases that pair stored values with shown text and
 * typed text with stored values.
 */
#pragma once
#include <cmath>

#include "effects/comp/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

// The specialisation returns a reference to one function-local static, built on first call and
// kept to the end of the program.
template <>
inline const Deliverable& rowOf<Comp::Plugin>()
{
    using namespace kiv;
    // Ratio and Release store log2 of their shown value and Attack the cube root: Ratio 2.0 shows
    // "4.0", Attack 1.0 shows "1.00", and typing "8" for Attack stores cbrt(8) = 2.0. Parameters
    // are listed out of id order, and id 6 is absent.
    static const Deliverable row{
        .name = "twComp",
        .clapId = "com.trellwick.twcomp",
        .number = 0xc493fa0f,
        .parameters = {
            // id name              unit  kind        automatable min               max                 initial
            {0, "Thresh Down",    "dB", Continuous, true,       -36.0f,           0.0f,               0.0f},
            {1, "Thresh Up",      "dB", Continuous, true,       -36.0f,           -6.0f,              -36.0f},
            {2, "Ratio",          "",   Continuous, true,       0.0f,             std::log2(20.0f),   0.0f},
            {3, "Attack",         "ms", Continuous, true,       0.0f,             std::cbrt(20.0f),   1.0f},
            {4, "Release",        "ms", Continuous, true,       std::log2(40.0f), std::log2(1000.0f), std::log2(200.0f)},
            {7, "Limiter Attack", "",   List,       true,       0.0f,             5.0f,               0.0f,
             {"Off", "0 ms", "1 ms", "2 ms", "4 ms", "8 ms"}},
            {5, "Output",         "dB", Continuous, true,       -24.0f,           0.0f,               0.0f},
        },
        .shown = {{3, 1.0f, "1.00"}, {2, 2.0f, "4.0"}, {4, std::log2(200.0f), "200.0"}, {0, -12.5f, "-12.5"}},
        .parsed = {{2, "4", 2.0f}, {3, "8", 2.0f}, {1, "-20 dB", -20.0f}},
    };
    return row;
}

} // namespace kivtest
