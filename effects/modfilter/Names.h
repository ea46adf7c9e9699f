/*
 * Holds the display strings of the list parameters; a value's position in its list is the index
 * that Plugin::applyChange reads back from the parameter.
 */
#pragma once
// Value names of the list parameters.

namespace ModFilter {

// Positions follow the FilterType values, so "Comb+" at 10 selects CombPlus.
inline const char* const filterTypeNames[] = {"Off",  "LP2",    "LP4",  "HP2",  "HP4",   "BP2",
                                              "BP4",  "Notch2", "AP4+", "AP4-", "Comb+", "Comb-"};

// Position becomes Plugin::routing: 1 parallel, 2 difference, 0 serial.
inline const char* const routingNames[] = {"Serial", "Parallel", "Diff"};

// Straight divisions 1..9, triplets 10..18, dotted 19..27.
inline const char* const syncNames[] = {
    "Off",
    "1/32",  "1/16",  "1/8",  "1/4",  "1/2",  "1/1",  "2/1",  "4/1",  "8/1",
    "1/32T", "1/16T", "1/8T", "1/4T", "1/2T", "1/1T", "2/1T", "4/1T", "8/1T",
    "1/32.", "1/16.", "1/8.", "1/4.", "1/2.", "1/1.", "2/1.", "4/1.", "8/1.",
};

inline const char* const waveNames[] = {"Triangle", "Sine", "Square", "Ramp Up", "Ramp Dn"};

} // namespace ModFilter
