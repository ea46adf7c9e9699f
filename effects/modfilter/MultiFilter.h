#pragma once
// One multimode filter unit: two channels side by side, each with its own
// cutoff coefficient g = pi·fc/rate (no pre-warping; g > 0).
//
// All filters are trapezoidal integrators with the feedback loop solved for
// the current sample (zero-delay feedback); an integrator state s moves to
// 2·t - s (high-pass form: s + 2·g·t), t being the stage's value.
//   2-pole (LP2, HP2, BP2, Notch2): a state-variable loop whose resonance
//     feedback is scaled by a saturation gain N2 of the second state.
//   4-pole (LP4, HP4, BP4): four one-pole stages in a feedback loop scaled by
//     N4 of the loop input, output times a make-up gain 1 + 2.2·q.
//   AP4+/AP4-: four first-order allpasses (a + z^-1)/(1 + a·z^-1),
//     a = (g - 2)/(g + 2), with feedback ±F around the chain.
//   Comb+/Comb-: a feedback comb whose delay pi/g frames (rate/fc) is read
//     with linear interpolation; the line needs more frames than the longest
//     delay, and every index is masked so no delay leaves the buffer. For g
//     above pi the delay is below one frame and the newest two frames are
//     extrapolated (weight f in (-1, 0)) by Comb+. Comb- would be unstable
//     there (once -f exceeds (1 - c)/(2·c), c the feedback), so it reads the
//     newest frame instead.
// The unit allocates only in setCombFrames. A non-finite input stays in the
// running type's states until the next clear().

#include <cstdint>
#include <vector>

#include "effects/modfilter/Lanes.h"

namespace ModFilter {

enum FilterType : std::int32_t {
    Off = 0,
    LP2 = 1,
    LP4 = 2,
    HP2 = 3,
    HP4 = 4,
    BP2 = 5,
    BP4 = 6,
    Notch2 = 7,
    AP4Plus = 8,
    AP4Minus = 9,
    CombPlus = 10,
    CombMinus = 11,
};

class MultiFilter {
public:
    MultiFilter();
    // A unit without a comb line, which allocates nothing: for stepping the
    // other types outside the audio path (see Ring.h). Comb types need the line.
    struct NoCombLine {};
    explicit MultiFilter(NoCombLine) {}

    // Filters one frame by `type` with the cutoff coefficients g (> 0 per lane);
    // any type outside 1..11 returns x and changes nothing. The block
    // processing runs the same kernels (Kernels.h) with the states in registers.
    Pair processSample(Pair x, Pair g);

    // Resonance terms for q in [0, 1]; the allpass feedback takes the sign of
    // the current type (positive only for AP4+).
    void setResonance(double q);

    // Zeroes every filter state and the comb line (ladderShape back to 1);
    // keeps the type, coefficients, cutoffs, gain and comb write position.
    void clear();

    // Sizes the comb line to `frames` (a power of two) zeroed frames and
    // restarts its write position. Main thread only: it allocates.
    void setCombFrames(std::uint32_t frames);

    double allpassFeedback = 0.0;
    double allpassGain = 1.0;
    Pair allpassState[4] = {};
    Pair ladderShape = {1.0, 1.0};
    Pair ladderFeedback = {};
    Pair ladderMakeup = {1.0, 1.0};
    Pair ladderState[4] = {};
    Pair twoPoleFeedback = {};
    Pair notchFeedback = {-1.99, -1.99};
    Pair twoPoleState[2] = {};
    std::vector<double> combBuffer; // interleaved frames: 2·k left, 2·k + 1 right
    std::uint32_t combWrite = 0;    // newest frame
    std::uint32_t combMask = 0;     // frames - 1
    std::int32_t type = Off;
    Pair cutoffTarget = {};  // log2 of the cutoff coefficient to reach
    Pair cutoffCurrent = {}; // log2 of the current cutoff coefficient
    Pair cutoffStep = {};    // per-frame change of cutoffCurrent in this block
    double combFeedback = 0.0;
    double wetGain = 0.0;
    // Added to the saturators' inputs, so that silence does not sit at their
    // largest gain. Ring.cpp sets it to 0 to study the loops at that gain.
    double saturationOffset = 0.08;
};

} // namespace ModFilter
