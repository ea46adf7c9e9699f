#pragma once
#include <cmath>

#include "effects/crusher/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Crusher::Plugin>()
{
    using namespace kiv;
    static const Deliverable row{
        .name = "twCrusher",
        .number = 0xb493fa02,
        .parameters = {
            // id name          unit    kind        automatable min               max                 initial
            {0, "Resolution", "bits", Continuous, true,       1.0f,             17.0f,              17.0f},
            {1, "Decimate",   "Hz",   Continuous, true,       std::log2(100.0f), std::log2(40000.0f), std::log2(40000.0f)},
        },
        .shown = {{0, 17.0f, "<off>"}, {0, 16.5f, "<off>"}, {0, 16.0f, "16.0"}, {0, 1.0f, "1.0"},
                  {1, std::log2(1000.0f), "1000.0"}, {1, std::log2(40000.0f), "40000.0"}},
        .parsed = {{0, "5.5", 5.5f}, {1, "8000 Hz", std::log2(8000.0f)}},
    };
    return row;
}

} // namespace kivtest
