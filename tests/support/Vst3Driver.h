/*
 * Loads one VST3 module, creates one instance and drives it block by block for tests written
 * against a shared driver shape; name, pathOf and sampleSize pick the float or wider-sample
 * variant. activate prepares the instance on its first call and afterwards only changes the rate.
 * Queued changes in pending go to the next process call, and play and stop decide whether blocks
 * carry a ProcessContext. Stored values are mapped to and from normalised values over the
 * StoredRange span given to the constructor, which is only viewed, so its storage must outlive the
 * driver.
 */
#pragma once
// A built plug-in library in the VST3 test host (see HostDriver.h), with 32-
// or 64-bit samples. Parameter changes go into the next block's queues; a
// latency restart is answered as hosts do, by deactivating, reading the
// latency and activating again.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <pslextensions/ipslgainreduction.h>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/support/Buses.h"
#include "tests/support/HostDriver.h"

namespace kivtest {

template <class SampleType>
class Vst3Driver {
public:
    using Sample = SampleType;
    static constexpr const char* name = std::is_same_v<Sample, float> ? "Vst3" : "Vst3Double";
    static std::string pathOf(std::string_view plugin) { return vst3Path(plugin); }
    // Float gives kSample32 and every other Sample gives kSample64; prepare and setupProcessing
    // are both told this size.
    static constexpr Steinberg::int32 sampleSize =
        std::is_same_v<Sample, float> ? Steinberg::Vst::kSample32 : Steinberg::Vst::kSample64;

    // `ranges`: the stored ranges that set() normalises over.
    explicit Vst3Driver(const std::string& path, std::span<const StoredRange> ranges = {})
        : module(path), plugin(module.createInstance()), ranges(ranges)
    {
    }

    // The first call prepares the instance; later calls change the rate the
    // way hosts do (deactivate, setupProcessing, activate).
    void activate(double rate)
    {
        sampleRate = rate;
        if (!prepared) {
            // Both branches announce 4096 as the maximum block size; the handler passed here is
            // the one whose restart count latency() compares.
            plugin->prepare({rate, sampleSize, 4096, &handler});
            prepared = true;
            return;
        }
        plugin->setActive(false);
        plugin->setupProcessing(rate, sampleSize, 4096);
        plugin->setActive(true);
    }

    void set(std::uint32_t id, float stored) { setHostValue(id, normaliseStored(ranges, id, stored)); }
    void play(double tempo)
    {
        playingTempo = tempo;
        // Each play restarts project time at frame zero; stop keeps the count, but the next play
        // clears it.
        framesPlayed = 0;
    }
    void stop() { playingTempo.reset(); }
    // Several changes to one id are all kept and added in order to the same block.
    void setHostValue(std::uint32_t id, double normalized) { pending.push_back({id, normalized}); }
    std::optional<double> hostValueOf(std::uint32_t id, const char* text) const { return plugin->valueOf(id, text); }

    // Every input bus from `in`, in blocks of `blockFrames`; returns every output bus.
    Buses<Sample> process(const Buses<Sample>& in, std::size_t blockFrames)
    {
        // The frame count comes from the left channel of input bus 0; an empty in gives zero
        // frames, so no block runs.
        const std::size_t frames = in.empty() ? 0 : in[0][0].size();
        const int inputs = plugin->inputBuses();
        const int outputs = plugin->outputBuses();
        Buses<Sample> out = filledBuses<Sample>(static_cast<std::size_t>(outputs), frames);
        // Example: 1000 frames in blocks of 512 run as one block of 512 and one of 488 frames.
        for (std::size_t start = 0; start < frames; start += blockFrames) {
            const std::size_t n = std::min(blockFrames, frames - start);
            auto block = plugin->block<Sample>(static_cast<Steinberg::int32>(n));
            // in.at throws std::out_of_range when in has fewer buses than the plug-in declares
            // inputs.
            for (int b = 0; b < inputs; ++b)
                for (int c = 0; c < 2; ++c)
                    std::copy_n(in.at(static_cast<std::size_t>(b))[static_cast<std::size_t>(c)].begin() +
                                    static_cast<std::ptrdiff_t>(start),
                                n, block.in(b, c));
            // Every queued change goes into the first block only; later blocks of this call carry
            // none.
            for (const Change& change : pending)
                block.changes.add(change.id, change.value);
            pending.clear();
            if (playingTempo) {
                Steinberg::Vst::ProcessContext context{};
                context.state = Steinberg::Vst::ProcessContext::kPlaying | Steinberg::Vst::ProcessContext::kTempoValid |
                    Steinberg::Vst::ProcessContext::kProjectTimeMusicValid;
                context.sampleRate = sampleRate;
                context.tempo = *playingTempo;
                context.projectTimeSamples = static_cast<Steinberg::Vst::TSamples>(framesPlayed);
                // Beats from frames: 24000 frames at 48000 Hz and 120 bpm give 0.5 s times 2 beats
                // per second, so 1.0.
                context.projectTimeMusic = static_cast<double>(framesPlayed) / sampleRate * *playingTempo / 60.0;
                block.context = context;
                // Advanced only after the context is filled, so the first block starts at 0 and
                // the next one at n.
                framesPlayed += n;
            }
            // A failing block throws, and the output gathered so far is dropped.
            if (plugin->process(block) != Steinberg::kResultOk)
                throw std::runtime_error("process failed");
            for (int b = 0; b < outputs; ++b)
                for (int c = 0; c < 2; ++c)
                    std::copy_n(block.out(b, c), n,
                                out[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)].begin() +
                                    static_cast<std::ptrdiff_t>(start));
        }
        return out;
    }

