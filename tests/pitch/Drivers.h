/*
 * Two drivers with the same members let one templated test run unchanged through either host. A
 * test calls set, which only queues the value; the next call to run hands it over with the first
 * block it processes and then drops it. run cuts the input into blocks of at most blockFrames,
 * copies each into the host's buffers, processes it and appends the output. A shown value first
 * goes through stored(); the CLAP driver sends that stored value as it is, while the VST3 driver
 * maps it onto 0 to 1 over storedRange(). Each constructor loads and starts the plug-in and throws
 * std::runtime_error if it cannot.
 */
#pragma once
// The built twPitch library in the project's CLAP and VST3 test hosts, behind
// one interface so that the host-level tests run the same checks through
// CLAP (32-bit samples) and VST3 (32- and 64-bit samples). Values are given
// as shown (semitones, milliseconds, percent, list index); each driver hands
// them over the way its standard does.

#include <algorithm>
#include <cmath>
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
#include "tests/support/Stereo.h"

namespace PitchHost {

enum Id : std::uint32_t { Detune = 0, WindowSize = 1, Overlap = 2, WindowMode = 3 };

using kivtest::Stereo;

// Shown value to stored value: Window Size is stored as log2 of milliseconds.
inline float stored(std::uint32_t id, float shown) { return id == WindowSize ? std::log2(shown) : shown; }

// The stored range each parameter publishes.
inline std::pair<float, float> storedRange(std::uint32_t id)
{
    // Any id other than the three named ones, Window Mode included, gets 0 to 1. Window Size is 2
    // to 800 ms on a log2 scale, so 100 ms normalizes to (6.644 − 1) / (9.644 − 1) ≈ 0.653.
    switch (id) {
    case Detune: return {-12.0f, 12.0f};
    case WindowSize: return {std::log2(2.0f), std::log2(800.0f)};
    case Overlap: return {0.0f, 100.0f};
    default: return {0.0f, 1.0f};
    }
}

class ClapDriver {
public:
    static constexpr const char* name = "Clap";
    static constexpr bool unitInText = true;
    using Sample = float;

    explicit ClapDriver(double rate = 48000.0)
    {
        // The three steps run in order, and the first one to fail skips the rest and leads to the
        // throw.
        if (!host.load(kivtest::clapPath("twPitch")) || !host.create() || !host.activate(rate))
            throw std::runtime_error("cannot start twPitch through CLAP");
    }

    void set(std::uint32_t id, float shown) { events.paramValue(id, stored(id, shown)); }

    // Processes `in` in blocks; values set before go with the first block.
    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t at = 0; at < in.size(); at += blockFrames) {
            // The last block takes whatever is left. For example, 1200 frames at 512 gives blocks
            // of 512, 512 and 176.
            const auto frames = static_cast<std::uint32_t>(std::min(blockFrames, in.size() - at));
            kivtest::Audio inputs = kivtest::stereoPorts(1, frames), outputs = kivtest::stereoPorts(1, frames);
            for (std::uint32_t i = 0; i < frames; ++i) {
                inputs[0].channels[0][i] = static_cast<float>(in.left[at + i]);
                inputs[0].channels[1][i] = static_cast<float>(in.right[at + i]);
            }
            // Only an error status throws; every other status counts as success.
            if (host.processBlock(inputs, outputs, events).status == CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            // Emptying the list here makes each queued value go with exactly one block.
            events = {};
            out.left.insert(out.left.end(), outputs[0].channels[0].begin(), outputs[0].channels[0].end());
            out.right.insert(out.right.end(), outputs[0].channels[1].begin(), outputs[0].channels[1].end());
        }
        return out;
    }

    // Stops and starts processing, as a host does between two playbacks.
    void pause()
    {
        host.stopProcessing();
        if (!host.startProcessing())
            throw std::runtime_error("start_processing failed");
    }

    std::uint32_t parameterCount() const { return host.paramCount(); }
    std::string parameterName(std::uint32_t index) const { return host.paramInfo(index)->name; }
    std::uint32_t parameterId(std::uint32_t index) const { return host.paramInfo(index)->id; }
    bool automatable(std::uint32_t id) const
    {
        return (host.paramInfoById(id)->flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
    }
    std::string text(std::uint32_t id, float shown) const { return *host.valueToText(id, stored(id, shown)); }
    std::optional<double> storedFromText(std::uint32_t id, const std::string& text) const
    {
        // CLAP parses text straight to a stored value, so no scaling is needed.
        return host.textToValue(id, text.c_str());
    }
    double storedValue(std::uint32_t id) const { return *host.paramValue(id); }
    std::vector<std::uint8_t> save() { return *host.saveState(); }
    bool load(const std::vector<std::uint8_t>& bytes) { return host.loadState(bytes); }

    // Kept public so that tests can drive the host directly.
    kivtest::ClapHost host;

private:
    kivtest::EventList events;
};

template <class SampleType>
class Vst3Driver {
public:
    static constexpr const char* name = std::is_same_v<SampleType, float> ? "Vst3_32" : "Vst3_64";
    static constexpr bool unitInText = false;
    using Sample = SampleType;

