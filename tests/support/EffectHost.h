#pragma once
// An IHost for driving an effect class directly, without an adapter: it hands
// out a settable transport and records what the effect asks of its host.
// Recording never allocates after construction, so it serves allocation
// checks of the audio path too.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kiv/IHost.h"
#include "kiv/Parameter.h"

namespace kivtest {

struct EffectHost final : kiv::IHost {
    EffectHost() { latencies.reserve(1024); }

    void setLatency(std::uint32_t samples) override
    {
        if (latencies.size() < latencies.capacity())
            latencies.push_back(samples);
    }
    void updateParameter(const kiv::Parameter&) override { ++updates; }
    kiv::Transport getTransport() override
    {
        ++transportReads;
        return transport;
    }
    void touchParameter(std::uint32_t) override { ++touches; }
    void markDirty() override { ++dirtyMarks; }

    // Every call but getTransport.
    std::size_t requests() const { return latencies.size() + updates + touches + dirtyMarks; }

    kiv::Transport transport{};
    std::vector<std::uint32_t> latencies;
    std::size_t updates = 0;
    std::size_t touches = 0;
    std::size_t dirtyMarks = 0;
    int transportReads = 0;
};

} // namespace kivtest
