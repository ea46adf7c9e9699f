#pragma once
// The "clap.audio-ports", "clap.latency", "clap.tail" and
// "clap.gain-adjustment-metering/0" extensions of kiv::clap::Plugin<T>.

#include <cstdint>
#include <cstring>

#include <clap/ext/audio-ports.h>
#include <clap/ext/latency.h>

#include "kiv/EffectTraits.h"
#include "kiv/clap/LaterItems.h"
#include "kiv/clap/Plugin.h"

namespace kiv::clap {

// Every port is stereo and 32-bit (process reads data32 only) and carries the
// name the effect gives its bus, as in VST3. Port 0 of either direction is the
// main port and pairs in place with its counterpart.
inline void describePort(std::uint32_t index, const char* name, clap_audio_port_info& info)
{
    info = clap_audio_port_info{};
    info.id = index;
    std::strncpy(info.name, name, sizeof info.name - 1);
    info.flags = CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
    if (index == 0)
        info.flags |= CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    info.in_place_pair = index == 0 ? 0 : CLAP_INVALID_ID;
}

template <class T>
struct AudioPortsExtension {
    // Main thread.
    static std::uint32_t count(const clap_plugin*, bool isInput)
    {
        return static_cast<std::uint32_t>(isInput ? inputBusCount<T> : outputBusCount<T>);
    }

    // Main thread.
    static bool get(const clap_plugin* p, std::uint32_t index, bool isInput, clap_audio_port_info* info)
    {
        if (info == nullptr || index >= count(p, isInput))
            return false;
        describePort(index, (isInput ? inputBusNames<T>() : outputBusNames<T>())[index], *info);
        return true;
    }

    static constexpr clap_plugin_audio_ports table{&count, &get};
};

template <class T>
struct LatencyExtension {
    // Main thread: the latency last announced in activate.
    static std::uint32_t get(const clap_plugin* p)
    {
        const Plugin<T>* self = Plugin<T>::from(p);
        return self != nullptr ? self->reportedLatency.load(std::memory_order_relaxed) : 0;
    }

    static constexpr clap_plugin_latency table{&get};
};

template <class T>
struct TailExtension {
    static_assert(OffersTail<T>);

    // Main or audio thread: the effect's tail as kiv::reportedTail rounds it;
    // an infinite one as INT32_MAX, which CLAP reads as infinite.
    static std::uint32_t get(const clap_plugin* p)
    {
        try {
            Plugin<T>* self = Plugin<T>::from(p);
            return self != nullptr ? self->readTail() : 0;
        } catch (...) {
            return 0;
        }
    }

    static constexpr clap_plugin_tail table{&get};
};

template <class T>
struct MeteringExtension {
    static_assert(OffersGainReduction<T>);

    // Audio thread: the effect's gain change in dB since the previous call
    // (each call restarts its measurement).
    static double get(const clap_plugin* p)
    {
        try {
            Plugin<T>* self = Plugin<T>::from(p);
            return self != nullptr ? static_cast<double>(self->plugin.gainReductionDb()) : 0.0;
        } catch (...) {
            return 0.0;
        }
    }

    static constexpr clap_plugin_gain_adjustment_metering table{&get};
};

} // namespace kiv::clap
