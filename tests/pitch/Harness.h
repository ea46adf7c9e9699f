#pragma once
// Drives a Pitch::Plugin the way an adapter does: store values, post their
// ids, hand them over at the start of the next block, then process.

#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/pitch/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace PitchTest {

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;
    std::size_t size() const { return left.size(); }
    Stereo slice(std::size_t from, std::size_t to) const
    {
        return {{left.begin() + static_cast<std::ptrdiff_t>(from), left.begin() + static_cast<std::ptrdiff_t>(to)},
                {right.begin() + static_cast<std::ptrdiff_t>(from), right.begin() + static_cast<std::ptrdiff_t>(to)}};
    }
    void append(const Stereo& more)
    {
        left.insert(left.end(), more.left.begin(), more.left.end());
        right.insert(right.end(), more.right.begin(), more.right.end());
    }
};

// Uniform noise in (-peak, peak) on both channels (different on each), every
// sample a float.
inline Stereo noise(std::size_t frames, double peak = 0.9, std::uint64_t seed = 0x9e3779b97f4a7c15ull)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const double a = static_cast<double>(seed >> 11) * 0x1.0p-53 * 2.0 - 1.0;
        const double b = static_cast<double>((seed >> 3) & 0xffffff) * 0x1.0p-24 * 2.0 - 1.0;
        s.left[i] = static_cast<float>(a * peak);
        s.right[i] = static_cast<float>(b * peak);
    }
    return s;
}

// A sine of `cycles` per frame on the left, its cosine on the right.
inline Stereo sine(std::size_t frames, double cycles, double amplitude = 0.5)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 6.283185307179586 * cycles * static_cast<double>(i);
        s.left[i] = static_cast<float>(amplitude * std::sin(phase));
        s.right[i] = static_cast<float>(amplitude * std::cos(phase));
    }
    return s;
}

// The largest frame-to-frame step on either channel within [from, to).
inline double largestStep(const Stereo& s, std::size_t from, std::size_t to)
{
    double largest = 0.0;
    for (std::size_t i = from + 1; i < to; ++i) {
        largest = std::fmax(largest, std::fabs(s.left[i] - s.left[i - 1]));
        largest = std::fmax(largest, std::fabs(s.right[i] - s.right[i - 1]));
    }
    return largest;
}

template <class Sample>
void processBlock(Pitch::Plugin& effect, const double* inL, const double* inR, double* outL, double* outR,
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
    explicit Harness(std::int32_t rate = 48000)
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

    // Runs the input through in blocks of `blockSize` frames, each a
    // hand-over point as in a host, on buses of the given sample type.
    template <class Sample = double>
    Stereo run(const Stereo& in, std::size_t blockSize = 512)
    {
        const std::size_t n = in.size();
        Stereo out{std::vector<double>(n), std::vector<double>(n)};
        for (std::size_t at = 0; at < n; at += blockSize) {
            effect.dispatchPendingChanges(effect);
            const std::size_t len = n - at < blockSize ? n - at : blockSize;
            processBlock<Sample>(effect, &in.left[at], &in.right[at], &out.left[at], &out.right[at], len);
        }
        return out;
    }

    kivtest::EffectHost host;
    Pitch::Plugin effect{host};
};

} // namespace PitchTest
