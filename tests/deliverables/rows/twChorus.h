/*
 * Chorus's row lists seven parameters, with Invert (id 6) ahead of Mix (id 5) as in the effect's
 * order. Depth and Rate are stored as log2 and shown in linear units: stored Depth 2 shows "4.0"
 * ms, and stored Rate 0 shows "1.0" Hz. Parsing "0.5" Hz stores -1. The Type probe at 4.6 expects
 * "Wobble", index 5, so a fractional stored value shows the nearest entry.
 */
#pragma once
#include <cmath>

#include "effects/chorus/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

template <>
inline const Deliverable& rowOf<Chorus::Plugin>()
{
    using namespace kiv;
    // The output may move by up to 1e-5 between block splits, which the block-split checks allow
    // instead of bit-for-bit equality.
    static const Deliverable row{
        .name = "twChorus",
        .clapId = "twChorus",
        .number = 0xb493fa0e,
        .parameters = {
            // id name      unit  kind        automatable min               max                initial
            {0, "Type",   "",   List,       true,       0.0f,             5.0f,              0.0f,
             {"Chorus", "Chorus+", "Ensemble", "Dim", "Dim+", "Wobble"}},
            {1, "Offset", "ms", Continuous, true,       0.0f,             40.0f,             0.0f},
            {2, "Depth",  "ms", Continuous, true,       0.0f,             std::log2(40.0f),  2.0f},
            {3, "Rate",   "Hz", Continuous, true,       std::log2(0.1f),  std::log2(10.0f),  0.0f},
            {4, "Width",  "%",  Continuous, true,       0.0f,             200.0f,            100.0f},
            {6, "Invert", "",   List,       true,       0.0f,             1.0f,              0.0f, {"Off", "On"}},
            {5, "Mix",    "%",  Continuous, true,       0.0f,             100.0f,            50.0f},
        },
        .shown = {{0, 2.0f, "Ensemble"}, {0, 4.6f, "Wobble"}, {1, 12.34f, "12.3"}, {2, 2.0f, "4.0"},
                  {2, std::log2(40.0f), "40.0"}, {3, std::log2(0.1f), "0.1"}, {3, 0.0f, "1.0"},
                  {6, 1.0f, "On"}, {5, 50.0f, "50.0"}},
        .parsed = {{0, "3", 3.0f}, {2, "10 ms", std::log2(10.0f)}, {3, "0.5", -1.0f}, {4, "150 %", 150.0f}},
        .blockTolerance = 1e-5, // the ensemble phasors renormalise once per block
    };
    return row;
}

} // namespace kivtest
