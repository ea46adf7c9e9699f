/*
 * Describes twTwinsweep, built from ModFilter::Plugin, as a Deliverable: seventeen parameters,
 * display and parse cases, and a block tolerance.
 */
#pragma once
#include <cmath>

#include "effects/modfilter/Plugin.h"
#include "tests/deliverables/Row.h"

namespace kivtest {

// Returns the one static row; the filterTypes labels it uses are built just before it.
template <>
inline const Deliverable& rowOf<ModFilter::Plugin>()
{
    using namespace kiv;
    // Both filter-type parameters take their labels from this one static list. Its twelve labels
    // give indices 0 to 11, and 11 is the maximum those parameters declare, so adding or removing
    // a label needs that maximum changed to match.
    static const std::vector<const char*> filterTypes{"Off", "LP2",  "LP4",    "HP2",  "HP4",  "BP2",
                                               "BP4", "Notch2", "AP4+", "AP4-", "Comb+", "Comb-"};
    // Filter Cutoff and LFO Rate store log2 of the shown value. Cutoff log2(1000) shows "1000.0",
    // and both of its ends show numbers, not "<off>". LFO Rate 0 shows "1.00", and its minimum
    // shows "0.02". A list value between indices still shows a label: 11.4 gives "Comb-". LFO Sync
    // has 28 labels, Off followed by three runs of nine note lengths (plain, marked T, marked with
    // a dot). It accepts the index "27" as text, which stores 27.0. Offset, Q, Mod, Pan Law and
    // Mix are stored in their shown units, e.g. Mix 55.5 shows "55.5".
    static const Deliverable row{
        .name = "twTwinsweep",
        .clapId = "twTwinsweep",
        .number = 0xb493fa0c,
        .parameters = {
            // id name              unit      kind        automatable min                max                 initial
            {0,  "Filter Type 1",  "",       List,       true,       0.0f,              11.0f,              0.0f, filterTypes},
            {1,  "Filter Type 2",  "",       List,       true,       0.0f,              11.0f,              0.0f, filterTypes},
            {2,  "Filter Routing", "",       List,       true,       0.0f,              2.0f,               0.0f,
             {"Serial", "Parallel", "Diff"}},
            {3,  "Filter Balance", "%",      Continuous, true,       0.0f,              100.0f,             100.0f},
            {4,  "Filter Cutoff",  "Hz",     Continuous, true,       std::log2(10.0f),  std::log2(22000.0f), std::log2(22000.0f)},
            {5,  "Filter Offset",  "st",     Continuous, true,       -36.0f,            36.0f,              0.0f},
            {6,  "Filter Q",       "%",      Continuous, true,       0.0f,              100.0f,             0.0f},
            {7,  "Filter Mod",     "oct",    Continuous, true,       0.0f,              8.0f,               0.0f},
            {8,  "Amp Mod",        "%",      Continuous, true,       0.0f,              100.0f,             0.0f},
            {9,  "LFO Rate",       "Hz",     Continuous, true,       std::log2(0.02f),  std::log2(20.0f),   0.0f},
            {10, "LFO Phase",      "\xC2\xB0", Continuous, true,     0.0f,              360.0f,             0.0f},
            {11, "LFO Sync",       "",       List,       true,       0.0f,              27.0f,              0.0f,
             {"Off",   "1/32",  "1/16",  "1/8",  "1/4",  "1/2",  "1/1",  "2/1",  "4/1",  "8/1",
              "1/32T", "1/16T", "1/8T",  "1/4T", "1/2T", "1/1T", "2/1T", "4/1T", "8/1T", "1/32.",
              "1/16.", "1/8.",  "1/4.",  "1/2.", "1/1.", "2/1.", "4/1.", "8/1."}},
            {12, "LFO Wave",       "",       List,       true,       0.0f,              4.0f,               0.0f,
             {"Triangle", "Sine", "Square", "Ramp Up", "Ramp Dn"}},
            {13, "LFO Stereo",     "",       List,       true,       0.0f,              1.0f,               0.0f, {"Off", "On"}},
            {14, "Pan Law",        "dB",     Continuous, true,       -9.0f,             -3.0f,              -6.0f},
            {15, "Mix",            "%",      Continuous, true,       0.0f,              100.0f,             100.0f},
            {16, "Output",         "dB",     Continuous, true,       -12.0f,            12.0f,              0.0f},
        },
        .shown = {{4, std::log2(1000.0f), "1000.0"}, {4, std::log2(10.0f), "10.0"}, {7, 8.0f, "8.00"},
                  {8, 12.34f, "12.3"}, {9, std::log2(0.02f), "0.02"}, {9, 0.0f, "1.00"}, {10, 360.0f, "360.0"},
                  {0, 11.4f, "Comb-"}, {4, std::log2(22000.0f), "22000.0"}, {5, -36.0f, "-36.0"}, {6, 50.0f, "50.0"},
                  {14, -6.0f, "-6.0"}, {15, 55.5f, "55.5"}, {15, 100.0f, "100.0"}, {16, -12.0f, "-12.0"}},
        .parsed = {{4, "1000", std::log2(1000.0f)}, {4, "1000 Hz", std::log2(1000.0f)}, {5, "-12 st", -12.0f},
                   {11, "27", 27.0f}},
        .blockTolerance = 1e-6, // the sine LFO renormalises its phasor once per block
    };
    // The reference stays valid after return because row is a function-local static.
    return row;
}

} // namespace kivtest
