#pragma once
// Drives ModFilter::Plugin directly: a host stub with a settable transport
// and helpers that run blocks over vectors.

#include <cstdint>
#include <vector>

#include "effects/modfilter/Plugin.h"
#include "kiv/State.h"

namespace modfiltertest {

struct StubHost final : kiv::IHost {
    void setLatency(std::uint32_t) override { ++calls; }
    void updateParameter(const kiv::Parameter&) override { ++calls; }
    kiv::Transport getTransport() override
    {
        ++transportReads;
        return transport;
    }
    void touchParameter(std::uint32_t) override { ++calls; }
    void markDirty() override { ++calls; }

    kiv::Transport transport;
    int calls = 0; // anything but getTransport
    int transportReads = 0;
};

// A plug-in prepared as the adapters do: rate, reset, then the first block's
// dispatch of every id.
struct Fixture {
    explicit Fixture(std::int32_t rate = 44100)
    {
        plugin.setSampleRate(rate);
        plugin.reset();
        kiv::postAllParameters(plugin);
        plugin.dispatchPendingChanges(plugin);
    }

    void set(kiv::Parameter& p, float stored)
    {
        p.store(stored);
        plugin.parameterChanged(p.id);
    }

    template <class Sample>
    void run(const std::vector<Sample>& inL, const std::vector<Sample>& inR, std::vector<Sample>& outL,
             std::vector<Sample>& outR)
    {
        outL.resize(inL.size());
        outR.resize(inR.size());
        Sample* in[2] = {const_cast<Sample*>(inL.data()), const_cast<Sample*>(inR.data())};
        Sample* out[2] = {outL.data(), outR.data()};
        const kiv::AudioBus<Sample> input{false, in, 2};
        kiv::AudioBus<Sample> output{false, out, 2};
        plugin.process(&input, &output, static_cast<std::uint32_t>(inL.size()));
    }

    // In-place block over the same two buffers.
    template <class Sample>
    void runInPlace(std::vector<Sample>& l, std::vector<Sample>& r)
    {
        Sample* ch[2] = {l.data(), r.data()};
        const kiv::AudioBus<Sample> input{false, ch, 2};
        kiv::AudioBus<Sample> output{false, ch, 2};
        plugin.process(&input, &output, static_cast<std::uint32_t>(l.size()));
    }

    StubHost host;
    ModFilter::Plugin plugin{host};
};

} // namespace modfiltertest
