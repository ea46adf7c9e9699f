#pragma once
// Stereo delay line of a power-of-two number of frames, stored as interleaved
// (left, right) doubles. Every index is masked, so no delay can read outside
// the buffer; a delay longer than the line wraps onto newer frames.
//
// A read at delay d (in samples, not negative) interpolates linearly between
// the frames i = trunc(d) and i + 1 behind the newest one:
//     y = line[n - i] + (d - i) (line[n - i - 1] - line[n - i])
// so d = 0 reads the frame written last.

#include <cstdint>

#include "kiv/dsp/Pair.h"

namespace Chorus {

// A view of memory the owner keeps (2 x frames doubles), cheap to copy into
// locals for a block.
class DelayLine {
public:
    DelayLine() = default;
    // `frames` must be a power of two (at least 1). The first write goes to
    // frame 1.
    DelayLine(double* memory, std::uint32_t frames) : data(memory), mask(frames - 1) {}

    // Zeroes every frame; the write position stays.
    void clear();

    std::uint32_t frames() const { return mask + 1; }
    std::uint32_t writeIndex() const { return index; }

    // Moves to the next frame and stores x there.
    void write(kiv::Pair<double> x)
    {
        index = (index + 1) & mask;
        double* frame = data + 2 * static_cast<std::size_t>(index);
        frame[0] = x.left;
        frame[1] = x.right;
    }

    // The left channel at delay d.left, the right channel at delay d.right.
    kiv::Pair<double> read(kiv::Pair<double> d) const
    {
        return {readLane(d.left, 0), readLane(d.right, 1)};
    }

    // Replaces non-finite samples among the `written` newest frames by 0 (all
    // frames when `written` exceeds the line) and says whether it found any.
    // Costs one pass over those frames; finite frames are left untouched.
    bool scrub(std::uint32_t written);

private:
    double readLane(double d, int lane) const
    {
        const auto i = static_cast<std::int32_t>(d);
        const std::uint32_t back = index - static_cast<std::uint32_t>(i);
        const double a = data[2 * static_cast<std::size_t>(back & mask) + lane];
        const double b = data[2 * static_cast<std::size_t>((back - 1) & mask) + lane];
        return a + (d - static_cast<double>(i)) * (b - a);
    }

    double* data = nullptr;
    std::uint32_t index = 0;
    std::uint32_t mask = 0;
};

} // namespace Chorus
