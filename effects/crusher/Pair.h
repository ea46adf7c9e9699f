#pragma once

namespace Crusher {

// Both channels of one frame as one two-lane vector: lane 0 left, lane 1 right.
struct alignas(16) Pair {
    double left = 0.0;
    double right = 0.0;
};

} // namespace Crusher
