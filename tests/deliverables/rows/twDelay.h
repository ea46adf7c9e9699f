/*
 * Describes twDelay as a Deliverable: seventeen parameters with their ids, units, kinds, stored
 * ranges and initial values, and cases that tie stored values to shown text and typed text back to
 * stored values.
 */
#pragma once
#include <cmath>

#include "effects/delay/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

// Hands out the same static row on every call.
template <>
inline const Deliverable& rowOf<Delay::Plugin>()
{
    using namespace kiv;
    // Delay factors and Mod Rate store log2 of the shown value, so 0 shows "1.000" or "1.00" and
    // typing "4" stores 2.0; the factors span 0.01x to 2^3 = 8x. Feedback's stored value is not
    // its shown percent: 50 shows "75.0", typing "75" stores 50, and "120 %" stops at the maximum,
    // 100. Low Cut at its minimum and High Cut at its maximum show "<off>", and " OFF " with
    // spaces and capitals parses to High Cut's maximum. List values show their label, e.g. "1/8
    // note" at 1, and labels parse to their index, "Tape" to 1.
    static const Deliverable row{
        .name = "twDelay",
        .clapId = "twDelay",
        .number = 0xb493fa03,
        .parameters = {
            // id name              unit  kind        automatable min                  max                   initial
            {1,  "Delay Base",     "",   List,       true,       0.0f,                1.0f,                 0.0f,
             {"100ms", "1/8 note"}},
            {0,  "Delay Factor L", "x",  Continuous, true,       std::log2(0.01f),    3.0f,                 0.0f},
            {2,  "Delay Factor R", "x",  Continuous, true,       std::log2(0.01f),    3.0f,                 0.0f},
            {4,  "Delay Link",     "",   List,       true,       0.0f,                1.0f,                 0.0f, {"Off", "On"}},
            {5,  "Feedback",       "%",  Continuous, true,       0.0f,                100.0f,               0.0f},
            {6,  "Low Cut",        "Hz", Continuous, true,       std::log2(20.0f),    std::log2(2000.0f),   std::log2(20.0f)},
            {7,  "High Cut",       "Hz", Continuous, true,       std::log2(200.0f),   std::log2(20000.0f),  std::log2(20000.0f)},
            {8,  "Mod Depth",      "%",  Continuous, true,       0.0f,                100.0f,               0.0f},
            {9,  "Mod Wave",       "",   List,       true,       0.0f,                1.0f,                 0.0f,
             {"Triangle", "Sine"}},
            {10, "Mod Rate",       "Hz", Continuous, true,       std::log2(0.1f),     std::log2(10.0f),     0.0f},
            {11, "Mod Stereo",     "",   List,       true,       0.0f,                1.0f,                 0.0f, {"Off", "On"}},
            {16, "Input",          "",   List,       true,       0.0f,                2.0f,                 0.0f,
             {"Stereo", "Stereo Inv", "Mono"}},
            {12, "Ping Pong",      "",   List,       true,       0.0f,                3.0f,                 0.0f,
             {"Off", "Left In", "Right In", "L+R In"}},
            {19, "Character",      "",   List,       true,       0.0f,                1.0f,                 0.0f, {"Clean", "Tape"}},
            {13, "Width",          "%",  Continuous, true,       0.0f,                200.0f,               100.0f},
            {17, "Mix",            "%",  Continuous, true,       0.0f,                100.0f,               50.0f},
            {18, "Output",         "dB", Continuous, true,       -12.0f,              12.0f,                0.0f},
        },
        .shown = {{5, 50.0f, "75.0"}, {5, 100.0f, "100.0"}, {6, std::log2(20.0f), "<off>"},
                  {6, std::log2(20.5f), "20.5"}, {7, std::log2(20000.0f), "<off>"},
                  {7, std::log2(10000.0f), "10000.0"}, {0, 0.0f, "1.000"}, {10, 0.0f, "1.00"},
                  {18, -12.0f, "-12.0"}, {1, 1.0f, "1/8 note"}, {12, 3.0f, "L+R In"}},
        .parsed = {{5, "75", 50.0f}, {5, "120 %", 100.0f}, {0, "4", 2.0f}, {19, "Tape", 1.0f},
                   {7, "1000 Hz", std::log2(1000.0f)}, {6, "<off> Hz", std::log2(20.0f)},
                   {7, " OFF ", std::log2(20000.0f)}},
    };
    return row;
}

} // namespace kivtest
