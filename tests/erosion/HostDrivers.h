#pragma once
// The built twErosion library in the project's CLAP and VST3 test hosts, behind
// one interface so that one set of tests runs through both standards and both
// VST3 sample sizes. Values are given as stored values; each driver hands them
// over the way its standard does (CLAP as they are, VST3 normalised over the
// stored range, chosen so that the plug-in stores exactly the value given).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Signals.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"

namespace ErosionHost {

using ErosionTest::Stereo;

enum Id : std::uint32_t { Mode = 0, Source = 1, Frequency = 2, Q = 3, Depth = 4 };

struct StoredRange {
    float min;
    float max;
};

// The stored ranges twErosion publishes, by id.
inline StoredRange storedRange(std::uint32_t id)
{
    switch (id) {
    case Mode:
        return {0.0f, 1.0f};
    case Source:
        return {0.0f, 2.0f};
    case Frequency:
        return {std::log2(40.0f), std::log2(16000.0f)};
    default:
        return {0.0f, 100.0f};
    }
}

// A pending change, applied with the next block.
struct Change {
    std::uint32_t id;
    double value;
};

class ClapDriver {
public:
    static constexpr const char* name = "Clap";
    using Sample = float;

    explicit ClapDriver(double rate = 48000.0)
    {
        if (!host.load(kivtest::clapPath("twErosion")) || !host.create() || !host.activate(rate))
            throw std::runtime_error("cannot load and activate twErosion");
    }

    void set(std::uint32_t id, float stored) { pending.push_back({id, stored}); }

    // Processes `in` in blocks; the pending values go with the first block.
    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t start = 0; start < in.left.size(); start += blockFrames) {
            const auto frames = static_cast<std::uint32_t>(std::min(blockFrames, in.left.size() - start));
            kivtest::Audio inputs = kivtest::stereoPorts(1, frames), outputs = kivtest::stereoPorts(1, frames);
            for (std::uint32_t i = 0; i < frames; ++i) {
                inputs[0].channels[0][i] = static_cast<float>(in.left[start + i]);
                inputs[0].channels[1][i] = static_cast<float>(in.right[start + i]);
            }
            kivtest::EventList events;
            for (const Change& c : pending)
                events.paramValue(c.id, c.value);
            pending.clear();
            if (host.processBlock(inputs, outputs, events).status == CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            out.left.insert(out.left.end(), outputs[0].channels[0].begin(), outputs[0].channels[0].end());
            out.right.insert(out.right.end(), outputs[0].channels[1].begin(), outputs[0].channels[1].end());
        }
        return out;
    }

    // Whether the plug-in holds exactly this stored value.
    bool holds(std::uint32_t id, float stored) const { return host.paramValue(id) == static_cast<double>(stored); }

    std::vector<std::uint8_t> saveState()
    {
        auto bytes = host.saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes) { return host.loadState(bytes); }

    kivtest::ClapHost host;

private:
    std::vector<Change> pending;
};

template <class S>
class Vst3Driver {
public:
    static constexpr const char* name = sizeof(S) == 4 ? "Vst3f32" : "Vst3f64";
    using Sample = S;

    explicit Vst3Driver(double rate = 48000.0)
    {
        plugin->prepare({rate, sizeof(S) == 4 ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64, 4096, &handler});
    }

    void set(std::uint32_t id, float stored) { pending.push_back({id, normalise(id, stored)}); }

    Stereo run(const Stereo& in, std::size_t blockFrames = 512)
    {
        Stereo out;
        for (std::size_t start = 0; start < in.left.size(); start += blockFrames) {
            const auto frames = static_cast<Steinberg::int32>(std::min(blockFrames, in.left.size() - start));
            auto block = plugin->template block<S>(frames);
            for (Steinberg::int32 i = 0; i < frames; ++i) {
                block.in(0, 0)[i] = static_cast<S>(in.left[start + static_cast<std::size_t>(i)]);
                block.in(0, 1)[i] = static_cast<S>(in.right[start + static_cast<std::size_t>(i)]);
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

    bool holds(std::uint32_t id, float stored) const
    {
        const StoredRange r = storedRange(id);
        return plugin->normalized(id) == static_cast<double>((stored - r.min) / (r.max - r.min));
    }

    std::vector<std::uint8_t> saveState()
    {
        auto bytes = plugin->saveState();
        if (!bytes)
            throw std::runtime_error("save failed");
        return *bytes;
    }
    bool loadState(const std::vector<std::uint8_t>& bytes) { return plugin->loadState(bytes) == Steinberg::kResultOk; }

    // A normalised value that the plug-in turns back into exactly `stored`
    // ((max - min) x float(n) + min in single precision), found among the
    // floats next to the plain quotient.
    static double normalise(std::uint32_t id, float stored)
    {
        const StoredRange r = storedRange(id);
        float n = static_cast<float>((static_cast<double>(stored) - r.min) / (static_cast<double>(r.max) - r.min));
        for (int i = 0; i < 8; ++i) {
            for (const float candidate : {n, std::nextafter(n, 0.0f), std::nextafter(n, 1.0f)})
                if (std::clamp((r.max - r.min) * candidate + r.min, r.min, r.max) == stored)
                    return candidate;
            n = std::nextafter(n, (r.max - r.min) * n + r.min < stored ? 1.0f : 0.0f);
        }
        throw std::runtime_error("no normalised value gives " + std::to_string(stored));
    }

    vst3host::RecordingHandler handler; // declared first: outlives the instance
    vst3host::Module module{kivtest::vst3Path("twErosion")};
    std::unique_ptr<vst3host::Instance> plugin = module.createInstance();

private:
    std::vector<Change> pending;
};

} // namespace ErosionHost
