#pragma once
// 2x2 output matrix whose coefficients ramp linearly from their current values
// to new targets over one block:
//   left out  = same.left  × left in  + opposite.left  × right in
//   right out = same.right × right in + opposite.right × left in
// The step is added before each frame, so the first frame is already one step
// on and the last frame reaches the target (up to rounding).

#include <cstdint>

#include "kiv/dsp/Pair.h"

namespace Stereokit {

// One stereo frame or one per-channel coefficient: lane 0 left, lane 1 right.
using Pair = kiv::Pair<double>;

struct Ramp {
    Pair target;
    Pair current;
    Pair step;
};

class GainMatrix {
public:
    void setTargets(Pair sameTarget, Pair oppositeTarget)
    {
        same.target = sameTarget;
        opposite.target = oppositeTarget;
    }

    // Spreads the remaining way over `frames` frames; 0 frames stops the ramp.
    void beginBlock(std::uint32_t frames)
    {
        if (frames == 0) {
            same.step = opposite.step = Pair{};
            return;
        }
        const double r = 1.0 / static_cast<double>(static_cast<std::uint64_t>(frames));
        same.step = {(same.target.left - same.current.left) * r, (same.target.right - same.current.right) * r};
        opposite.step = {(opposite.target.left - opposite.current.left) * r,
                         (opposite.target.right - opposite.current.right) * r};
    }

    Pair process(Pair x)
    {
        same.current.left += same.step.left;
        same.current.right += same.step.right;
        opposite.current.left += opposite.step.left;
        opposite.current.right += opposite.step.right;
        return {same.current.left * x.left + opposite.current.left * x.right,
                same.current.right * x.right + opposite.current.right * x.left};
    }

    Ramp same;
    Ramp opposite;
};

} // namespace Stereokit
