#pragma once
// Drives a Reverb::Plugin the way an adapter does: values are stored and
// their ids posted, handed over at the start of each block, then the block
// is processed.

#include <cstdint>
#include <vector>

#include "effects/reverb/Plugin.h"
#include "kiv/State.h"
#include "tests/reverb/Signals.h"
#include "tests/support/EffectHost.h"

namespace ReverbTest {

// One block through buses of the given sample type (inputs rounded to it).
template <class Sample>
void processBlock(Reverb::Plugin& effect, const float* inL, const float* inR, float* outL, float* outR,
                  std::size_t frames)
{
    std::vector<Sample> il(inL, inL + frames), ir(inR, inR + frames), ol(frames, Sample(-99)),
        orr(frames, Sample(-99));
    Sample* inChannels[] = {il.data(), ir.data()};
    Sample* outChannels[] = {ol.data(), orr.data()};
    const kiv::AudioBus<Sample> input{false, inChannels, 2};
    kiv::AudioBus<Sample> output{false, outChannels, 2};
    effect.process(&input, &output, static_cast<std::uint32_t>(frames));
    for (std::size_t i = 0; i < frames; ++i) {
        outL[i] = static_cast<float>(ol[i]);
        outR[i] = static_cast<float>(orr[i]);
    }
}

class Harness {
public:
    explicit Harness(std::int32_t rate = 48000)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
    }

    // A shown value (ms, m, Hz, %), stored as the parameter stores it.
    Harness& set(kiv::Parameter& p, float shown)
    {
        p.store(p.fromExternal(shown));
        effect.postParameterChange(p.id);
        return *this;
    }

    // The input in blocks of `blockSize` frames (0: one block), each a
    // hand-over point as in a host.
    template <class Sample = float>
    Stereo run(const Stereo& in, std::size_t blockSize = 512)
    {
        const std::size_t n = in.size();
        if (blockSize == 0)
            blockSize = n == 0 ? 1 : n;
        Stereo out{std::vector<float>(n), std::vector<float>(n)};
        for (std::size_t at = 0; at < n; at += blockSize) {
            effect.dispatchPendingChanges(effect);
            const std::size_t len = n - at < blockSize ? n - at : blockSize;
            processBlock<Sample>(effect, &in.left[at], &in.right[at], &out.left[at], &out.right[at], len);
        }
        return out;
    }

    kivtest::EffectHost host;
    Reverb::Plugin effect{host};
};

} // namespace ReverbTest
