// The adapter's conversion of CLAP note, expression and MIDI events into the
// framework's events, byte for byte.
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/clap/Events.h"

namespace {

using kiv::EventType;

// Builds a note event with time 9 in the core event space. The time reappears as the converted
// event's offset. note_id is -1 throughout.
clap_event_note note(std::uint16_t type, std::int16_t key, double velocity)
{
    clap_event_note e{};
    e.header = {sizeof e, 9, CLAP_CORE_EVENT_SPACE_ID, type, 0};
    e.note_id = -1;
    e.key = key;
    e.velocity = velocity;
    return e;
}

// Builds a MIDI event with time 9. The status and data bytes are passed raw so that the tests can
// check masking.
clap_event_midi midi(std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    clap_event_midi e{};
    e.header = {sizeof e, 9, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
    e.data[0] = status;
    e.data[1] = d1;
    e.data[2] = d2;
    return e;
}

// Builds a note expression for `key`. Key -1 is treated as a channel-wide event in
// ControllerEvents, and -2 is skipped.
clap_event_note_expression expression(clap_note_expression id, std::int16_t key, double value)
{
    clap_event_note_expression e{};
    e.header = {sizeof e, 9, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_EXPRESSION, 0};
    e.expression_id = id;
    e.key = key;
    e.value = value;
    return e;
}

// The low byte holds data[0] and the high byte data[1]. So 0x7f3c means a key of 0x3c (60) with
// velocity 0x7f (127).
std::uint16_t keyData(const kiv::Event& e) { return static_cast<std::uint16_t>(e.data[0] | e.data[1] << 8); }

struct KeyCase {
    const char* what;
    std::vector<std::uint64_t> event; // 8-byte aligned storage of the CLAP event
    EventType type;
    std::uint16_t data;
};

// Copies an event into 64-bit words, rounding its size up. A 20-byte event gets (20 + 7) / 8 = 3
// words. The header read through header() then starts at an 8-byte aligned address.
template <class E>
std::vector<std::uint64_t> store(const E& e)
{
    std::vector<std::uint64_t> words((sizeof e + 7) / 8);
    std::memcpy(words.data(), &e, sizeof e);
    return words;
}

// Reads the header from the start of the stored words, the way the adapter receives an event.
const clap_event_header& header(const std::vector<std::uint64_t>& words)
{
    return *reinterpret_cast<const clap_event_header*>(words.data());
}

TEST(EventConversion, KeyEvents)
{
    // A velocity of 0.5 gives 0x40 and 3.0 is held at 0x7f. NaN gives 0, and key -1 gives 0x7f.
    // For MIDI, data bytes lose their top bit (0xbc to 0x3c, 0xe4 to 0x64), note off drops
    // velocity, and note on with velocity 0 turns into NoteOff. The channel nibble of the status
    // varies but never enters the expected data.
    const KeyCase cases[] = {
        {"note on", store(note(CLAP_EVENT_NOTE_ON, 60, 1.0)), EventType::NoteOn, 0x7f3c},
        {"wildcard key", store(note(CLAP_EVENT_NOTE_ON, -1, 1.0)), EventType::NoteOn, 0x7f7f},
        {"key above 126", store(note(CLAP_EVENT_NOTE_ON, 127, 0.5)), EventType::NoteOn, 0x407f},
        {"half velocity", store(note(CLAP_EVENT_NOTE_OFF, 10, 0.5)), EventType::NoteOff, 0x400a},
        {"velocity above 1", store(note(CLAP_EVENT_NOTE_ON, 10, 3.0)), EventType::NoteOn, 0x7f0a},
        {"NaN velocity", store(note(CLAP_EVENT_NOTE_ON, 10, std::numeric_limits<double>::quiet_NaN())),
         EventType::NoteOn, 0x000a},
        {"poly pressure", store(expression(CLAP_NOTE_EXPRESSION_PRESSURE, 62, 0.5)), EventType::PolyPressure,
         0x403e},
        {"midi note off drops velocity", store(midi(0x83, 0x40, 0x55)), EventType::NoteOff, 0x0040},
        {"midi note on", store(midi(0x9f, 0x3c, 0x64)), EventType::NoteOn, 0x643c},
        {"midi note on, velocity 0", store(midi(0x90, 0x3c, 0x00)), EventType::NoteOff, 0x003c},
        {"midi data masked", store(midi(0x90, 0xbc, 0xe4)), EventType::NoteOn, 0x643c},
        {"midi poly pressure", store(midi(0xa0, 0x3c, 0x22)), EventType::PolyPressure, 0x223c},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        kiv::Event e;
        ASSERT_TRUE(kiv::clap::toEvent(header(c.event), e));
        // Every converted event takes its offset from the header time of 9.
        EXPECT_EQ(e.offset, 9u);
        EXPECT_EQ(e.type, static_cast<std::uint8_t>(c.type));
        EXPECT_EQ(keyData(e), c.data);
    }
}

struct FloatCase {
    const char* what;
    std::vector<std::uint64_t> event;
    EventType type;
    float value;
};

TEST(EventConversion, ControllerEvents)
{
    // Pitch bend combines the two data bytes into 14 bits centred at 0x2000. So 0x2000 gives 0,
    // 0x3fff gives 8191 / 8192 = 0.99987793, and 0 gives -1. Controller and pressure values are
    // scaled by 1/127. The 0xc0 pressure byte is masked to 64 first. Pressure on key -1 becomes
    // ChannelPressure with the value unchanged.
    const FloatCase cases[] = {
        {"bend centre", store(midi(0xe0, 0x00, 0x40)), EventType::PitchBend, 0.0f},
        {"bend top", store(midi(0xe0, 0x7f, 0x7f)), EventType::PitchBend, 0.99987793f},
        {"bend bottom", store(midi(0xe0, 0x00, 0x00)), EventType::PitchBend, -1.0f},
        {"mod wheel", store(midi(0xb3, 1, 127)), EventType::ModWheel, 127.0f * 0.007874016f},
        {"channel pressure", store(midi(0xd0, 0xc0, 0)), EventType::ChannelPressure, 64.0f * 0.007874016f},
        {"expression channel pressure", store(expression(CLAP_NOTE_EXPRESSION_PRESSURE, -1, 0.25)),
         EventType::ChannelPressure, 0.25f},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.what);
        kiv::Event e;
        ASSERT_TRUE(kiv::clap::toEvent(header(c.event), e));
        EXPECT_EQ(e.type, static_cast<std::uint8_t>(c.type));
        EXPECT_EQ(e.asFloat(), c.value);
    }
    // Confirms that the decimal constant above equals 1/127 as a float, so the expected values
    // match exactly.
    EXPECT_EQ(0.007874016f, static_cast<float>(1.0 / 127.0));

    kiv::Event e;
    // Controller 64 (sustain) counts as on from value 64 upward; 63 is off.
    ASSERT_TRUE(kiv::clap::toEvent(header(store(midi(0xb0, 64, 64))), e));
    EXPECT_EQ(e.type, static_cast<std::uint8_t>(EventType::Sustain));
    EXPECT_TRUE(e.flag());
    ASSERT_TRUE(kiv::clap::toEvent(header(store(midi(0xb0, 64, 63))), e));
    EXPECT_FALSE(e.flag());
    // Both controller 123 and controller 126 become AllNotesOff.
    for (std::uint8_t controller : {123, 126}) {
        ASSERT_TRUE(kiv::clap::toEvent(header(store(midi(0xb0, controller, 0))), e));
        EXPECT_EQ(e.type, static_cast<std::uint8_t>(EventType::AllNotesOff));
    }
}

TEST(EventConversion, Skipped)
{
    // Cases the conversion must refuse: a foreign space id, and a header size too short for a
    // note. The others are choke and end notes, a tuning expression, pressure on key -2, the
    // volume controller, a program change, a system status 0xf0, and 0x7f, which is not a status
    // byte.
    auto otherSpace = note(CLAP_EVENT_NOTE_ON, 60, 1.0);
    otherSpace.header.space_id = 3;
    auto shortNote = note(CLAP_EVENT_NOTE_ON, 60, 1.0);
    shortNote.header.size = sizeof(clap_event_header) + 4;
    auto choke = note(CLAP_EVENT_NOTE_CHOKE, 60, 1.0);
    auto end = note(CLAP_EVENT_NOTE_END, 60, 1.0);
    const std::vector<std::vector<std::uint64_t>> skipped{
        store(otherSpace),
        store(shortNote),
        store(choke),
        store(end),
        store(expression(CLAP_NOTE_EXPRESSION_TUNING, 60, 0.5)),
        store(expression(CLAP_NOTE_EXPRESSION_PRESSURE, -2, 0.5)),
        store(midi(0xb0, 7, 100)), // volume controller
        store(midi(0xc0, 5, 0)),   // program change
        store(midi(0xf0, 0, 0)),
        store(midi(0x7f, 0, 0)),
    };
    for (const auto& words : skipped) {
        kiv::Event e;
        EXPECT_FALSE(kiv::clap::toEvent(header(words), e)) << header(words).type;
    }
}

TEST(EventConversion, Transport)
{
    clap_event_transport t{};
    t.flags = CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TEMPO;
    // At 44101 Hz, 0.75 s is 33075.75 samples. Tempo 1e300 overflows float to infinity but stays
    // marked valid. No playing flag is set, so playing is false.
    t.song_pos_seconds = CLAP_SECTIME_FACTOR / 4 * 3; // 0.75 s
    t.song_pos_beats = CLAP_BEATTIME_FACTOR * 5 / 2;
    t.tempo = 1e300;
    const kiv::Transport r = kiv::clap::toTransport(&t, 44101);
    EXPECT_FALSE(r.playing);
    EXPECT_EQ(r.samplePosition, 33075); // 33075.75 truncated
    EXPECT_EQ(r.beatPosition, 2.5);
    EXPECT_TRUE(r.tempoValid);
    EXPECT_EQ(r.tempo, std::numeric_limits<float>::infinity());
    t.song_pos_seconds = -t.song_pos_seconds;
    // The negative position truncates toward zero: -33075.75 becomes -33075.
    EXPECT_EQ(kiv::clap::toTransport(&t, 44101).samplePosition, -33075);
}

} // namespace
