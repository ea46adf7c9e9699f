/*
 * Describes twStaticut as a Deliverable: three list parameters and a cutoff, with display and
 * parse cases.
 */
#pragma once
#include <cmath>

#include "effects/staticut/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Staticut::Plugin>()
{
    using namespace kiv;
    // Cutoff stores log2 Hz and still shows "20.0" at its minimum, with no "<off>". A list accepts
    // its index as text, so typing "2" for Order stores 2.0, which shows "24dB".
    static const Deliverable row{
        .name = "twStaticut",
        .clapId = "twStaticut",
        .number = 0xb493fa01,
        .parameters = {
            // id name      unit  kind        automatable min               max                 initial
            {0, "Type",   "",   List,       true,       0.0f,             1.0f,               0.0f, {"LP", "HP"}},
            {1, "Order",  "",   List,       true,       0.0f,             2.0f,               0.0f, {"6dB", "12dB", "24dB"}},
            {3, "Edge",   "",   List,       true,       0.0f,             1.0f,               0.0f, {"Soft", "Sharp"}},
            {2, "Cutoff", "Hz", Continuous, true,       std::log2(20.0f), std::log2(20000.0f), std::log2(20000.0f)},
        },
        .shown = {{1, 2.0f, "24dB"}, {3, 1.0f, "Sharp"}, {2, std::log2(1000.0f), "1000.0"}, {2, std::log2(20.0f), "20.0"}},
        .parsed = {{2, "1000", std::log2(1000.0f)}, {2, "440 Hz", std::log2(440.0f)}, {1, "2", 2.0f}},
    };
    return row;
}

} // namespace kivtest
