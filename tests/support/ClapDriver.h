/*
 * Runs a built CLAP plug-in library through ClapHost with the member set that HostDriver.h
 * describes. Parameter values set between blocks are queued in `pending` and sent as param-value
 * events with the first block of the next process() call. play() and stop() decide whether each
 * block carries a transport with tempo and beat position. A restart request is only noticed when
 * latency() is called, which reactivates the plug-in at the remembered rate before reading the
 * latency. The plug-in is loaded and created by the constructor, so activate() has to run before
 * any block is processed.
 */
#pragma once
// A built plug-in library in the CLAP test host (see HostDriver.h). Parameter
// values go as events with the next block; a restart request is answered as
// hosts do, by deactivating and activating again, which is when the plug-in
// announces a new latency.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/support/Bundles.h"
#include "tests/support/Buses.h"
#include "tests/support/HostDriver.h"

namespace kivtest {

class ClapDriver {
public:
    static constexpr const char* name = "Clap";
    using Sample = float;
    static std::string pathOf(std::string_view plugin) { return clapPath(plugin); }

    // CLAP values are stored values: the ranges are not needed.
    explicit ClapDriver(const std::string& path, std::span<const StoredRange> = {})
    {
        // A failure to load or to create throws, so a constructed driver always holds a created
        // plug-in.
        if (!host.load(path) || !host.create())
            throw std::runtime_error("cannot load " + path);
    }

    void activate(double rate)
    {
        // A second activate() deactivates first, so changing the rate never activates twice in a
        // row.
        if (active)
            host.deactivate();
        if (!host.activate(rate))
            throw std::runtime_error("activate failed");
        active = true;
        // The remembered rate is reused by latency() when it reactivates and by the transport to
        // turn frames into seconds.
        sampleRate = rate;
    }

    // CLAP takes the stored value as it is, so no conversion is needed; the value waits in
    // `pending` until the next block.
    void set(std::uint32_t id, float stored) { setHostValue(id, stored); }
    void play(double tempo)
    {
        playingTempo = tempo;
        // The counter restarts at zero, so the first playing block reports beat 0.
        framesPlayed = 0;
    }
    void stop() { playingTempo.reset(); }
    void setHostValue(std::uint32_t id, double value) { pending.push_back({id, value}); }
    std::optional<double> hostValueOf(std::uint32_t id, const char* text) const { return host.textToValue(id, text); }

    // Every bus of `in` (as many as the plug-in has input ports) through, in
    // blocks of `blockFrames`; returns every output port.
    Buses<float> process(const Buses<float>& in, std::size_t blockFrames)
    {
        // With an empty `in` there are zero frames: no block runs, the outputs come back empty,
        // and pending changes stay queued.
        const std::size_t frames = in.empty() ? 0 : in[0][0].size();
        const std::uint32_t inputs = host.portCount(true);
        const std::uint32_t outputs = host.portCount(false);
        Buses<float> out = filledBuses<float>(outputs, frames);
        // The last block may be shorter: 1000 frames in blocks of 512 run as 512 and then 488.
        for (std::size_t start = 0; start < frames; start += blockFrames) {
            const auto n = static_cast<std::uint32_t>(std::min(blockFrames, frames - start));
            Audio inPorts = stereoPorts(inputs, n);
            Audio outPorts = stereoPorts(outputs, n);
            // `in.at` throws when `in` has fewer buses than the plug-in has input ports.
            for (std::uint32_t b = 0; b < inputs; ++b)
                for (std::size_t c = 0; c < 2; ++c)
                    std::copy_n(in.at(b)[c].begin() + static_cast<std::ptrdiff_t>(start), n,
                                inPorts[b].channels[c].begin());
            // Every queued change goes out with the first block only, in the order it was queued,
            // and the queue is then emptied.
            EventList events;
            for (const Change& change : pending)
                events.paramValue(change.id, change.value);
            pending.clear();
            std::optional<clap_event_transport> transport;
            if (playingTempo) {
                // The beat position is seconds × tempo / 60: after 24000 frames at 48 kHz and 120
                // BPM that is 0.5 s, or beat 1.0. The counter only advances after this, so the
                // position marks the start of the block.
                const double seconds = static_cast<double>(framesPlayed) / sampleRate;
                transport = makeTransport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO |
                                              CLAP_TRANSPORT_HAS_BEATS_TIMELINE,
                                          *playingTempo, seconds * *playingTempo / 60.0, 0.0);
                framesPlayed += n;
            }
            // Only CLAP_PROCESS_ERROR throws; any other status is accepted.
            if (host.processBlock(inPorts, outPorts, events, transport ? &*transport : nullptr).status ==
                CLAP_PROCESS_ERROR)
                throw std::runtime_error("process failed");
            for (std::uint32_t b = 0; b < outputs; ++b)
                for (std::size_t c = 0; c < 2; ++c)
                    std::copy_n(outPorts[b].channels[c].begin(), n,
                                out[b][c].begin() + static_cast<std::ptrdiff_t>(start));
        }
        return out;
    }

