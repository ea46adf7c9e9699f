#pragma once
// What the adapters tell hosts about an effect's tail (kiv::OffersTail): how
// long its output goes on after its input falls silent.

#include <bit>
#include <cstdint>

#include "kiv/EffectTraits.h"

namespace kiv {

// The effect's tail in frames, or infiniteTail; 0 for an effect without one.
template <class T>
std::uint32_t tailOf(const T& effect)
{
    if constexpr (OffersTail<T>)
        return static_cast<std::uint32_t>(effect.tailFrames());
    else
        return 0;
}

// Tails longer than this (over six hours at 48 kHz) are reported as infinite.
inline constexpr std::uint32_t longestFiniteTail = 1u << 30;

// The tail as reported to a host: rounded up to a number of three significant
// bits, m * 2^k with m from 4 to 8, so never shorter than the tail and at most
// a quarter longer. The reported value, and with it a CLAP host's notice,
// then changes when the tail moves by about a quarter, not in every block of
// an automated delay time. Below 8 frames the tail is reported as it is.
constexpr std::uint32_t reportedTail(std::uint32_t frames)
{
    if (frames == infiniteTail || frames > longestFiniteTail)
        return infiniteTail;
    if (frames < 8)
        return frames;
    const int k = std::bit_width(frames) - 3;
    const std::uint32_t step = 1u << k;
    return ((frames + step - 1) >> k) << k;
}

// While a setting moves, a CLAP adapter looks at the tail at most once in
// this many frames of audio (about 43 ms at 48 kHz), and once more after the
// setting stops: an estimate costs microseconds, a block of automation may
// move it in every block or every frame.
inline constexpr std::uint32_t tailCheckFrames = 2048;

static_assert(reportedTail(0) == 0 && reportedTail(7) == 7 && reportedTail(8) == 8 && reportedTail(9) == 10);
static_assert(reportedTail(4800) == 5120 && reportedTail(5120) == 5120 && reportedTail(5121) == 6144);
static_assert(reportedTail(longestFiniteTail) == longestFiniteTail);
static_assert(reportedTail(longestFiniteTail + 1) == infiniteTail && reportedTail(infiniteTail) == infiniteTail);

} // namespace kiv
