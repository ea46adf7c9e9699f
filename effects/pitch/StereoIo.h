#pragma once
// The host's two channel buffers of one bus, read and written one frame at a
// time as one SSE2 register of two doubles (lane 0 left, lane 1 right). A
// frame's inputs are read before its outputs are written, so input and
// output may share memory. 32-bit samples are widened exactly and rounded
// back to nearest (the processor's rounding mode), as a cast would.

#include <cstdint>

#include <emmintrin.h>

#include "kiv/AudioBus.h"

namespace Pitch {

template <class Sample>
struct StereoIo {
    StereoIo(const kiv::AudioBus<Sample>& input, kiv::AudioBus<Sample>& output)
        : inL(input.channels[0]), inR(input.channels[1]), outL(output.channels[0]), outR(output.channels[1])
    {
    }

    __m128d load(std::uint32_t i) const
    {
        return _mm_set_pd(static_cast<double>(inR[i]), static_cast<double>(inL[i]));
    }
    void store(std::uint32_t i, __m128d y) const
    {
        outL[i] = static_cast<Sample>(_mm_cvtsd_f64(y));
        outR[i] = static_cast<Sample>(_mm_cvtsd_f64(_mm_unpackhi_pd(y, y)));
    }

    const Sample* inL;
    const Sample* inR;
    Sample* outL;
    Sample* outR;
};

} // namespace Pitch
