#pragma once
// kiv::clap::Plugin<T>: one CLAP instance of the effect T. It owns the effect,
// the clap_plugin structure the host holds, and what it keeps of the host: its
// extensions, the block's transport, the sample rate and the latency.
//
// The lifecycle is here; block processing and events are in Process.h, the C
// callbacks in Callbacks.h and the extensions in Extensions.h.

#include <atomic>
#include <cmath>
#include <cstdint>

#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include "kiv/EffectTraits.h"
#include "kiv/IHost.h"
#include "kiv/Noncopymovable.h"
#include "kiv/ParameterIndex.h"
#include "kiv/State.h"
#include "kiv/SampleRate.h"
#include "kiv/Tail.h"
#include "kiv/Transport.h"
#include "kiv/clap/LaterItems.h"

namespace kiv::clap {

template <class T>
class Plugin : public noncopymovable, private IHost {
    static_assert(Effect<T>, "a CLAP plug-in needs an effect class derived from kiv::PluginBase with "
                             "setSampleRate, reset, parameterChanged and 32/64-bit process");

public:
    // The host's functions are not called here: init looks up its extensions.
    // The parameters' values at construction are their defaults.
    Plugin(const clap_host* host, const clap_plugin_descriptor* descriptor, std::uint32_t chunkId)
        : plugin(static_cast<IHost&>(*this)), host(host), chunkId(chunkId)
    {
        clapPlugin.desc = descriptor;
        clapPlugin.plugin_data = this;
        recordDefaults(plugin.params);
    }
    ~Plugin() override = default;

    // The adapter behind a host's plug-in pointer, or nullptr for a pointer we never made.
    static Plugin* from(const clap_plugin* p)
    {
        return p != nullptr ? static_cast<Plugin*>(p->plugin_data) : nullptr;
    }

    // Looks up the host's state, latency, params and tail extensions, indexes the
    // parameters and posts every one, so the first block dispatches and
    // reports them all.
    void init()
    {
        if (host != nullptr && host->get_extension != nullptr) {
            hostState = static_cast<const clap_host_state*>(host->get_extension(host, CLAP_EXT_STATE));
            hostLatency = static_cast<const clap_host_latency*>(host->get_extension(host, CLAP_EXT_LATENCY));
            hostParams = static_cast<const clap_host_params*>(host->get_extension(host, CLAP_EXT_PARAMS));
            if constexpr (OffersTail<T>)
                hostTail = static_cast<const clap_host_tail*>(host->get_extension(host, CLAP_EXT_TAIL));
        }
        paramIndex = ParameterIndex(plugin.params);
        postAllParameters(plugin);
    }

    // False, changing nothing, for a rate outside [1 Hz, 768 kHz]. Otherwise the
    // effect gets the rate rounded (halves away from zero) and a reset, and a
    // latency set since the last activate is announced. The host asks for the
    // tail after activating, so the tail at the new rate needs no notice.
    bool activate(double rate)
    {
        if (!acceptableSampleRate(rate))
            return false;
        processing = false;
        sampleRate = static_cast<std::int32_t>(std::lround(rate));
        activating = true;
        plugin.setSampleRate(sampleRate);
        plugin.reset();
        activating = false;
        toldTail.store(reportedTail(tailOf(plugin)), std::memory_order_relaxed);
        const std::uint32_t current = latency.load(std::memory_order_relaxed);
        if (hostLatency != nullptr && hostLatency->changed != nullptr &&
            current != reportedLatency.load(std::memory_order_relaxed)) {
            reportedLatency.store(current, std::memory_order_relaxed);
            hostLatency->changed(host);
        }
        return true;
    }

    void deactivate() { processing = false; }
    void startProcessing()
    {
        processing = true;
        plugin.reset();
    }
    void stopProcessing() { processing = false; }
    void reset() { plugin.reset(); }

