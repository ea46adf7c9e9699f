#pragma once
// Drives a Crusher::Plugin the way an adapter does: store values, post their
// ids, hand them over at the start of a block, then process.

#include <cstdint>
#include <vector>

#include "effects/crusher/Plugin.h"
#include "kiv/State.h"

namespace CrusherTest {

struct NullHost final : kiv::IHost {
    void setLatency(std::uint32_t) override { ++latencyCalls; }
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}

    int latencyCalls = 0;
};

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;
};

// Frames n = 1, 2, 3 ... on the left and their negatives on the right.
inline Stereo ramp(std::size_t frames)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = static_cast<double>(i + 1);
        s.right[i] = -static_cast<double>(i + 1);
    }
    return s;
}

template <class Sample>
void processBlock(Crusher::Plugin& effect, const double* inL, const double* inR, double* outL, double* outR,
                  std::size_t n)
{
    std::vector<Sample> il(inL, inL + n), ir(inR, inR + n), ol(n, Sample(-99)), orr(n, Sample(-99));
    Sample* inChannels[] = {il.data(), ir.data()};
    Sample* outChannels[] = {ol.data(), orr.data()};
    const kiv::AudioBus<Sample> input{false, inChannels, 2};
    kiv::AudioBus<Sample> output{false, outChannels, 2};
    effect.process(&input, &output, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
        outL[i] = static_cast<double>(ol[i]);
        outR[i] = static_cast<double>(orr[i]);
    }
}

class Harness {
public:
    explicit Harness(std::int32_t rate = 44100)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
    }

    void set(kiv::Parameter& p, float shown)
    {
        p.store(p.fromExternal(shown));
        effect.postParameterChange(p.id);
    }

    // Runs the input through in blocks of `blockSize` frames (each a hand-over
    // point, as in a host), on buses of the given sample type.
    template <class Sample = double>
    Stereo run(const Stereo& in, std::size_t blockSize = 0)
    {
        const std::size_t n = in.left.size();
        if (blockSize == 0)
            blockSize = n == 0 ? 1 : n;
        Stereo out{std::vector<double>(n), std::vector<double>(n)};
        effect.dispatchPendingChanges(effect);
        for (std::size_t at = 0; at < n; at += blockSize) {
            const std::size_t len = n - at < blockSize ? n - at : blockSize;
            processBlock<Sample>(effect, &in.left[at], &in.right[at], &out.left[at], &out.right[at], len);
            effect.dispatchPendingChanges(effect);
        }
        return out;
    }

    NullHost host;
    Crusher::Plugin effect{host};
};

} // namespace CrusherTest
