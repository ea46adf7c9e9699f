#pragma once
// The one stereo block loop that effects share. It owns the flush-to-zero
// guard, reads both input channels of a frame before writing either output
// (so the host may pass the same buffers for input and output), converts the
// host's sample type to the effect's lane type and back, and calls the
// effect's per-frame arithmetic:
//
//     kiv::processStereo(inputs[0], outputs[0], frames,
//                        [&](kiv::Pair<double> x) { return filter.process(x); });
//
// The adapters guarantee two channels on bus 0 (kiv/EffectTraits.h), so the
// loop does not re-check them.

#include <cstdint>

#include "kiv/AudioBus.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/Pair.h"

namespace kiv {

template <class Lane = double, class Sample, class PerFrame>
inline void processStereo(const AudioBus<Sample>& input, AudioBus<Sample>& output, std::uint32_t frames,
                          PerFrame&& perFrame)
{
    const ScopedFlushToZero flushToZero;
    const Sample* inL = input.channels[0];
    const Sample* inR = input.channels[1];
    Sample* outL = output.channels[0];
    Sample* outR = output.channels[1];
    for (std::uint32_t i = 0; i < frames; ++i) {
        const Pair<Lane> x{static_cast<Lane>(inL[i]), static_cast<Lane>(inR[i])};
        const Pair<Lane> y = perFrame(x);
        outL[i] = static_cast<Sample>(y.left);
        outR[i] = static_cast<Sample>(y.right);
    }
}

} // namespace kiv
