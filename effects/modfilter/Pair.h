#pragma once

#include <array>

namespace ModFilter {

// One stereo frame or one per-channel coefficient: lane 0 left, lane 1 right.
using Pair = std::array<double, 2>;

} // namespace ModFilter
