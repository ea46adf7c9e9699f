#include "effects/pitch/StereoLine.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace Pitch {

namespace {

// A cheap pass that finds nothing for finite audio, then a second one only
// when something came in that is not a number. A double is not finite when
// its exponent field is all ones; adding one to that field then carries into
// the sign bit, which integer lanes collect without a branch.
void clearRange(Pair* frames, std::uint32_t count)
{
    constexpr std::uint64_t exponent = 0x7ff0000000000000ull;
    constexpr std::uint64_t exponentOne = 0x0010000000000000ull;
    const double* samples = &frames[0].left;
    std::uint64_t carried = 0;
    for (std::uint32_t i = 0; i < 2 * count; ++i)
        carried |= (std::bit_cast<std::uint64_t>(samples[i]) & exponent) + exponentOne;
    if ((carried >> 63) == 0)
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
