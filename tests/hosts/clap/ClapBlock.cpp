/*
 * Drives one CLAP plug-in instance's process and params flush calls from structures built once in
 * the constructor. Per-port audio buffers point into channel-pointer arrays that each call
 * refills. A fixed-capacity input queue is exposed through static callbacks that find the block
 * through ctx, and the output list only counts what is pushed. queueValue and queueModulation fill
 * the queue; the queue-based process and flush hand it to the plug-in and then empty it, while the
 * overload taking caller events leaves it alone.
 */
#include "tests/hosts/clap/ClapBlock.h"

#include <cmath>

#include <clap/fixedpoint.h>

namespace kivtest {

// paramsExt is null when the plug-in has no params extension, which makes flush return false.
// Channel slots are two per port, so two input ports give four input pointers.
ClapBlock::ClapBlock(const ClapInstance& instance)
    : instance(instance),
      paramsExt(static_cast<const clap_plugin_params*>(
          instance.plugin().get_extension(&instance.plugin(), CLAP_EXT_PARAMS))),
      inChannels(2 * instance.inputPorts()),
      outChannels(2 * instance.outputPorts()),
      inBuffers(instance.inputPorts()),
      outBuffers(instance.outputPorts())
{
    // Both lists carry this as ctx, which the static callbacks cast back to reach the queue and
    // the output counter.
    inEvents = {this, inputSize, inputGet};
    outEvents = {this, outputPush};
    // Each buffer's data32 points at its own two slots in the channel arrays, with no data64,
    // channel count 2 and zero latency and constant mask; run refills those slots, so the buffers
    // themselves never change.
    for (std::size_t port = 0; port < inBuffers.size(); ++port)
        inBuffers[port] = {&inChannels[2 * port], nullptr, 2, 0, 0};
    for (std::size_t port = 0; port < outBuffers.size(); ++port)
        outBuffers[port] = {&outChannels[2 * port], nullptr, 2, 0, 0};
}

// Note id, port, channel and key are -1, so the event applies to the parameter as a whole rather
// than to one note or channel.
clap_event_param_value valueEvent(const ParamInfo& param, double value, std::uint32_t time, std::uint32_t flags)
{
    clap_event_param_value e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, flags};
    e.param_id = param.id;
    e.cookie = param.cookie;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return e;
}

bool ClapBlock::queueValue(const ParamInfo& param, double value)
{
    // A full queue is refused without overwriting anything already queued.
    if (eventCount == eventCapacity)
        return false;
    // Queued events are all at frame 0 and flagged live.
    events[eventCount++].value = valueEvent(param, value, 0, CLAP_EVENT_IS_LIVE);
    return true;
}

bool ClapBlock::queueModulation(const ParamInfo& param, double amount)
{
    if (eventCount == eventCapacity)
        return false;
    // Written in place through the union's mod member; the shared header is what inputGet hands
    // out.
    clap_event_param_mod& e = events[eventCount++].mod;
    e.header = {sizeof e, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, CLAP_EVENT_IS_LIVE};
    e.param_id = param.id;
    e.cookie = param.cookie;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.amount = amount;
    return true;
}

void ClapBlock::setTransport(double tempo, double beats, double seconds)
{
    // Cleared first so no field from an earlier call survives; song positions are rounded to the
    // nearest fixed-point step.
    transport = {};
    transport.header = {sizeof transport, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                      CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    transport.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
    transport.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * CLAP_SECTIME_FACTOR));
    transport.tempo = tempo;
    // The time signature is always 4/4.
    transport.tsig_num = 4;
    transport.tsig_denom = 4;
    // Nothing in this class clears the flag, so once set the transport goes with every later
    // block.
    hasTransport = true;
}

clap_process_status ClapBlock::process(float* const* in, float* const* out, std::uint32_t frames)
{
    const clap_process_status status = run(in, out, frames, &inEvents);
    // The queue empties whatever status the plug-in returned.
    eventCount = 0;
    return status;
}

clap_process_status ClapBlock::process(float* const* in, float* const* out, std::uint32_t frames,
                                       const clap_input_events& events)
{
    // eventCount is not touched, so the queue is still there for a later queue-based call.
    return run(in, out, frames, &events);
}

clap_process_status ClapBlock::run(float* const* in, float* const* out, std::uint32_t frames,
                                   const clap_input_events* events)
{
    // `in` and `out` must each hold two pointers per port of their direction.
    for (std::size_t i = 0; i < inChannels.size(); ++i)
        inChannels[i] = in[i];
    for (std::size_t i = 0; i < outChannels.size(); ++i)
        outChannels[i] = out[i];
    // Reset so lastOutputEvents reports only this call.
    outputCount = 0;
    const clap_process process{steadyTime,
                               frames,
                               hasTransport ? &transport : nullptr,
                               inBuffers.data(),
                               outBuffers.data(),
                               static_cast<std::uint32_t>(inBuffers.size()),
                               static_cast<std::uint32_t>(outBuffers.size()),
                               events,
                               &outEvents};
    const clap_plugin& plugin = instance.plugin();
    const clap_process_status status = plugin.process(&plugin, &process);
    // Advances by the block length whatever the status: blocks of 256 frames see steady times 0,
    // 256, 512.
    steadyTime += frames;
    return status;
}

bool ClapBlock::flush()
{
    // Without the extension the queue is left as it was.
    if (!paramsExt)
        return false;
    // Reset so lastOutputEvents counts only this flush.
    outputCount = 0;
    paramsExt->flush(&instance.plugin(), &inEvents, &outEvents);
    eventCount = 0;
    return true;
}

std::uint32_t ClapBlock::inputSize(const clap_input_events* list)
{
    // Sees only queued events, never a caller's list, which brings its own callbacks.
    return static_cast<const ClapBlock*>(list->ctx)->eventCount;
}

const clap_event_header* ClapBlock::inputGet(const clap_input_events* list, std::uint32_t index)
{
    const auto* self = static_cast<const ClapBlock*>(list->ctx);
    // Indexes past the queued count yield null.
    return index < self->eventCount ? &self->events[index].header : nullptr;
}

bool ClapBlock::outputPush(const clap_output_events* list, const clap_event_header*)
{
    // Every push is accepted and counted; the event itself is dropped.
    ++static_cast<ClapBlock*>(list->ctx)->outputCount;
    return true;
}

} // namespace kivtest
