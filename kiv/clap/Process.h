#pragma once
// Block processing and event handling of kiv::clap::Plugin<T>. Audio thread
// (flush: also the main thread while inactive): nothing here waits, allocates
// or lets an exception out.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <clap/events.h>
#include <clap/process.h>

#include "kiv/AudioBus.h"
#include "kiv/Recovery.h"
#include "kiv/clap/Events.h"
#include "kiv/clap/Plugin.h"

namespace kiv::clap {

// Views of the first buses.size() host buffers as stereo buses. False when the
// host passed fewer ports than that, a port with fewer than two channels, or a
// missing 32-bit buffer: the effect is then not called, so nothing reads or
// writes outside what the host gave.
template <std::size_t N>
bool wrapBuffers(const clap_audio_buffer* buffers, std::uint32_t count, std::array<AudioBus<float>, N>& buses)
{
    if (N == 0)
        return true;
    if (buffers == nullptr || count < N)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        const clap_audio_buffer& b = buffers[i];
        if (b.channel_count < 2 || b.data32 == nullptr || b.data32[0] == nullptr || b.data32[1] == nullptr)
            return false;
        buses[i] = AudioBus<float>{false, b.data32, 2};
    }
    return true;
}

// A parameter event's parameter: the one with its id. A cookie is ours to
// dereference only when it is one of the effect's parameters, so a cookie that
// does not match the id is looked for among them, never trusted blindly.
inline Parameter* eventParameter(const ParameterIndex& index, const std::vector<Parameter*>& params,
                                 clap_id id, void* cookie)
{
    Parameter* byId = index.find(id);
    if (cookie == nullptr || cookie == byId)
        return byId;
    for (Parameter* p : params)
        if (p == cookie)
            return p;
    return nullptr;
}

template <class T>
clap_process_status Plugin<T>::process(const clap_process& block)
{
    handleEvents(block.in_events, block.out_events);
    announceTail(block.frames_count);
    transport = toTransport(block.transport, sampleRate);
    std::array<AudioBus<float>, inputBusCount<T>> inputs{};
    std::array<AudioBus<float>, outputBusCount<T>> outputs{};
    if (!wrapBuffers(block.audio_inputs, block.audio_inputs_count, inputs) ||
        !wrapBuffers(block.audio_outputs, block.audio_outputs_count, outputs))
        // An empty block may come without buffers: only its events count then.
        return block.frames_count == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    // Empty blocks with buffers reach the effect too, whose per-block work
    // (ramps, renormalisation) runs with 0 frames as in the VST3 adapter.
    processRecovering(plugin, static_cast<const AudioBus<float>*>(inputs.data()), inputs.size(), outputs.data(),
                      outputs.size(), block.frames_count);
    return CLAP_PROCESS_CONTINUE;
}

template <class T>
void Plugin<T>::handleEvents(const clap_input_events* in, const clap_output_events* out)
{
    plugin.events.clear();
    const std::uint32_t count = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size(in) : 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const clap_event_header* header = in->get(in, i);
        if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
            continue;
        if (header->type == CLAP_EVENT_PARAM_VALUE && header->size >= sizeof(clap_event_param_value)) {
            // Applies from the start of the block, at once, and is not reported back.
            const auto& e = *reinterpret_cast<const clap_event_param_value*>(header);
            Parameter* p = eventParameter(paramIndex, plugin.params, e.param_id, e.cookie);
            if (p == nullptr || !std::isfinite(e.value))
                continue;
            // Clamped in double, then rounded to a float that is still in range.
            const float v = static_cast<float>(std::clamp(e.value, static_cast<double>(p->min), static_cast<double>(p->max)));
            const float previous = p->get();
            p->store(v);
            if (v != previous) {
                plugin.parameterChanged(p->id);
                tailUnchecked = true;
            }
        } else if (header->type == CLAP_EVENT_PARAM_MOD && header->size >= sizeof(clap_event_param_mod)) {
            // Global modulation, never per voice; the effect clamps value + modulation.
            const auto& e = *reinterpret_cast<const clap_event_param_mod*>(header);
            Parameter* p = eventParameter(paramIndex, plugin.params, e.param_id, e.cookie);
            if (p == nullptr)
                continue;
            const float previous = p->modulation.load(std::memory_order_relaxed);
            if (p->modulate(toFloat(e.amount)) && p->modulation.load(std::memory_order_relaxed) != previous) {
                plugin.parameterChanged(p->id);
                tailUnchecked = true;
            }
        } else {
            Event event;
            if (toEvent(*header, event))
                plugin.events.push(event);
        }
    }

    if (plugin.dispatchPendingChanges(plugin))
        tailUnchecked = true;

    // Report the ids of the last successful hand-over (again, while the
    // try-lock fails), so the host's view follows loads and creation.
    if (out == nullptr || out->try_push == nullptr)
        return;
    for (const std::uint32_t id : plugin.dispatching) {
        const Parameter* p = paramIndex.find(id);
        if (p == nullptr)
            continue;
        clap_event_param_value e{};
        e.header.size = sizeof e;
        e.header.time = 0;
        e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
        e.header.type = CLAP_EVENT_PARAM_VALUE;
        e.header.flags = CLAP_EVENT_IS_LIVE;
        e.param_id = id;
        e.cookie = nullptr;
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = p->get();
        out->try_push(out, &e.header); // a refused event is dropped
    }
}

} // namespace kiv::clap
