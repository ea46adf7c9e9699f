#pragma once
// One way to drive a built deliverable through either test host, so one
// acoustic test runs through CLAP (32-bit samples) and VST3 (32- and 64-bit)
// alike. Parameter values are typed as a user types them and converted by the
// plug-in's own text parsing (list entries by index); they go with the next
// block, as a host's automation does.
//
//   kivtest::ClapDriver d("twClipper", 48000.0);
//   d.set(0, "24");
//   kivtest::Stereo out = d.run(in);      // blocks of 512 by default

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/support/EffectRunner.h"

namespace kivtest {

class ClapDriver {
public:
    static constexpr const char* name = "CLAP";

    explicit ClapDriver(const std::string& plugin, double rate = 48000.0) : rate(rate)
    {
        if (!host.load(clapPath(plugin)) || !host.create() || !host.activate(rate))
            throw std::runtime_error("cannot start " + plugin + " through CLAP");
    }

    // Deactivates and activates again, as a host does to restart processing.
    void restart()
    {
        host.deactivate();
        if (!host.activate(rate))
            throw std::runtime_error("activate failed");
    }

    void set(std::uint32_t id, const char* text)
    {
        const std::optional<double> value = host.textToValue(id, text);
        if (!value)
            throw std::runtime_error(std::string("refused text ") + text);
        pending.paramValue(id, *value);
    }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t at = 0; at < in.frames(); at += blockFrames) {
            const auto frames = static_cast<std::uint32_t>(std::min(blockFrames, in.frames() - at));
            Audio inputs = stereoPorts(1, frames), outputs = stereoPorts(1, frames);
            for (std::uint32_t i = 0; i < frames; ++i) {
                inputs[0].channels[0][i] = static_cast<float>(in.left[at + i]);
                inputs[0].channels[1][i] = static_cast<float>(in.right[at + i]);
            }
            const ProcessResult r = host.processBlock(inputs, outputs, pending);
            pending = EventList{};
            if (r.status == CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            out.left.insert(out.left.end(), outputs[0].channels[0].begin(), outputs[0].channels[0].end());
            out.right.insert(out.right.end(), outputs[0].channels[1].begin(), outputs[0].channels[1].end());
        }
        return out;
    }

    ClapHost host;

private:
    double rate;
    EventList pending;
};

template <class Sample>
class Vst3Driver {
public:
    static constexpr const char* name = std::is_same_v<Sample, float> ? "VST3 32-bit" : "VST3 64-bit";

    explicit Vst3Driver(const std::string& plugin, double rate = 48000.0)
        : module(vst3Path(plugin)), plugin(module.createInstance())
    {
        this->plugin->prepare({rate, std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32
                                                                     : Steinberg::Vst::kSample64,
                               4096, &handler});
    }

    // Deactivates and activates again, as a host does to restart processing.
    void restart()
    {
        plugin->setActive(false);
        plugin->setActive(true);
    }

    void set(std::uint32_t id, const char* text)
    {
        const std::optional<double> value = plugin->valueOf(id, text);
        if (!value)
            throw std::runtime_error(std::string("refused text ") + text);
        pending.push_back({id, *value});
    }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t at = 0; at < in.frames(); at += blockFrames) {
            const auto frames = static_cast<Steinberg::int32>(std::min(blockFrames, in.frames() - at));
            auto block = plugin->template block<Sample>(frames);
            for (Steinberg::int32 i = 0; i < frames; ++i) {
                block.in(0, 0)[i] = static_cast<Sample>(in.left[at + i]);
                block.in(0, 1)[i] = static_cast<Sample>(in.right[at + i]);
            }
            for (const Change& c : pending)
                block.changes.add(c.id, c.value);
            pending.clear();
            if (plugin->process(block) != Steinberg::kResultOk)
                throw std::runtime_error("process failed");
            out.left.insert(out.left.end(), block.out(0, 0), block.out(0, 0) + frames);
            out.right.insert(out.right.end(), block.out(0, 1), block.out(0, 1) + frames);
        }
        return out;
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
};

} // namespace kivtest
