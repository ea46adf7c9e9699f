#pragma once
// The built twReverb library driven through the project's CLAP and VST3 test
// hosts with one interface, so that one set of acoustic tests runs in both.
// Values are given as stored values (log2 of the shown value for Size, Time
// and the cuts); each driver hands them over the way its standard does:
// CLAP as they are, with the next block; VST3 normalised over the stored
// range, in the next block's parameter queues.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/reverb/Signals.h"
#include "tests/support/Bundles.h"

namespace ReverbHost {

using ReverbTest::Stereo;

enum Id : std::uint32_t {
    Size = 0,
    Time = 1,
    Mod = 2,
    Damp = 3,
    LowCut = 4,
    HighCut = 5,
    Mix = 6,
    Diffusion = 7,
    PreDelay = 8,
};

struct StoredRange {
    std::uint32_t id;
    float min;
    float max;
};

// The stored ranges twReverb publishes.
inline const StoredRange storedRanges[] = {
    {Size, std::log2(10.0f), std::log2(160.0f)},     {Time, std::log2(100.0f), std::log2(40000.0f)},
    {Mod, 0.0f, 100.0f},                             {Damp, 0.0f, 100.0f},
    {LowCut, std::log2(20.0f), std::log2(2000.0f)},  {HighCut, std::log2(200.0f), std::log2(20000.0f)},
    {Mix, 0.0f, 100.0f},                             {Diffusion, 0.0f, 4.0f},
    {PreDelay, 0.0f, 100.0f},
};

inline double normalise(std::uint32_t id, float stored)
{
    for (const StoredRange& r : storedRanges)
        if (r.id == id)
            return (static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min);
    throw std::invalid_argument("no such parameter");
}

// A setting in shown units: Size in m, Time in ms, cuts in Hz, others as shown.
inline float stored(std::uint32_t id, float shown)
{
    const bool logarithmic = id == Size || id == Time || id == LowCut || id == HighCut;
    return logarithmic ? std::log2(shown) : shown;
}

struct Change {
    std::uint32_t id;
    float stored;
};

class ClapDriver {
public:
    static constexpr const char* name = "Clap";

    ClapDriver()
    {
        if (!host.load(kivtest::clapPath("twReverb")) || !host.create())
            throw std::runtime_error("cannot load twReverb");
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
    }

    void set(std::uint32_t id, float shown) { pending.push_back({id, stored(id, shown)}); }

    // The host's reset: stop and start processing (start_processing resets).
    void reset()
    {
        host.stopProcessing();
        if (!host.startProcessing())
            throw std::runtime_error("start_processing failed");
    }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
        for (std::size_t start = 0; start < in.size(); start += blockFrames) {
            const auto frames = static_cast<std::uint32_t>(std::min(blockFrames, in.size() - start));
            kivtest::Audio inputs = kivtest::stereoPorts(1, frames), outputs = kivtest::stereoPorts(1, frames);
            std::copy_n(in.left.begin() + static_cast<std::ptrdiff_t>(start), frames, inputs[0].channels[0].begin());
            std::copy_n(in.right.begin() + static_cast<std::ptrdiff_t>(start), frames, inputs[0].channels[1].begin());
            kivtest::EventList events;
            for (const Change& c : pending)
                events.paramValue(c.id, c.stored);
            pending.clear();
            if (host.processBlock(inputs, outputs, events).status == CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            std::copy_n(outputs[0].channels[0].begin(), frames, out.left.begin() + static_cast<std::ptrdiff_t>(start));
            std::copy_n(outputs[0].channels[1].begin(), frames, out.right.begin() + static_cast<std::ptrdiff_t>(start));
        }
        return out;
    }

    std::vector<std::uint8_t> saveState()
    {
        const auto bytes = host.saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes) { return host.loadState(bytes); }
    float value(std::uint32_t id) const { return static_cast<float>(*host.paramValue(id)); }

    kivtest::ClapHost host;

private:
    std::vector<Change> pending;
    bool active = false;
};

template <class Sample>
class Vst3Driver {
public:
    static constexpr const char* name = std::is_same_v<Sample, float> ? "Vst3f32" : "Vst3f64";

    Vst3Driver() : module(kivtest::vst3Path("twReverb")), plugin(module.createInstance()) {}

    // The first call prepares the instance; later calls change the rate the
    // way hosts do (deactivate, setupProcessing, activate).
    void activate(double rate)
    {
        constexpr Steinberg::int32 size = std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32
                                                                         : Steinberg::Vst::kSample64;
        if (!prepared) {
            plugin->prepare({rate, size, 4096, &handler});
            prepared = true;
            return;
        }
        plugin->setActive(false);
        plugin->setupProcessing(rate, size, 4096);
        plugin->setActive(true);
    }

    void set(std::uint32_t id, float shown) { pending.push_back({id, stored(id, shown)}); }

    // The host's reset: deactivate and activate.
    void reset()
    {
        plugin->setActive(false);
        plugin->setActive(true);
    }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out{std::vector<float>(in.size()), std::vector<float>(in.size())};
        for (std::size_t start = 0; start < in.size(); start += blockFrames) {
            const std::size_t frames = std::min(blockFrames, in.size() - start);
            auto block = plugin->block<Sample>(static_cast<Steinberg::int32>(frames));
            for (std::size_t i = 0; i < frames; ++i) {
                block.in(0, 0)[i] = in.left[start + i];
                block.in(0, 1)[i] = in.right[start + i];
            }
            for (const Change& c : pending)
                block.changes.add(c.id, normalise(c.id, c.stored));
            pending.clear();
            if (plugin->process(block) != Steinberg::kResultOk)
                throw std::runtime_error("process failed");
            for (std::size_t i = 0; i < frames; ++i) {
                out.left[start + i] = static_cast<float>(block.out(0, 0)[i]);
                out.right[start + i] = static_cast<float>(block.out(0, 1)[i]);
            }
        }
        return out;
    }

    std::vector<std::uint8_t> saveState()
    {
        const auto bytes = plugin->saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes) { return plugin->loadState(bytes) == Steinberg::kResultOk; }
    // The stored value, from the controller's normalised one.
    float value(std::uint32_t id) const
    {
        for (const StoredRange& r : storedRanges)
            if (r.id == id)
                return static_cast<float>(r.min + plugin->normalized(id) * (static_cast<double>(r.max) - r.min));
        throw std::invalid_argument("no such parameter");
    }

    vst3host::RecordingHandler handler; // declared first: outlives the instance
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> plugin;

private:
    std::vector<Change> pending;
    bool prepared = false;
};

} // namespace ReverbHost
