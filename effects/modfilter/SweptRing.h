#pragma once
// How long a filter unit rings while the LFO sweeps its cutoff.
//
// At a fixed cutoff coefficient g the unit's ring has fallen by ringDecay
// after n(g) frames (Ring.h), so each frame at g spends 1/n(g) of that fall.
// The LFO lowers the cutoff by depth × L octaves, L its value in [0, 1], and
// n grows as the cutoff falls: the ring lasts longest where it starts at the
// bottom of the sweep. Taking the fall as the sum of what each frame spends
// along the LFO's path, the ring ends once the sum reaches 1 from every
// starting point of the cycle. The cycle is cut into 64 steps, each costed at
// the lowest cutoff it reaches; n is worked out at five LFO values and
// interpolated between them (log n, which grows about linearly with the
// octaves the cutoff falls), so the work is that of ten rings at a fixed
// cutoff (Ring.h). A ring shorter than two steps, an LFO that
// does not run, or a unit that may self-oscillate at the bottom (an infinite
// n there) keeps the ring at the bottom of the sweep, which also bounds the
// result.
//
// The sum is exact where the loop matrices of different cutoffs commute (one
// state, or one resonance) and a close estimate for the others, whose
// matrices change slowly along the sweep.

#include <cstdint>

namespace ModFilter {

struct Sweep {
    std::int32_t type = 0;
    double q = 0.0;             // resonance, 0 to 1
    int steps = 1;              // filter steps per host frame
    double top = 0.0;           // log2 of the cutoff coefficient at LFO value 0
    double depth = 0.0;         // octaves the LFO lowers it at value 1
    double minCoefficient = 0.0;
    std::int32_t wave = 0;      // LfoWave
    bool stereo = false;        // the right channel takes 1 - L
    double cyclesPerFrame = 0.0;
    // The share of ringDecay's fall the ring needs (0 to 1): ringDecay allows
    // for the largest output gains, the settings may have smaller ones.
    double fall = 1.0;
};

// Host frames until the unit's ring has fallen by ringDecay^fall; 0 for Off,
// kiv::infiniteTail where it may not fall. Allocates nothing; any thread.
std::uint32_t sweptRingFrames(const Sweep& sweep);

} // namespace ModFilter
