/*
 * Builds, clears and bounds the stereo delay line; size and mask change only in build, which runs
 * outside the audio thread.
 */
#include "effects/stereokit/DelayLine.h"

#include <algorithm>

#include "kiv/dsp/FastMath.h"

namespace Stereokit {

std::uint32_t DelayLine::sizeFor(std::uint32_t rate) { return kiv::nextPow2(rate / 5 + 1); }

void DelayLine::build(std::uint32_t rate)
{
    const std::uint32_t size = sizeFor(rate);
    frames.assign(2 * static_cast<std::size_t>(size), 0.0);
    writeIndex = 0;
    mask = static_cast<std::int32_t>(size - 1);
    // The current delays are clamped again to the new mask, since a lower rate can leave a shorter
    // line than they were set for.
    setDelays(delay[0], delay[1]);
}

void DelayLine::clear()
{
    std::fill(frames.begin(), frames.end(), 0.0);
    writeIndex = 0;
}

void DelayLine::setDelays(std::int32_t left, std::int32_t right)
{
    delay[0] = std::clamp(left, 0, mask);
    delay[1] = std::clamp(right, 0, mask);
}

} // namespace Stereokit
