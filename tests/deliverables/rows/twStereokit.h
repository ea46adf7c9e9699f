/*
 * Describes twStereokit as a Deliverable: nine parameters, their display and parse cases, and a
 * non-zero blockTolerance.
 */
#pragma once
#include "effects/stereokit/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Stereokit::Plugin>()
{
    using namespace kiv;
    // Every value here is stored in its shown unit, with no log2 mapping: "33.3 ms" stores 33.3,
    // and "50" stores 50 for Width. Gain shows one decimal, and the half-way -6.25 shows as
    // "-6.3". Delay Link is the only list that starts at On, with stored value 1.
    static const Deliverable row{
        .name = "twStereokit",
        .clapId = "twStereokit",
        .number = 0xb493fa0b,
        .parameters = {
            // id name         unit  kind        automatable min      max     initial
            {0, "Delay L",    "ms", Continuous, true,       -100.0f, 100.0f, 0.0f},
            {1, "Delay R",    "ms", Continuous, true,       -100.0f, 100.0f, 0.0f},
            {2, "Delay Link", "",   List,       true,       0.0f,    1.0f,   1.0f, {"Off", "On"}},
            {3, "Invert L",   "",   List,       true,       0.0f,    1.0f,   0.0f, {"Off", "On"}},
            {4, "Invert R",   "",   List,       true,       0.0f,    1.0f,   0.0f, {"Off", "On"}},
            {5, "Flip L-R",   "",   List,       true,       0.0f,    1.0f,   0.0f, {"Off", "On"}},
            {6, "Width",      "%",  Continuous, true,       0.0f,    200.0f, 100.0f},
            {7, "Pan",        "%",  Continuous, true,       -100.0f, 100.0f, 0.0f},
            {8, "Gain",       "dB", Continuous, true,       -36.0f,  24.0f,  0.0f},
        },
        .shown = {{0, -12.5f, "-12.5"}, {8, 24.0f, "24.0"}, {8, -6.25f, "-6.3"}, {6, 150.0f, "150.0"},
                  {7, -100.0f, "-100.0"}},
        .parsed = {{1, "33.3 ms", 33.3f}, {8, "-6", -6.0f}, {5, "1", 1.0f}, {6, "50", 50.0f}},
        // The gain ramp lands on its target up to rounding; later blocks
        // spread that last bit over their own length.
        .blockTolerance = 1e-12,
    };
    return row;
}

} // namespace kivtest
