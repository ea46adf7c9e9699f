#pragma once
// Drives a Stereokit::Plugin the way an adapter does: store values, post their
// ids, hand them over at the start of a block, then process.

#include <cstdint>
#include <vector>

#include "effects/stereokit/Plugin.h"
#include "kiv/State.h"

namespace StereokitTest {

struct RecordingHost final : kiv::IHost {
    void setLatency(std::uint32_t samples) override { latencies.push_back(samples); }
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}

    std::vector<std::uint32_t> latencies;
};

struct Stereo {
    std::vector<double> left;
    std::vector<double> right;
};

inline Stereo impulse(std::size_t frames, std::size_t at = 0)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    s.left[at] = s.right[at] = 1.0;
    return s;
}

inline Stereo constant(std::size_t frames, double left, double right)
{
    return {std::vector<double>(frames, left), std::vector<double>(frames, right)};
}

// Index of the first non-zero sample, or -1.
inline long firstNonZero(const std::vector<double>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0)
            return static_cast<long>(i);
    return -1;
}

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

    // Processes one block of the given input (double buses) and returns it.
    Stereo run(const Stereo& in)
    {
        effect.dispatchPendingChanges(effect);
        return runWithoutHandOver<double>(in);
    }

    template <class Sample>
    Stereo runWithoutHandOver(const Stereo& in)
    {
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

    // Lets the matrix reach its targets, so later blocks run at steady gains.
    void settle(std::size_t frames = 64) { run(constant(frames, 0.0, 0.0)); }

    RecordingHost host;
    Stereokit::Plugin effect{host};
};

} // namespace StereokitTest
