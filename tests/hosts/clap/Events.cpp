// Event lists, audio buffers and the clap_process of the CLAP test host.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/hosts/clap/ClapHost.h"

namespace kivtest {

namespace {

// The header size is that of the whole event type E, so an event list copies the payload with it;
// the caller fills in the payload fields.
template <class E>
E withHeader(std::uint16_t type, std::uint32_t time)
{
    E e{};
    e.header.size = sizeof(E);
    e.header.time = time;
    e.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    e.header.type = type;
    e.header.flags = 0;
    return e;
}

// Channel pointers, then two more to the guard: an adapter that reads past
// channel_count finds memory it may use without crashing, and the test sees it.
clap_audio_buffer wrap(Port& port, std::vector<float*>& pointers, float* guard)
{
    pointers.clear();
    for (auto& channel : port.channels)
        pointers.push_back(channel.data());
    // Only the last pointer is nulled, and nothing changes for a port without channels.
    if (port.nullChannel && !pointers.empty())
        pointers.back() = nullptr;
    pointers.push_back(guard);
    pointers.push_back(guard);
    clap_audio_buffer buffer{};
    // With nullData the pointer array is still built, so the guard pointers and channel_count stay
    // as they are.
    buffer.data32 = port.nullData ? nullptr : pointers.data();
    buffer.data64 = nullptr;
    buffer.channel_count = static_cast<std::uint32_t>(port.channels.size());
    buffer.latency = 0;
    buffer.constant_mask = 0;
    return buffer;
}

} // namespace

EventList& EventList::add(const clap_event_header& header)
{
    // The size is rounded up to whole 8-byte words, so a 20-byte event takes 3 words. header must
    // begin a complete event, because header.size bytes are read from its address.
    std::vector<std::uint64_t> copy((header.size + 7) / 8);
    std::memcpy(copy.data(), &header, header.size);
    events.push_back(std::move(copy));
    return *this;
}

EventList& EventList::paramValue(clap_id id, double value, void* cookie, std::uint32_t time)
{
    auto e = withHeader<clap_event_param_value>(CLAP_EVENT_PARAM_VALUE, time);
    e.param_id = id;
    e.cookie = cookie;
    // -1 in note_id, port_index, channel and key is CLAP's wildcard, so the event addresses the
    // parameter as a whole.
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.value = value;
    return add(e.header);
}

EventList& EventList::paramMod(clap_id id, double amount, void* cookie, std::uint32_t time)
{
    auto e = withHeader<clap_event_param_mod>(CLAP_EVENT_PARAM_MOD, time);
    e.param_id = id;
    e.cookie = cookie;
    e.note_id = -1;
    e.port_index = -1;
    e.channel = -1;
    e.key = -1;
    e.amount = amount;
    return add(e.header);
}

EventList& EventList::note(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity)
{
    auto e = withHeader<clap_event_note>(type, time);
    e.note_id = -1;
    // Notes and note expressions always go to port 0 and channel 0.
    e.port_index = 0;
    e.channel = 0;
    e.key = key;
    e.velocity = velocity;
    return add(e.header);
}

EventList& EventList::noteExpression(std::uint32_t time, clap_note_expression expression, std::int16_t key,
                                     double value)
{
    auto e = withHeader<clap_event_note_expression>(CLAP_EVENT_NOTE_EXPRESSION, time);
    e.expression_id = expression;
    e.note_id = -1;
    e.port_index = 0;
    e.channel = 0;
    e.key = key;
    e.value = value;
    return add(e.header);
}

EventList& EventList::midi(std::uint32_t time, std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    auto e = withHeader<clap_event_midi>(CLAP_EVENT_MIDI, time);
    e.port_index = 0;
    e.data[0] = status;
    e.data[1] = d1;
    e.data[2] = d2;
    return add(e.header);
}

const clap_input_events* EventList::clap() const
{
    // ctx is set again on every call, so the returned list serves only while this EventList lives
    // at the same address.
    list.ctx = const_cast<EventList*>(this);
    list.size = &sizeOf;
    list.get = &get;
    return &list;
}

std::uint32_t EventList::sizeOf(const clap_input_events* list)
{
    return static_cast<std::uint32_t>(static_cast<const EventList*>(list->ctx)->events.size());
}

const clap_event_header* EventList::get(const clap_input_events* list, std::uint32_t index)
{
    const auto& events = static_cast<const EventList*>(list->ctx)->events;
    // An index past the end yields nullptr rather than a read out of range.
    if (index >= events.size())
        return nullptr;
    return reinterpret_cast<const clap_event_header*>(events[index].data());
}

OutputEvents::OutputEvents(std::size_t capacity)
{
    // push_back stays free of allocation until more than capacity events of one kind arrive.
    values.reserve(capacity);
    others.reserve(capacity);
    list.ctx = this;
    list.try_push = &tryPush;
}

bool OutputEvents::tryPush(const clap_output_events* list, const clap_event_header* event)
{
    auto& self = *static_cast<OutputEvents*>(list->ctx);
    // A refused or null event is not stored.
    if (self.refuse || event == nullptr)
        return false;
    // Only core parameter-value events large enough are copied whole; for every other event only
    // the header is kept, and its payload is dropped.
    if (event->type == CLAP_EVENT_PARAM_VALUE && event->space_id == CLAP_CORE_EVENT_SPACE_ID &&
        event->size >= sizeof(clap_event_param_value))
        self.values.push_back(*reinterpret_cast<const clap_event_param_value*>(event));
    else
        self.others.push_back(*event);
    return true;
}

Audio stereoPorts(std::size_t count, std::uint32_t frames, float value)
{
    Audio audio(count);
    for (Port& port : audio)
        port.channels.assign(2, std::vector<float>(frames, value));
    return audio;
}

clap_event_transport makeTransport(std::uint32_t flags, double tempo, double beats, double seconds)
{
    auto t = withHeader<clap_event_transport>(CLAP_EVENT_TRANSPORT, 0);
    t.flags = flags;
    t.tempo = tempo;
    // Rounded to the nearest fixed-point step: 1.5 beats becomes 1.5 × CLAP_BEATTIME_FACTOR.
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
    t.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * static_cast<double>(CLAP_SECTIME_FACTOR)));
    // The time signature is always 4/4.
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

