#pragma once
// The wet signal's pre-delay: a line of n frames delays by n - 1 (one frame:
// no delay). Its room is reserved for the longest delay when the rate is set,
// so a new length never reallocates.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kiv/dsp/Pair.h"

namespace Reverb {

class PreDelay {
public:
    // Main thread: room for lengths up to `frames`, contents kept.
    void reserve(std::uint32_t frames)
    {
        line.reserve(frames);
        room = std::max(room, frames);
    }
    // A line of `frames` frames (1 to the reserved room), silent, written from
    // its start.
    void setLength(std::uint32_t frames)
    {
        line.assign(std::clamp(frames, 1u, room), kiv::Pair<float>{});
        index = 0;
    }
    void clear() { std::fill(line.begin(), line.end(), kiv::Pair<float>{}); }

    // Stores x and returns the frame written length - 1 frames ago.
    kiv::Pair<float> process(kiv::Pair<float> x)
    {
        line[index] = x;
        if (++index == line.size())
            index = 0;
        return line[index];
    }

    std::uint32_t length() const { return static_cast<std::uint32_t>(line.size()); }

    std::vector<kiv::Pair<float>> line;
    std::uint32_t index = 0; // the next frame written
    std::uint32_t room = 1;
};

} // namespace Reverb