    clap_process_status process(const clap_process& block);
    // Main or audio thread: the tail for the host's query, remembered as told.
    std::uint32_t readTail()
    {
        const std::uint32_t tail = reportedTail(tailOf(plugin));
        toldTail.store(tail, std::memory_order_relaxed);
        return tail < INT32_MAX ? tail : INT32_MAX;
    }
    // Audio thread, after the block's parameter changes: when a setting moved
    // (here or in a flush), a tail other than the one told is announced
    // (kiv::reportedTail's rounding keeps this rare). A setting that keeps
    // moving has its tail looked at once every kiv::tailCheckFrames frames,
    // and once more after it stops; `frames`, the block's, count after the look.
    void announceTail(std::uint32_t frames)
    {
        if constexpr (OffersTail<T>) {
            const bool due = tailUnchecked && framesSinceTailCheck >= tailCheckFrames;
            if (due)
                framesSinceTailCheck = 0;
            const std::uint32_t room = tailCheckFrames - framesSinceTailCheck;
            framesSinceTailCheck = frames >= room ? tailCheckFrames : framesSinceTailCheck + frames;
            if (!due)
                return;
            tailUnchecked = false;
            const std::uint32_t tail = reportedTail(plugin.tailFrames());
            if (tail == toldTail.load(std::memory_order_relaxed))
                return;
            toldTail.store(tail, std::memory_order_relaxed);
            if (hostTail != nullptr && hostTail->changed != nullptr)
                hostTail->changed(host);
        }
    }
    void handleEvents(const clap_input_events* in, const clap_output_events* out);

    T plugin;
    ParameterIndex paramIndex;
    const clap_host* host;
    const clap_host_latency* hostLatency = nullptr;
    const clap_host_params* hostParams = nullptr;
    const clap_host_state* hostState = nullptr;
    const clap_host_tail* hostTail = nullptr;
    Transport transport{};
    std::int32_t sampleRate = 0;
    // Written by the effect on the audio thread, read by activate on the main
    // thread while inactive: whole 32-bit accesses.
    std::atomic<std::uint32_t> reportedLatency{0};
    std::atomic<std::uint32_t> latency{0};
    // The tail last told to the host (reportedTail's value), and whether a
    // setting moved since it was last compared (audio thread, or main thread
    // while inactive: never both at once).
    std::atomic<std::uint32_t> toldTail{0};
    bool tailUnchecked = false;
    // Frames processed since the tail was last looked at, up to tailCheckFrames.
    std::uint32_t framesSinceTailCheck = tailCheckFrames;
    // True from creation until the first activate; read by updateParameter.
    std::atomic<bool> processing{true};
    // While activate runs the effect: a latency set then is announced by that
    // same activate, so it needs no restart.
    std::atomic<bool> activating{false};
    const std::uint32_t chunkId;
    clap_plugin clapPlugin{};

private:
    // Any thread (the effect calls it from parameterChanged on the audio
    // thread): the host restarts us and activate announces the new value.
    void setLatency(std::uint32_t samples) override
    {
        if (samples == latency.load(std::memory_order_relaxed))
            return;
        latency.store(samples, std::memory_order_relaxed);
        if (samples != reportedLatency.load(std::memory_order_relaxed) && !activating && host != nullptr &&
            host->request_restart != nullptr)
            host->request_restart(host);
    }
    // The value itself reaches the host as an output event of the next process
    // or flush (the effect has posted its id); outside processing ask for a flush.
    void updateParameter(const Parameter&) override
    {
        if (!processing.load(std::memory_order_relaxed) && hostParams != nullptr &&
            hostParams->request_flush != nullptr)
            hostParams->request_flush(host);
    }
    // Audio thread, during the effect's process.
    Transport getTransport() override { return transport; }
    // Any thread: CLAP hosts learn of gestures through their own events only.
    void touchParameter(std::uint32_t) override {}
    // Main thread.
    void markDirty() override
    {
        if (hostState != nullptr && hostState->mark_dirty != nullptr)
            hostState->mark_dirty(host);
    }
};

} // namespace kiv::clap