PreparedBlock::PreparedBlock(Audio& inputs, Audio& outputs, const EventList& events, OutputEvents& out,
                             const clap_event_transport* transport, std::uint32_t frames)
    : guard(std::max<std::size_t>(frames, 1), guardValue), pointers(inputs.size() + outputs.size())
{
    std::size_t next = 0;
    for (Port& port : inputs)
        inputBuffers.push_back(wrap(port, pointers[next++], guard.data()));
    for (Port& port : outputs)
        outputBuffers.push_back(wrap(port, pointers[next++], guard.data()));
    process.steady_time = -1;
    process.frames_count = frames;
    process.transport = transport;
    // With no ports the array is null and its count 0.
    process.audio_inputs = inputBuffers.empty() ? nullptr : inputBuffers.data();
    process.audio_outputs = outputBuffers.empty() ? nullptr : outputBuffers.data();
    process.audio_inputs_count = static_cast<std::uint32_t>(inputBuffers.size());
    process.audio_outputs_count = static_cast<std::uint32_t>(outputBuffers.size());
    // process points into events and out, so both must outlive this block.
    process.in_events = events.clap();
    process.out_events = out.clap();
}

bool PreparedBlock::guardTouched() const
{
    // An exact comparison is enough: any sample the plug-in changed is no longer guardValue.
    return std::any_of(guard.begin(), guard.end(), [](float v) { return v != guardValue; });
}

std::vector<clap_id> ProcessResult::ids() const
{
    // The ids appear in the order the events were pushed, with repeats kept.
    std::vector<clap_id> result;
    for (const auto& v : values)
        result.push_back(v.param_id);
    return result;
}

} // namespace kivtest