    explicit Vst3Driver(double rate = 48000.0)
    {
        // The handler is passed to prepare, which is why it is declared before the module and the
        // instance.
        plugin->prepare({rate, std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64,
                         4096, &handler});
        plugin->processor->setProcessing(true);
    }

    // The value is normalized right away and kept until the next run.
    void set(std::uint32_t id, float shown) { pending.push_back({id, normalised(id, stored(id, shown))}); }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t at = 0; at < in.size(); at += blockFrames) {
            const auto frames = static_cast<Steinberg::int32>(std::min(blockFrames, in.size() - at));
            auto block = plugin->block<Sample>(frames);
            for (Steinberg::int32 i = 0; i < frames; ++i) {
                block.in(0, 0)[i] = static_cast<Sample>(in.left[at + static_cast<std::size_t>(i)]);
                block.in(0, 1)[i] = static_cast<Sample>(in.right[at + static_cast<std::size_t>(i)]);
            }
            // Queued changes go with the first block of this run only.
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

    void pause()
    {
        // Processing is switched off before deactivating and back on after reactivating, matching
        // the order in which the constructor started it.
        plugin->processor->setProcessing(false);
        plugin->setActive(false);
        plugin->setActive(true);
        plugin->processor->setProcessing(true);
    }

    std::uint32_t parameterCount() const
    {
        return static_cast<std::uint32_t>(plugin->controller->getParameterCount());
    }
    std::string parameterName(std::uint32_t index) const
    {
        return vst3host::narrow(plugin->parameterInfo(static_cast<Steinberg::int32>(index)).title);
    }
    std::uint32_t parameterId(std::uint32_t index) const
    {
        return plugin->parameterInfo(static_cast<Steinberg::int32>(index)).id;
    }
    bool automatable(std::uint32_t id) const
    {
        return (plugin->parameterInfo(static_cast<Steinberg::int32>(id)).flags &
                Steinberg::Vst::ParameterInfo::kCanAutomate) != 0;
    }
    std::string text(std::uint32_t id, float shown) const { return plugin->text(id, normalised(id, stored(id, shown))); }
    std::optional<double> storedFromText(std::uint32_t id, const std::string& text) const
    {
        const std::optional<double> n = plugin->valueOf(id, text);
        if (!n)
            return std::nullopt;
        // Undoes normalised(). For Detune, 0.75 gives 0.75 × 24 − 12 = 6 semitones.
        const auto [min, max] = storedRange(id);
        return *n * (static_cast<double>(max) - min) + min;
    }
    double storedValue(std::uint32_t id) const
    {
        const auto [min, max] = storedRange(id);
        // Reads the instance's normalized value and scales it into storedRange, so results compare
        // directly with the CLAP driver's stored values.
        return plugin->normalized(id) * (static_cast<double>(max) - min) + min;
    }
    std::vector<std::uint8_t> save() { return *plugin->saveState(); }
    bool load(const std::vector<std::uint8_t>& bytes) { return plugin->loadState(bytes) == Steinberg::kResultOk; }

    vst3host::RecordingHandler handler; // declared first: outlives the instance
    vst3host::Module module{kivtest::vst3Path("twPitch")};
    // Members are built in declaration order, so the module is loaded before the instance is
    // created from it, and the instance is destroyed before the module.
    std::unique_ptr<vst3host::Instance> plugin = module.createInstance();

private:
    static double normalised(std::uint32_t id, float storedValue)
    {
        const auto [min, max] = storedRange(id);
        // For Detune, a stored value of 6 gives (6 + 12) / 24 = 0.75.
        return (static_cast<double>(storedValue) - min) / (static_cast<double>(max) - min);
    }
    struct Change {
        std::uint32_t id;
        double value;
    };
    // Changes waiting for the next run; run empties the list once they are handed over.
    std::vector<Change> pending;
};

} // namespace PitchHost
