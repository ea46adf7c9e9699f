#pragma once
// How long a filter unit rings once its input stops, for the effect's tail.
//
// The saturators set the resonance loops' gain, largest where their input is
// 0. The 0.08 offset added to that input puts silence a little beside the
// largest gain, which a ringing signal passes through in every cycle, so a
// loop at rest can decay while the same loop oscillating keeps going. Each
// type but the combs is therefore studied as the linear system of its loop at
// the largest gain (offset 0, states near 0, where the saturators are flat):
// the states evolve per host frame as s(n + 1) = A s(n), A found by stepping
// a scratch unit with no input from each state alone, and the unit rings
// until A^n has fallen by ringDecay. A^n comes from repeated squaring, so the
// work grows with the logarithm of the ring (a few thousand multiplications).
// A type whose A does not fall, or not within kiv::longestFiniteTail frames,
// may self-oscillate (the ladders and the 2-pole loop at high resonance): its
// ring is infinite.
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
