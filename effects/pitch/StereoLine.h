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

#include <emmintrin.h>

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
    void write(Pair x) { write(_mm_set_pd(x.right, x.left)); }
    void write(__m128d x)
    {
        writeIndex = (writeIndex + 1) & indexMask;
        _mm_store_pd(&buffer[static_cast<std::uint32_t>(writeIndex)].left, x);
    }

    Pair read(double u) const { return toPair(readLanes(u)); }

    // The same read with both channels in one SSE2 register: each lane
    // rounds exactly as the scalar expression does.
    __m128d readLanes(double u) const
    {
        const auto k = static_cast<std::int32_t>(u);
        const double f = u - static_cast<double>(k);
        const auto i0 = static_cast<std::uint32_t>((writeIndex - k) & indexMask);
        const auto i1 = static_cast<std::uint32_t>((writeIndex - k - 1) & indexMask);
        const __m128d a = _mm_load_pd(&buffer[i0].left);
        const __m128d b = _mm_load_pd(&buffer[i1].left);
        return _mm_add_pd(_mm_mul_pd(_mm_sub_pd(b, a), _mm_set1_pd(f)), a);
    }

    // Lane moves in registers (a cast through memory would stall the loop).
    static Pair toPair(__m128d v) { return {_mm_cvtsd_f64(v), _mm_cvtsd_f64(_mm_unpackhi_pd(v, v))}; }

    // Sets every sample that is not finite among the newest `count` frames to
    // 0, so that a NaN or an infinity that came in is read by no block after
    // the one that brought it. Finite samples are left as they are.
    void clearNonFinite(std::uint32_t count);

    std::vector<Pair> buffer;
    std::int32_t writeIndex = 0; // the newest frame
    std::int32_t indexMask = 0;  // frames - 1
};

} // namespace Pitch