    std::vector<float> run(const std::vector<float>& in, std::size_t blockFrames = 512)
    {
        // The same signal goes to both channels of every input port, and the two channels of
        // output port 0 have to match bit for bit (NaN counts as equal to itself).
        Buses<float> buses(host.portCount(true), Bus<float>{in, in});
        const Buses<float> out = process(buses, blockFrames);
        for (std::size_t i = 0; i < in.size(); ++i)
            if (!sameBits(out[0][0][i], out[0][1][i]))
                throw std::runtime_error("channels differ");
        return out[0][0];
    }

    std::uint32_t latency()
    {
        // Any number of requests since the last call leads to a single deactivate/activate at the
        // same rate, which is when the plug-in reports its new latency.
        if (host.calls.requestRestart != restartsSeen) {
            restartsSeen = host.calls.requestRestart;
            activate(sampleRate);
        }
        return host.latency();
    }
    int restartRequests() const { return host.calls.requestRestart; }

    std::vector<std::uint8_t> save()
    {
        const std::optional<std::vector<std::uint8_t>> bytes = host.saveState();
        if (!bytes)
            throw std::runtime_error("state save failed");
        return *bytes;
    }
    bool load(const std::vector<std::uint8_t>& bytes) { return host.loadState(bytes); }
    // `value()` throws when the host has no value for this id.
    double storedValue(std::uint32_t id) const { return host.paramValue(id).value(); }

    double meter()
    {
        const std::optional<double> value = host.gainAdjustment();
        if (!value)
            throw std::runtime_error("no gain-adjustment metering");
        return *value;
    }

    void pause()
    {
        host.stopProcessing();
        // Processing is stopped and started again, and a failed restart throws.
        if (!host.startProcessing())
            throw std::runtime_error("start_processing failed");
    }

    std::uint32_t parameterCount() const { return host.paramCount(); }
    // `paramInfo(index)` is dereferenced without a check, so the index has to be in range.
    std::string parameterName(std::uint32_t index) const { return host.paramInfo(index)->name; }
    std::uint32_t parameterId(std::uint32_t index) const { return host.paramInfo(index)->id; }
    bool automatable(std::uint32_t index) const
    {
        return (host.paramInfo(index)->flags & CLAP_PARAM_IS_AUTOMATABLE) != 0;
    }
    std::string text(std::uint32_t id, float stored) const { return host.valueToText(id, stored).value(); }
    std::optional<double> storedFromText(std::uint32_t id, const std::string& text) const
    {
        return host.textToValue(id, text.c_str());
    }

    ClapHost host;

private:
    struct Change {
        std::uint32_t id;
        double value;
    };
    std::vector<Change> pending;
    // While this is empty, blocks run with a null transport.
    std::optional<double> playingTempo;
    std::uint64_t framesPlayed = 0;
    bool active = false;
    double sampleRate = 48000.0;
    // This is the number of restart requests already answered by a reactivation, compared against
    // the host's count in latency().
    int restartsSeen = 0;
};

} // namespace kivtest
