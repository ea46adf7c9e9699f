#pragma once
// Drives a Delay::Plugin the way an adapter does: values stored as shown,
// their ids posted and handed over at the start of the next block, blocks on
// buses of either sample type, and a transport the test sets.

#include <cstdint>
#include <vector>

#include "Signals.h"
#include "effects/delay/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace delaytest {

class Harness {
public:
    explicit Harness(std::int32_t rate = 44100)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
    }

    // Stores a shown value (list entries by index) for the next block.
    void set(kiv::Parameter& p, float shown)
    {
        p.store(p.fromExternal(shown));
        effect.postParameterChange(p.id);
    }

    // Runs `in` in blocks of `blockSize` frames (0: one block), handing
    // pending changes over before each, on buses of the given sample type.
    template <class Sample = double>
    Stereo run(const Stereo& in, std::size_t blockSize = 512)
    {
        const std::size_t n = in.size();
        if (blockSize == 0)
            blockSize = n == 0 ? 1 : n;
        Stereo out = silence(n);
        std::vector<Sample> il(blockSize), ir(blockSize), ol(blockSize), orr(blockSize);
        Sample* inChannels[] = {il.data(), ir.data()};
        Sample* outChannels[] = {ol.data(), orr.data()};
        const kiv::AudioBus<Sample> input{false, inChannels, 2};
        kiv::AudioBus<Sample> output{false, outChannels, 2};
        std::size_t at = 0;
        do {
            const std::size_t len = n - at < blockSize ? n - at : blockSize;
            for (std::size_t i = 0; i < len; ++i) {
                il[i] = static_cast<Sample>(in.left[at + i]);
                ir[i] = static_cast<Sample>(in.right[at + i]);
            }
            effect.dispatchPendingChanges(effect);
            effect.process(&input, &output, static_cast<std::uint32_t>(len));
            for (std::size_t i = 0; i < len; ++i) {
                out.left[at + i] = static_cast<double>(ol[i]);
                out.right[at + i] = static_cast<double>(orr[i]);
            }
            at += len;
        } while (at < n);
        return out;
    }

    // Lets the glide from creation reach its target (and jump onto it).
    void settle() { run(silence(44100)); }

    kivtest::EffectHost host;
    Delay::Plugin effect{host};
};

} // namespace delaytest
