#pragma once
// twComp in the CLAP test host. Parameter values go as events with the next
// block; a restart request is answered as hosts do, by deactivating and
// activating again, which is when the plug-in announces a new latency.

#include <algorithm>
#include <bit>
#include <optional>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "tests/comp/HostDriver.h"
#include "tests/comp/Paths.h"
#include "tests/hosts/clap/ClapHost.h"

namespace CompHost {

class ClapDriver {
public:
    static constexpr const char* name = "Clap";

    ClapDriver()
    {
        if (!host.load(paths::twCompClap) || !host.create())
            throw std::runtime_error("cannot load twComp");
    }

    // The first call activates; later calls change the rate (deactivate,
    // activate at the new rate).
    void activate(double rate)
    {
        if (active)
            host.deactivate();
        if (!host.activate(rate))
            throw std::runtime_error("activate failed");
        active = true;
        sampleRate = rate;
    }

    void set(std::uint32_t id, float stored) { pending.push_back({id, stored}); }

    // Processes `in` (not empty) on both channels, in blocks; the pending
    // values go with the first block. Returns the left output (the right
    // must equal it).
    std::vector<float> run(const std::vector<float>& in, std::size_t blockFrames = 512)
    {
        std::vector<float> out;
        out.reserve(in.size());
        for (std::size_t start = 0; start < in.size(); start += blockFrames) {
            const std::size_t frames = std::min(blockFrames, in.size() - start);
            kivtest::Audio inputs = kivtest::stereoPorts(1, static_cast<std::uint32_t>(frames));
            kivtest::Audio outputs = kivtest::stereoPorts(1, static_cast<std::uint32_t>(frames));
            for (auto& channel : inputs[0].channels)
                std::copy(in.begin() + static_cast<std::ptrdiff_t>(start),
                          in.begin() + static_cast<std::ptrdiff_t>(start + frames), channel.begin());
            kivtest::EventList events;
            for (const Change& c : pending)
                events.paramValue(c.id, c.value);
            pending.clear();
            const kivtest::ProcessResult r = host.processBlock(inputs, outputs, events);
            if (r.status == CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            for (std::size_t i = 0; i < frames; ++i) {
                const float left = outputs[0].channels[0][i];
                const float right = outputs[0].channels[1][i];
                if (std::bit_cast<std::uint32_t>(left) != std::bit_cast<std::uint32_t>(right))
                    throw std::runtime_error("channels differ");
                out.push_back(left);
            }
        }
        return out;
    }

    // The latency the host knows, after answering any restart request.
    std::uint32_t latency()
    {
        if (host.calls.requestRestart != restartsSeen) {
            restartsSeen = host.calls.requestRestart;
            activate(sampleRate);
        }
        return host.latency();
    }
    int restartRequests() const { return host.calls.requestRestart; }

    double meter()
    {
        const std::optional<double> value = host.gainAdjustment();
        if (!value)
            throw std::runtime_error("no gain-adjustment metering");
        return *value;
    }

    kivtest::ClapHost host;

private:
    struct Change {
        std::uint32_t id;
        double value;
    };
    std::vector<Change> pending;
    bool active = false;
    double sampleRate = 48000.0;
    int restartsSeen = 0;
};

} // namespace CompHost
