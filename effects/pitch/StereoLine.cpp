#include "effects/pitch/StereoLine.h"

#include <cmath>
#include <limits>

namespace Pitch {

namespace {

// A cheap pass that finds nothing for finite audio, then a second one only
// when something came in that is not a number.
void clearRange(Pair* frames, std::uint32_t count)
{
    constexpr double largest = std::numeric_limits<double>::max();
    bool bad = false;
    for (std::uint32_t i = 0; i < count; ++i)
        bad |= !(std::fabs(frames[i].left) <= largest) | !(std::fabs(frames[i].right) <= largest);
    if (!bad)
        return;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!std::isfinite(frames[i].left))
            frames[i].left = 0.0;
        if (!std::isfinite(frames[i].right))
            frames[i].right = 0.0;
    }
}

} // namespace

void StereoLine::resize(std::uint32_t frames)
{
    buffer.assign(frames, Pair{});
    writeIndex = 0;
    indexMask = static_cast<std::int32_t>(frames - 1);
}

void StereoLine::clearNonFinite(std::uint32_t count)
{
    if (count > size())
        count = size();
    if (count == 0)
        return;
    // The newest `count` frames end at writeIndex and may wrap past index 0.
    const auto end = static_cast<std::uint32_t>(writeIndex) + 1;
    if (count <= end) {
        clearRange(&buffer[end - count], count);
    } else {
        clearRange(&buffer[0], end);
        clearRange(&buffer[size() - (count - end)], count - end);
    }
}

} // namespace Pitch
