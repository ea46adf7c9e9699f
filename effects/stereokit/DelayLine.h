#pragma once
// Stereo delay line with an independent whole-sample delay per channel.
//
// The line holds a power of two of frames so wrapping is one AND. Every frame
// is written, also while both delays are 0, so a delay that is switched on
// later reads exactly what came in that many frames ago and never stale audio
// from an earlier setting. Delays are clamped to [0, size - 1].

#include <cstdint>
#include <vector>

#include "kiv/dsp/Pair.h"

namespace Stereokit {

// One stereo frame or one per-channel coefficient: lane 0 left, lane 1 right.
using Pair = kiv::Pair<double>;

class DelayLine {
public:
    // Frames needed for delays up to rate / 5: nextPow2(rate / 5 + 1).
    static std::uint32_t sizeFor(std::uint32_t rate);

    // Allocates the line for `rate` (main thread) and clears it.
    void build(std::uint32_t rate);
    // Silences the line's content; no allocation.
    void clear();
    // Read delays in frames; values outside [0, size - 1] are clamped.
    void setDelays(std::int32_t left, std::int32_t right);

    std::uint32_t size() const { return static_cast<std::uint32_t>(mask) + 1; }

    // Stores x as the newest frame and returns the frame delayed per channel.
    Pair process(Pair x)
    {
        writeIndex = (writeIndex + 1) & mask;
        double* const newest = &frames[2 * static_cast<std::size_t>(writeIndex)];
        newest[0] = x.left;
        newest[1] = x.right;
        const std::int32_t l = (writeIndex - delay[0]) & mask;
        const std::int32_t r = (writeIndex - delay[1]) & mask;
        return {frames[2 * static_cast<std::size_t>(l)], frames[2 * static_cast<std::size_t>(r) + 1]};
    }

    std::vector<double> frames; // interleaved left, right; mask + 1 frames
    std::int32_t writeIndex = 0; // newest frame
    std::int32_t mask = 0;
    std::int32_t delay[2] = {0, 0};
};

} // namespace Stereokit
