#pragma once

namespace Stereokit {

// One stereo frame or one per-channel coefficient: lane 0 left, lane 1 right.
struct Pair {
    double left = 0.0;
    double right = 0.0;
};

} // namespace Stereokit