    std::vector<Sample> run(const std::vector<Sample>& in, std::size_t blockFrames = 512)
    {
        // The same mono signal feeds both channels of every input bus; only output bus 0 is
        // checked and returned.
        Buses<Sample> buses(static_cast<std::size_t>(plugin->inputBuses()), Bus<Sample>{in, in});
        const Buses<Sample> out = process(buses, blockFrames);
        for (std::size_t i = 0; i < in.size(); ++i)
            if (!sameBits(out[0][0][i], out[0][1][i]))
                throw std::runtime_error("channels differ");
        return out[0][0];
    }

    std::uint32_t latency()
    {
        // Several restarts since the last call are answered by one deactivate, read and activate
        // cycle; with no new restart the latency is read directly.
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

    std::vector<std::uint8_t> save()
    {
        const std::optional<std::vector<std::uint8_t>> bytes = plugin->saveState();
        if (!bytes)
            throw std::runtime_error("state save failed");
        return *bytes;
    }
    bool load(const std::vector<std::uint8_t>& bytes) { return plugin->loadState(bytes) == Steinberg::kResultOk; }
    // The controller's normalised value mapped back over the stored range.
    double storedValue(std::uint32_t id) const
    {
        // Linear mapping: for min -60 and max 12, normalised 0.5 gives -24. An id missing from
        // ranges throws.
        for (const StoredRange& r : ranges)
            if (r.id == id)
                return plugin->normalized(id) * (static_cast<double>(r.max) - r.min) + r.min;
        throw std::out_of_range("no stored range for id " + std::to_string(id));
    }

    double meter()
    {
        // A plug-in that does not offer this interface makes meter() throw.
        auto info = plugin->query<Presonus::IGainReductionInfo>();
        if (!info)
            throw std::runtime_error("no gain-reduction interface");
        return info->getGainReductionValueInDb();
    }

    void pause()
    {
        plugin->processor->setProcessing(false);
        plugin->setActive(false);
        plugin->setActive(true);
        plugin->processor->setProcessing(true);
    }

    // parameterName, parameterId and automatable take an index below this count; text and
    // storedFromText take parameter ids instead.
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
    bool automatable(std::uint32_t index) const
    {
        return (plugin->parameterInfo(static_cast<Steinberg::int32>(index)).flags &
                Steinberg::Vst::ParameterInfo::kCanAutomate) != 0;
    }
    std::string text(std::uint32_t id, float stored) const
    {
        return plugin->text(id, normaliseStored(ranges, id, stored));
    }
    // The normalised value of the text mapped back over the stored range.
    std::optional<double> storedFromText(std::uint32_t id, const std::string& text) const
    {
        // Text the controller cannot parse gives nullopt before the range lookup, so even an id
        // without a stored range returns nullopt rather than throwing.
        const std::optional<double> normalized = plugin->valueOf(id, text);
        if (!normalized)
            return std::nullopt;
        for (const StoredRange& r : ranges)
            if (r.id == id)
                return *normalized * (static_cast<double>(r.max) - r.min) + r.min;
        throw std::out_of_range("no stored range for id " + std::to_string(id));
    }

    vst3host::RecordingHandler handler; // declared first: outlives the instance
    // Declared after handler and before plugin, so the instance is destroyed first and the module
    // next.
    vst3host::Module module;
    std::unique_ptr<vst3host::Instance> plugin;

private:
    struct Change {
        std::uint32_t id;
        double value;
    };
    std::span<const StoredRange> ranges;
    std::vector<Change> pending;
    // Empty while stopped; process then sets no context.
    std::optional<double> playingTempo;
    std::uint64_t framesPlayed = 0;
    double sampleRate = 48000.0;
    bool prepared = false;
    // The handler restart count that latency() last answered.
    int restartsSeen = 0;
};

} // namespace kivtest
