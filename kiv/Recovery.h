#pragma once
// Recovery from non-finite audio. A NaN or infinity that reaches an effect's
// recursive filters or delay lines stays there for good: filters feed it back
// for ever, and a delay line plays it again once its delay has passed. The
// adapters therefore run every block through processRecovering, which clears
// the effect's states (its `reset`) at the end of any block that brought a
// non-finite sample in or sent one out, so the first block whose input is
// finite again has finite output. For finite audio nothing changes: the
// checks only read the buffers.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kiv/AudioBus.h"

namespace kiv {

// Whether n samples are all finite, by their exponent bits (all ones for NaN
// and the infinities); a loop without branches that the compiler vectorises.
inline bool allFinite(const float* x, std::uint32_t n)
{
    std::uint32_t bad = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        bad |= static_cast<std::uint32_t>((bits & 0x7f800000u) == 0x7f800000u);
    }
    return bad == 0;
}

inline bool allFinite(const double* x, std::uint32_t n)
{
    std::uint64_t bad = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, x + i, sizeof bits);
        bad |= static_cast<std::uint64_t>((bits & 0x7ff0000000000000u) == 0x7ff0000000000000u);
    }
    return bad == 0;
}

// The first two channels of `count` buses; buses the effect marked silent
// are left out, since the adapter clears them.
template <class Sample>
bool allFinite(const AudioBus<Sample>* buses, std::size_t count, std::uint32_t frames)
{
    for (std::size_t b = 0; b < count; ++b) {
        if (buses[b].silent)
            continue;
        for (std::size_t c = 0; c < 2 && c < buses[b].channelCount; ++c)
            if (!allFinite(buses[b].channels[c], frames))
                return false;
    }
    return true;
}

// One block of `effect`, then its states cleared if the block's input or
// output held a non-finite sample. The input is checked before the effect
// runs, since it may process in place.
template <class Effect, class Sample>
void processRecovering(Effect& effect, const AudioBus<Sample>* inputs, std::size_t inputCount,
                       AudioBus<Sample>* outputs, std::size_t outputCount, std::uint32_t frames)
{
    const bool inputFinite = allFinite(inputs, inputCount, frames);
    effect.process(inputs, outputs, frames);
    if (!inputFinite || !allFinite(static_cast<const AudioBus<Sample>*>(outputs), outputCount, frames))
        effect.reset();
}

} // namespace kiv
