#pragma once
// Drives an Erosion::Plugin the way an adapter does: store values, post their
// ids, hand them over at the start of a block, then process.

#include <cstdint>
#include <vector>

#include "Signals.h"
#include "effects/erosion/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace ErosionTest {

class Harness {
public:
    explicit Harness(std::int32_t rate = 44100)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
    }

    void set(kiv::Parameter& p, float value)
    {
        p.store(value);
        effect.postParameterChange(p.id);
    }

    // Hands over pending changes, then processes one block.
    template <class Sample = double>
    Stereo run(const Stereo& in)
    {
        effect.dispatchPendingChanges(effect);
        const std::size_t n = in.left.size();
        std::vector<Sample> il(in.left.begin(), in.left.end()), ir(in.right.begin(), in.right.end());
        std::vector<Sample> ol(n, Sample(-99)), orr(n, Sample(-99));
        Sample* inChannels[] = {il.data(), ir.data()};
        Sample* outChannels[] = {ol.data(), orr.data()};
        const kiv::AudioBus<Sample> input{false, inChannels, 2};
        kiv::AudioBus<Sample> output{false, outChannels, 2};
        effect.process(&input, &output, static_cast<std::uint32_t>(n));
        return {std::vector<double>(ol.begin(), ol.end()), std::vector<double>(orr.begin(), orr.end())};
    }

    kivtest::EffectHost host;
    Erosion::Plugin effect{host};
};

} // namespace ErosionTest
