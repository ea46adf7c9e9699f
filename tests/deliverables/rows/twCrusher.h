/*
 * Describes twCrusher as a Deliverable: two parameters, their display and parse cases, and nine
 * paired settings given as typed text.
 */
#pragma once
#include <cmath>

#include "effects/crusher/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

// Every call returns the same static row, built on the first call.
template <>
inline const Deliverable& rowOf<Crusher::Plugin>()
{
    using namespace kiv;
    // Resolution shows "<off>" above 16 bits (17 and 16.5 both do), and "off" text, with or
    // without the unit, parses to the maximum, 17. Decimate stores log2 Hz, so log2(1000) shows
    // "1000.0", and its maximum still shows a number.
    static const Deliverable row{
        .name = "twCrusher",
        .clapId = "twCrusher",
        .number = 0xb493fa02,
        .parameters = {
            // id name          unit    kind        automatable min               max                 initial
            {0, "Resolution", "bits", Continuous, true,       1.0f,             17.0f,              17.0f},
            {1, "Decimate",   "Hz",   Continuous, true,       std::log2(100.0f), std::log2(40000.0f), std::log2(40000.0f)},
        },
        .shown = {{0, 17.0f, "<off>"}, {0, 16.5f, "<off>"}, {0, 16.0f, "16.0"}, {0, 1.0f, "1.0"},
                  {1, std::log2(1000.0f), "1000.0"}, {1, std::log2(40000.0f), "40000.0"}},
        .parsed = {{0, "5.5", 5.5f}, {0, "8.5", 8.5f}, {0, "4.5 bits", 4.5f}, {1, "8000 Hz", std::log2(8000.0f)},
                   {1, "1000", std::log2(1000.0f)}, {0, "<off> bits", 17.0f}, {0, "off", 17.0f}},
        // Resolution and Decimate together, fractional depths and hold periods of every length.
        .settings = {{{0, "17"}, {1, "30000"}}, {{0, "8"}, {1, "10000"}},  {{0, "5.5"}, {1, "7777"}},
                     {{0, "12"}, {1, "1000"}},  {{0, "7.25"}, {1, "5000"}}, {{0, "3"}, {1, "1234"}},
                     {{0, "10"}, {1, "36000"}}, {{0, "6.5"}, {1, "7000"}},  {{0, "4"}, {1, "36000"}}},
    };
    return row;
}

} // namespace kivtest
