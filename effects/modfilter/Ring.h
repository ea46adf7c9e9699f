#pragma once
// How long a filter unit rings once its input stops, for the effect's tail.
//
// Near rest every type but the combs is linear: its saturation gains sit at
// their values for zero signal (the loops' bias of 0.08 included). The states
// then evolve per host frame as s(n + 1) = A s(n), A found by stepping a
// scratch unit with no input from each state alone, and the unit rings until
// A^n has fallen by ringDecay. A^n comes from repeated squaring, so the work
// grows with the logarithm of the ring (a few thousand multiplications).
// A type whose A does not fall, or not within kiv::longestFiniteTail frames,
// self-oscillates (the ladders and the 2-pole loop at high resonance): its
// ring is infinite. Larger signals only lower the saturation gains, so the
// ring near rest is the longest.
//
// A comb's line is no small matrix. Reading between two taps never amplifies,
// so each trip around the line lowers it by its feedback c at least; with a
// delay below one frame Comb+ extrapolates from the newest two frames instead,
// a second-order recursion handled like the other types.
//
// Decays are slowest at the lowest cutoff coefficient, so callers pass the
// lowest one the LFO reaches.

#include <cstdint>

namespace ModFilter {

// From states up to 24 dB above full scale, through output gains of up to
// about 30 dB (output, ladder make-up, amplitude stage), to below -90 dBFS.
inline constexpr double ringDecay = 0x1p-24;

// Host frames until a unit of `type` at resonance q (0 to 1) and cutoff
// coefficient g, running `steps` filter steps per host frame (2 when
// oversampling), has fallen by ringDecay; 0 for Off, kiv::infiniteTail when it
// does not fall that far. Allocates nothing; any thread.
std::uint32_t ringFrames(std::int32_t type, double q, double g, int steps);

} // namespace ModFilter
