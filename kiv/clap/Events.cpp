/*
 * Translates CLAP core events and transport into the framework's Event and Transport. toEvent
 * checks the space and the size of the event's structure, then hands it to fromNote,
 * fromExpression or fromMidi, which scale CLAP's double values and MIDI data bytes to the 7-bit or
 * float ranges the Event factories take; anything unhandled returns false and leaves the event
 * unwritten.
 */
#include "kiv/clap/Events.h"

#include <cmath>
#include <limits>

namespace kiv::clap {

namespace {

// The single-precision float nearest 1/127.
constexpr float inverse127 = 0.007874016f;

// lround(v * 127) for a value the host promises in [0, 1]; out-of-range and
// NaN values are held to that range so the byte stays meaningful.
std::uint8_t toByte127(double v)
{
    // NaN fails v > 0 as well, so it becomes 0 like negatives; 0.5 gives lround(63.5) = 64.
    if (!(v > 0.0))
        return 0;
    if (v > 1.0)
        return 127;
    return static_cast<std::uint8_t>(std::lround(v * 127.0));
}

template <class E>
const E* as(const clap_event_header& header)
{
    // The cast is made only when the header's size covers the whole structure, so no field beyond
    // the event is read.
    return header.size >= sizeof(E) ? reinterpret_cast<const E*>(&header) : nullptr;
}

bool fromNote(const clap_event_note& note, EventType type, Event& event)
{
    // Keys compare as unsigned: the wildcard -1 (and any key above 126) becomes 127.
    const auto raw = static_cast<std::uint16_t>(note.key);
    const auto key = static_cast<std::uint8_t>(raw < 127 ? raw : 127);
    event = Event::withKey(note.header.time, type, key, toByte127(note.velocity));
    return true;
}

bool fromExpression(const clap_event_note_expression& e, Event& event)
{
    if (e.expression_id != CLAP_NOTE_EXPRESSION_PRESSURE)
        return false;
    if (e.key >= 0) {
        event = Event::withKey(e.header.time, EventType::PolyPressure, static_cast<std::uint8_t>(e.key & 0xff),
                               toByte127(e.value));
        return true;
    }
    // A key of -1 addresses every key and becomes channel pressure; any other negative key is
    // dropped.
    if (e.key == -1) {
        event = Event::withFloat(e.header.time, EventType::ChannelPressure, toFloat(e.value));
        return true;
    }
    return false;
}

bool fromMidi(const clap_event_midi& midi, Event& event)
{
    const std::uint32_t time = midi.header.time;
    const std::uint8_t status = midi.data[0];
    const std::uint8_t d1 = midi.data[1];
    const std::uint8_t d2 = midi.data[2];
    // Only channel voice messages pass; status bytes below 0x80 and system messages from 0xf0 are
    // refused.
    if (status < 0x80 || status > 0xef)
        return false;
    const auto key = static_cast<std::uint8_t>(d1 & 0x7f);
    const auto value = static_cast<std::uint8_t>(d2 & 0x7f);
    switch (status >> 4) {
    case 0x8: // the release velocity is dropped
        event = Event::withKey(time, EventType::NoteOff, key, 0);
        return true;
    case 0x9:
        // Velocity 0 is a note off in MIDI, so it becomes NoteOff.
        event = value != 0 ? Event::withKey(time, EventType::NoteOn, key, value)
                           : Event::withKey(time, EventType::NoteOff, key, 0);
        return true;
    case 0xa:
        event = Event::withKey(time, EventType::PolyPressure, key, value);
        return true;
    case 0xb:
        if (d1 == 1) {
            event = Event::withFloat(time, EventType::ModWheel, static_cast<float>(d2) * inverse127);
            return true;
        }
        if (d1 == 64) {
            event = Event::withFlag(time, EventType::Sustain, d2 >= 64);
            return true;
        }
        // Controllers 123 and 126 both become AllNotesOff; other controllers are dropped.
        if (d1 == 123 || d1 == 126) {
            event = Event{time, static_cast<std::uint8_t>(EventType::AllNotesOff), {}};
            return true;
        }
        return false;
    case 0xd:
        // Channel pressure carries its value in the first data byte, read here as key; 127 gives
        // 127 * inverse127, about 1.
        event = Event::withFloat(time, EventType::ChannelPressure, static_cast<float>(key) * inverse127);
        return true;
    case 0xe: {
        // 14-bit bend around 8192, scaled to [-1, 1): (d2 * 128 + d1) * 2^-13 - 1, in float.
        const int raw = static_cast<std::int8_t>(d2) * 128 + static_cast<std::int8_t>(d1);
        // Centre d1 = 0, d2 = 64 gives 8192 * 2^-13 - 1 = 0; 0, 0 gives -1; 127, 127 gives 16383 /
        // 8192 - 1, just under 1.
        event = Event::withFloat(time, EventType::PitchBend, static_cast<float>(raw) * 0x1p-13f - 1.0f);
        return true;
    }
    // Only 0xc, program change, is left after the status check.
    default: // program change
        return false;
    }
}

} // namespace

float toFloat(double v)
{
    constexpr double largest = std::numeric_limits<float>::max();
    // NaN fails both comparisons and reaches the plain cast.
    if (v > largest)
        return std::numeric_limits<float>::infinity();
    if (v < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

bool toEvent(const clap_event_header& header, Event& event)
{
    // Type numbers are only known within the core space; events of other spaces are ignored.
    if (header.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    switch (header.type) {
    case CLAP_EVENT_NOTE_ON:
        if (const auto* note = as<clap_event_note>(header))
            return fromNote(*note, EventType::NoteOn, event);
        return false;
    case CLAP_EVENT_NOTE_OFF:
        if (const auto* note = as<clap_event_note>(header))
            return fromNote(*note, EventType::NoteOff, event);
        return false;
    case CLAP_EVENT_NOTE_EXPRESSION:
        if (const auto* expression = as<clap_event_note_expression>(header))
            return fromExpression(*expression, event);
        return false;
    case CLAP_EVENT_MIDI:
        if (const auto* midi = as<clap_event_midi>(header))
            return fromMidi(*midi, event);
        return false;
    default:
        return false;
    }
}

Transport toTransport(const clap_event_transport* t, std::int32_t sampleRate)
{
    Transport result{};
    if (t == nullptr)
        return result;
    result.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    if (t->flags & CLAP_TRANSPORT_HAS_TEMPO) {
        result.tempoValid = true;
        result.tempo = toFloat(t->tempo);
    }
    if (t->flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) {
        // Both timelines are fixed point; a position of 2 seconds at 48000 Hz becomes 96000
        // samples.
        const double seconds = static_cast<double>(t->song_pos_seconds) / static_cast<double>(CLAP_SECTIME_FACTOR);
        const double samples = seconds * static_cast<double>(sampleRate);
        constexpr double lowest = std::numeric_limits<std::int32_t>::min();
        constexpr double highest = std::numeric_limits<std::int32_t>::max();
        // Clamping in double first keeps the cast defined; the cast then truncates toward zero.
        result.samplePosition = static_cast<std::int32_t>(samples < lowest ? lowest : (samples > highest ? highest : samples));
    }
    if (t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) {
        result.beatsValid = true;
        result.beatPosition = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
    }
    return result;
}

} // namespace kiv::clap
