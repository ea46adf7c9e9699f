/*
 * Clipper's row lists the Type list (Clip, Fold) first under id 4, then four continuous
 * parameters. The Type probe at 0.4 expects "Clip", the nearest entry. Other texts show one
 * decimal: 23.96 shows "24.0" and -33.33 shows "-33.3". Parsing accepts text with its unit ("-6.5
 * dB") and without it ("12.5").
 */
#pragma once
#include "effects/clipper/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Clipper::Plugin>()
{
    using namespace kiv;
    static const Deliverable row{
        .name = "twClipper",
        .clapId = "twClipper",
        .number = 0xb493fa0a,
        .parameters = {
            // id name         unit  kind        automatable min      max     initial
            {4, "Type",      "",   List,       true,       0.0f,    1.0f,   0.0f, {"Clip", "Fold"}},
            {0, "Gain",      "dB", Continuous, true,       -12.0f,  24.0f,  0.0f},
            {1, "Knee",      "%",  Continuous, true,       0.0f,    100.0f, 50.0f},
            {2, "Asymmetry", "%",  Continuous, true,       -100.0f, 100.0f, 0.0f},
            {3, "Output",    "dB", Continuous, true,       -12.0f,  12.0f,  0.0f},
        },
        .shown = {{4, 1.0f, "Fold"}, {4, 0.4f, "Clip"}, {0, 23.96f, "24.0"}, {2, -33.33f, "-33.3"}, {3, 0.0f, "0.0"}},
        .parsed = {{0, "-6.5 dB", -6.5f}, {1, "12.5", 12.5f}, {4, "1", 1.0f}},
    };
    return row;
}

} // namespace kivtest
