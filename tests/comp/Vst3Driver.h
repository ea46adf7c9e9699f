#pragma once
// twComp in the VST3 test host. Parameter changes go into the next block's
// queues; a latency restart is answered as hosts do, by deactivating,
// reading the latency and activating again.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include <pslextensions/ipslgainreduction.h>

#include "tests/comp/HostDriver.h"
#include "tests/comp/Paths.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace CompHost {

class Vst3Driver {
public:
    static constexpr const char* name = "Vst3";

    Vst3Driver() : module(paths::twCompVst3), plugin(module.createInstance()) {}

    // The first call prepares the instance; later calls change the rate the
    // way hosts do (deactivate, setupProcessing, activate).
    void activate(double rate)
    {
        if (!prepared) {
            plugin->prepare({rate, Steinberg::Vst::kSample32, 1024, &handler});
            prepared = true;
            return;
        }
        plugin->setActive(false);
        plugin->setupProcessing(rate);
        plugin->setActive(true);
    }

    void set(std::uint32_t id, float stored) { pending.push_back({id, normalise(id, stored)}); }

    // Processes `in` (not empty) on both channels, in blocks; the pending
    // changes go with the first block. Returns the left output (the right
    // must equal it).
    std::vector<float> run(const std::vector<float>& in, std::size_t blockFrames = 512)
    {
        std::vector<float> out;
        out.reserve(in.size());
        for (std::size_t start = 0; start < in.size(); start += blockFrames) {
            const std::size_t frames = std::min(blockFrames, in.size() - start);
            auto block = plugin->block<float>(static_cast<Steinberg::int32>(frames));
            block.fillInputs([&](int i) { return in[start + static_cast<std::size_t>(i)]; });
            for (const Change& c : pending)
                block.changes.add(c.id, c.value);
            pending.clear();
            if (plugin->process(block) != Steinberg::kResultOk)
                throw std::runtime_error("process failed");
            for (std::size_t i = 0; i < frames; ++i) {
                const float left = block.out(0, 0)[i];
                const float right = block.out(0, 1)[i];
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
        if (handler.restarts.load() != restartsSeen) {
            restartsSeen = handler.restarts.load();
            plugin->setActive(false);
            const std::uint32_t samples = plugin->processor->getLatencySamples();
            plugin->setActive(true);
            return samples;
        }
        return plugin->processor->getLatencySamples();
    }
    int restartRequests() const { return handler.restarts.load(); }

    double meter()
    {
        auto info = plugin->query<Presonus::IGainReductionInfo>();
        if (!info)
            throw std::runtime_error("no gain-reduction interface");
        return info->getGainReductionValueInDb();
    }

    vst3host::RecordingHandler handler; // declared first: outlives the instance
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> plugin;

private:
    struct Change {
        std::uint32_t id;
        double value;
    };
    std::vector<Change> pending;
    bool prepared = false;
    int restartsSeen = 0;
};

} // namespace CompHost
