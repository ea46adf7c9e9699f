#pragma once
// Everything one CLAP process call needs, set up once so that a block costs
// the plug-in's work and nothing else: the audio port structures, an input
// event list of fixed capacity and an output list that counts and drops.

#include <array>
#include <cstdint>
#include <vector>

#include <clap/events.h>
#include <clap/process.h>

#include "tests/hosts/clap/ClapInstance.h"

namespace kivtest {

// A parameter-value event of the core space for `param` (its id and cookie),
// at frame `time`, with no note, port, channel or key.
clap_event_param_value valueEvent(const ParamInfo& param, double value, std::uint32_t time, std::uint32_t flags);

class ClapBlock {
public:
    static constexpr std::uint32_t eventCapacity = 512;

    explicit ClapBlock(const ClapInstance& instance);

    // Queued for the next process or flush call, which then clears the queue.
    // Return false when the queue is full.
    bool queueValue(const ParamInfo& param, double value);
    bool queueModulation(const ParamInfo& param, double amount);

    // A playing transport at this tempo and position for the following blocks.
    void setTransport(double tempo, double beats, double seconds);

    // Channel pointers in port order, two per port: in[2 * port + channel].
    clap_process_status process(float* const* in, float* const* out, std::uint32_t frames);
    // The same with the caller's events in place of the queue, which stays as
    // it is: a benchmark builds many blocks' events before it times them.
    clap_process_status process(float* const* in, float* const* out, std::uint32_t frames,
                                const clap_input_events& events);
    // clap_plugin_params.flush with the queued events; false without the extension.
    bool flush();

    std::uint32_t lastOutputEvents() const { return outputCount; }

private:
    union Event {
        clap_event_header header;
        clap_event_param_value value;
        clap_event_param_mod mod;
    };

    clap_process_status run(float* const* in, float* const* out, std::uint32_t frames,
                            const clap_input_events* events);
    static std::uint32_t inputSize(const clap_input_events* list);
    static const clap_event_header* inputGet(const clap_input_events* list, std::uint32_t index);
    static bool outputPush(const clap_output_events* list, const clap_event_header* event);

    const ClapInstance& instance;
    const clap_plugin_params* paramsExt;
    std::array<Event, eventCapacity> events{};
    std::uint32_t eventCount = 0;
    std::uint32_t outputCount = 0;
    clap_input_events inEvents{};
    clap_output_events outEvents{};
    clap_event_transport transport{};
    bool hasTransport = false;
    std::int64_t steadyTime = 0;
    std::vector<float*> inChannels;
    std::vector<float*> outChannels;
    std::vector<clap_audio_buffer> inBuffers;
    std::vector<clap_audio_buffer> outBuffers;
};

} // namespace kivtest
