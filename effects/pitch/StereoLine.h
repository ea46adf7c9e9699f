#pragma once
// Circular stereo delay line: frames of two doubles (left, right) side by
// side, a power of two of them, so every index wraps with one AND.
//
// A read at distance u >= 0 behind the newest frame interpolates linearly
// between the frame k = trunc(u) back and the one before it:
//     f = u - k,  value = (frame[k + 1 back] - frame[k back]) f + frame[k back]
// in double, both channels at once. Distances of the line's length or more
// wrap around to newer frames; u must stay below 2^31.

#include <cstdint>
#include <vector>

#include "kiv/dsp/Pair.h"

namespace Pitch {

using Pair = kiv::Pair<double>;

class StereoLine {
public:
    // Main thread: makes the line `frames` long (a power of two), all zeros,
    // with the newest frame at index 0. Growing allocates; shrinking keeps
    // the allocation.
    void resize(std::uint32_t frames);

    bool empty() const { return buffer.empty(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(buffer.size()); }

    // Stores x as the newest frame.
    void write(Pair x)
    {
        writeIndex = (writeIndex + 1) & indexMask;
        buffer[static_cast<std::uint32_t>(writeIndex)] = x;
    }

    Pair read(double u) const
    {
        const auto k = static_cast<std::int32_t>(u);
        const double f = u - static_cast<double>(k);
        const auto i0 = static_cast<std::uint32_t>((writeIndex - k) & indexMask);
        const auto i1 = static_cast<std::uint32_t>((writeIndex - k - 1) & indexMask);
        const Pair a = buffer[i0];
        return (buffer[i1] - a) * f + a;
    }

    // Sets every sample that is not finite among the newest `count` frames to
    // 0, so that a NaN or an infinity that came in is read by no block after
    // the one that brought it. Finite samples are left as they are.
    void clearNonFinite(std::uint32_t count);

    std::vector<Pair> buffer;
    std::int32_t writeIndex = 0; // the newest frame
    std::int32_t indexMask = 0;  // frames - 1
};

} // namespace Pitch
