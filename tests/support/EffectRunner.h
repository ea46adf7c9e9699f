#pragma once
// Drives an effect class the way an adapter does when values arrive off the
// audio thread (edit-controller values, a state load): rate and reset first, every
// parameter posted for the first block, values stored and posted, handed over
// at the start of the next block in ascending id order, then the block
// processed on stereo buses of either sample type. (EffectHarness.h plays the
// other way in: values that arrive with a block, applied at once in the order
// sent, as CLAP events are.)
//
//   kivtest::EffectRunner<Clipper::Plugin> r(48000);
//   r.set(r.effect.gain, 12.0f);             // shown value, posted
//   kivtest::Stereo out = r.run(in, 64);     // blocks of 64 frames

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kiv/AudioBus.h"
#include "kiv/Parameter.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace kivtest {

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;

    Stereo() = default;
    explicit Stereo(std::size_t frames, double value = 0.0) : left(frames, value), right(frames, value) {}
    Stereo(std::vector<double> l, std::vector<double> r) : left(std::move(l)), right(std::move(r)) {}
    std::size_t frames() const { return left.size(); }
};

// One block of n frames through the effect's process on buses of `Sample`;
// outputs start at -99 so a frame left unwritten shows.
template <class Sample, class Effect>
void processBlock(Effect& effect, const double* inL, const double* inR, double* outL, double* outR, std::size_t n)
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

template <class Effect>
class EffectRunner {
public:
    explicit EffectRunner(std::int32_t rate = 48000)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
    }

    // Stores a shown value and posts its id, as a host's main thread does.
    void set(kiv::Parameter& p, float shown)
    {
        p.store(p.fromExternal(shown));
        effect.postParameterChange(p.id);
    }
    // Hands over what is pending, as at the start of a block.
    void handOver() { effect.dispatchPendingChanges(effect); }

    // Runs the input in blocks of `blockSize` frames (the whole input when 0),
    // each preceded by a hand-over.
    template <class Sample = double>
    Stereo run(const Stereo& in, std::size_t blockSize = 0)
    {
        const std::size_t n = in.frames();
        if (blockSize == 0)
            blockSize = n == 0 ? 1 : n;
        Stereo out(n);
        handOver();
        for (std::size_t at = 0; at < n; at += blockSize) {
            const std::size_t len = n - at < blockSize ? n - at : blockSize;
            processBlock<Sample>(effect, &in.left[at], &in.right[at], &out.left[at], &out.right[at], len);
            if (at + len < n)
                handOver();
        }
        return out;
    }

    EffectHost host;
    Effect effect{host};
};

} // namespace kivtest
