#pragma once
// Drives a Chorus::Plugin as an adapter does: setSampleRate, reset, every
// parameter posted; values stored and posted between blocks and handed over
// at the start of the next one.

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/chorus/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace ChorusTest {

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;
    std::size_t size() const { return left.size(); }
};

inline Stereo silence(std::size_t frames) { return {std::vector<double>(frames), std::vector<double>(frames)}; }

inline Stereo impulse(std::size_t frames)
{
    Stereo s = silence(frames);
    s.left[0] = s.right[0] = 1.0;
    return s;
}

// Uncorrelated white noise in [-amplitude, amplitude) on both channels.
inline Stereo noise(std::size_t frames, double amplitude = 1.0, std::uint32_t seed = 1)
{
    Stereo s = silence(frames);
    std::uint64_t x = 0x9e3779b97f4a7c15ull * seed + 1;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0;
    };
    for (std::size_t i = 0; i < frames; ++i) {
        s.left[i] = amplitude * next();
        s.right[i] = amplitude * next();
    }
    return s;
}

// Stored value of a log parameter for a shown value, as the host stores it.
inline float logStored(float shown) { return std::log2(shown); }

class Harness {
public:
    explicit Harness(std::int32_t rate = 48000)
    {
        kiv::postAllParameters(effect);
        effect.setSampleRate(rate);
        effect.reset();
    }

    void set(kiv::Parameter& p, float stored)
    {
        p.store(stored);
        effect.postParameterChange(p.id);
    }

    // One block (hand-over first) with samples of the given type.
    template <class Sample = double>
    Stereo block(const Stereo& in)
    {
        effect.dispatchPendingChanges(effect);
        const std::size_t n = in.size();
        std::vector<Sample> il(in.left.begin(), in.left.end()), ir(in.right.begin(), in.right.end());
        std::vector<Sample> ol(n, Sample(-99)), orr(n, Sample(-99));
        Sample* inChannels[] = {il.data(), ir.data()};
        Sample* outChannels[] = {ol.data(), orr.data()};
        const kiv::AudioBus<Sample> input{false, inChannels, 2};
        kiv::AudioBus<Sample> output{false, outChannels, 2};
        effect.process(&input, &output, static_cast<std::uint32_t>(n));
        return {std::vector<double>(ol.begin(), ol.end()), std::vector<double>(orr.begin(), orr.end())};
    }

    // The input in blocks of `blockSize` frames (the last one shorter).
    template <class Sample = double>
    Stereo run(const Stereo& in, std::size_t blockSize = 512)
    {
        Stereo out;
        for (std::size_t at = 0; at < in.size(); at += blockSize) {
            const std::size_t n = std::min(blockSize, in.size() - at);
            Stereo part{{in.left.begin() + at, in.left.begin() + at + n}, {in.right.begin() + at, in.right.begin() + at + n}};
            const Stereo y = block<Sample>(part);
            out.left.insert(out.left.end(), y.left.begin(), y.left.end());
            out.right.insert(out.right.end(), y.right.begin(), y.right.end());
        }
        return out;
    }

    kivtest::EffectHost host;
    Chorus::Plugin effect{host};
};

} // namespace ChorusTest
