// Blocks through kivTestEffect: parameter reports, parameter events, notes and
// MIDI, transport, and hosts that pass too little.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace kivtest {
namespace {

using ProcessTest = TestEffectHost;

// NaN and the infinities feed the value and modulation events that must be ignored.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST_F(ProcessTest, FirstBlockReportsEveryParameterOnceInIdOrder)
{
    const ProcessResult first = host.processBlock(32);
    EXPECT_EQ(first.status, CLAP_PROCESS_CONTINUE);
    // ids() must equal allIds exactly, so each parameter appears once and in the same order.
    ASSERT_EQ(first.ids(), allIds);
    for (const clap_event_param_value& e : first.values) {
        SCOPED_TRACE(e.param_id);
        EXPECT_EQ(e.header.size, 56u);
        // Every report sits at frame 0 in the core space and is flagged live. It has no cookie,
        // and -1 wildcards for note id, port, channel and key.
        EXPECT_EQ(e.header.time, 0u);
        EXPECT_EQ(e.header.space_id, 0u);
        EXPECT_EQ(e.header.type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ(e.header.flags, static_cast<std::uint32_t>(CLAP_EVENT_IS_LIVE));
        EXPECT_EQ(e.cookie, nullptr);
        EXPECT_EQ(e.note_id, -1);
        EXPECT_EQ(e.port_index, -1);
        EXPECT_EQ(e.channel, -1);
        EXPECT_EQ(e.key, -1);
        // Each reported value must equal what the host reads back for that parameter.
        EXPECT_EQ(e.value, host.paramValue(e.param_id));
    }
    // The hand-over happens once: a second block reports nothing.
    EXPECT_TRUE(host.processBlock(32).values.empty());
}

TEST_F(ProcessTest, EventsApplyBeforeTheHandOverWhichRunsInIdOrder)
{
    EventList events;
    events.paramValue(id::probe, probe::changes);
    host.processBlock(64, events);
    // The leading 3 is the change from the block's own event, applied first. Then the hand-over
    // touches every id in ascending order, 0 through 5 and then 300.
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{3, 0, 1, 2, 3, 4, 5, 300}));
}

TEST_F(ProcessTest, ValueEventsClampAndCallParameterChangedOnlyOnChange)
{
    useProbe(probe::changes);
    EventList events;
    // Trace: the first 20 clamps to the 12 dB maximum and counts as a change. The second 20 clamps
    // to 12 again, which is no change. The final 12 equals the current value, which is also no
    // change. The result is one call and a value of 12.
    events.paramValue(id::gain, 20.0).paramValue(id::gain, 20.0).paramValue(id::gain, 12.0);
    const ProcessResult r = host.processBlock(64, events);
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{id::gain}));
    EXPECT_EQ(host.paramValue(id::gain), 12.0);
    EXPECT_TRUE(r.values.empty()); // a host's own change is not reported back

    EventList below;
    // A huge negative value clamps to the cutoff's lower end, so exactly one change results.
    below.paramValue(id::cutoff, -1e300);
    host.processBlock(64, below);
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{id::cutoff}));
    // Cutoff is held as the float log2 of its frequency, so the minimum is log2(20) in float,
    // widened for the comparison.
    EXPECT_EQ(host.paramValue(id::cutoff), static_cast<double>(std::log2(20.0f)));
}

// Every event reaches parameterChanged at once; the effect's deferred work
// runs once, after all of them and the hand-over, before the audio.
TEST_F(ProcessTest, DeferredWorkRunsOnceAfterTheBlocksEvents)
{
    useProbe(probe::changes);
    EventList events;
    events.paramValue(id::gain, -6.0).paramValue(id::gain, -3.0).paramMod(id::cutoff, 0.5);
    events.paramValue(id::gain, -1.0);
    host.processBlock(64, events);
    // Each value event calls parameterChanged, including the repeated gain events, and so does the
    // modulation event, in the order given.
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{id::gain, id::gain, id::cutoff, id::gain}));
    const auto& right = host.lastOutputs.at(0).channels.at(1);
    // Sample 1 of the right channel must read 1, matching a single deferred run for the four
    // events.
    EXPECT_EQ(right.at(1), 1.0f);
    EXPECT_EQ(right.at(2), 4.0f);

    host.processBlock(64);
    EXPECT_EQ(host.lastOutputs.at(0).channels.at(1).at(1), 1.0f); // also in a block without changes
}

TEST_F(ProcessTest, ModulationEventsCallParameterChangedOnlyOnChange)
{
    useProbe(probe::changes);
    EventList events;
    // The second modulation by the same amount leaves the modulated value as it is, so only one
    // change is recorded.
    events.paramMod(id::cutoff, 0.5).paramMod(id::cutoff, 0.5);
    host.processBlock(64, events);
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{id::cutoff}));
    EventList again;
    // Repeating the 0.5 offset on cutoff, and a 0 offset on an unmodulated gain, change nothing,
    // so no call is made.
    again.paramMod(id::cutoff, 0.5).paramMod(id::gain, 0.0);
    host.processBlock(64, again);
    EXPECT_TRUE(changedIds(host.lastOutputs).empty());
    // Modulation leaves the plain value untouched: cutoff still reads its default, log2(1000) in
    // float.
    EXPECT_EQ(host.paramValue(id::cutoff), static_cast<double>(std::log2(1000.0f)));
}

TEST_F(ProcessTest, EventsThatAreIgnored)
{
    useProbe(probe::changes);
    // Cutoff's cookie, moved on by one byte, gives a pointer that belongs to no parameter.
    const clap_param_info cutoffInfo = *host.paramInfoById(id::cutoff);
    int bogus = 0;

    clap_event_param_value otherSpace{};
    // The header fields run size, time, space id, type, flags. Space 1 is not the core space, so
    // the event must be skipped.
    otherSpace.header = {sizeof otherSpace, 0, 1, CLAP_EVENT_PARAM_VALUE, 0};
    otherSpace.param_id = id::gain;
    otherSpace.value = -30.0;
    // This copy is in the core space, but its size is too short for a value event.
    clap_event_param_value truncated = otherSpace;
    truncated.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    truncated.header.size = 40; // shorter than a value event

    EventList events;
    events.add(otherSpace.header)
        .add(truncated.header)
        .paramValue(6, 1.0)                         // unknown id
        .paramValue(id::gain, nan)
        .paramValue(id::gain, inf)
        .paramValue(id::gain, -inf)
        .paramMod(id::gain, nan)
        .paramMod(id::gain, inf)
        .paramValue(id::gain, -30.0, &bogus)        // a cookie that is none of ours
        .paramValue(6, 1.0, static_cast<char*>(cutoffInfo.cookie) + 1); // garbage
    const ProcessResult r = host.processBlock(64, events);
    EXPECT_EQ(r.status, CLAP_PROCESS_CONTINUE);
    EXPECT_TRUE(changedIds(host.lastOutputs).empty());
    // Gain must still be at its default of 0 after every one of these events is refused.
    EXPECT_EQ(host.paramValue(id::gain), 0.0);

    // A modulated value stays finite after refused offsets.
    EventList pass;
    // The probe is switched to pass so that the output carries audio. The earlier refused
    // modulation offsets must not leave a non-finite gain behind.
    pass.paramValue(id::probe, probe::pass).paramValue(id::gain, -6.0);
    kivtest::Audio in = stereoPorts(1, 8, 1.0f), out = stereoPorts(1, 8);
    host.processBlock(in, out, pass);
    EXPECT_TRUE(std::isfinite(out[0].channels[0][0]));
}

TEST_F(ProcessTest, CookieWinsOverAMismatchedId)
{
    useProbe(probe::changes);
    // Mix's cookie is paired with gain's id below.
    const clap_param_info mix = *host.paramInfoById(id::mix);
    EventList events;
    events.paramValue(id::gain, 40.0, mix.cookie);
    host.processBlock(64, events);
    // The cookie decides the target, so the 40 lands on mix and gain stays at 0.
    EXPECT_EQ(host.paramValue(id::mix), 40.0);
    EXPECT_EQ(host.paramValue(id::gain), 0.0);
    EXPECT_EQ(changedIds(host.lastOutputs), (std::vector<clap_id>{id::mix}));
}

TEST_F(ProcessTest, GainReachesTheAudio)
{
    EventList events;
    events.paramValue(id::gain, -6.0);
    Audio in = stereoPorts(1, 16, 0.5f), out = stereoPorts(1, 16);
    // A negative right channel shows each channel is scaled on its own.
    in[0].channels[1].assign(16, -0.25f);
    ASSERT_EQ(host.processBlock(in, out, events).status, CLAP_PROCESS_CONTINUE);
    // g is about 0.501. The exact comparison relies on the effect forming the same float
    // expression for -6 dB.
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[0].channels[0][i], 0.5f * g);
        EXPECT_EQ(out[0].channels[1][i], -0.25f * g);
    }
}

TEST_F(ProcessTest, ProcessesInPlace)
{
    EventList events;
    events.paramValue(id::gain, -6.0);
    Audio io = stereoPorts(1, 16, 0.5f);
    // The same buffers serve as both input and output.
    ASSERT_EQ(host.processBlock(io, io, events).status, CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(io[0].channels[0][15], 0.5f * std::pow(10.0f, -6.0f / 20.0f));
}

// Note and MIDI events reach the effect's queue in time order; the "Events"
// probe reads offset and type * 1000 + the payload's first byte.
TEST_F(ProcessTest, NotesAndMidiReachTheQueueInTimeOrder)
{
    useProbe(probe::events);
    clap_event_note otherSpace{};
    // Header fields are size, time 1, space 7, note on, no flags. Space 7 is not core, so this
    // note must not reach the queue.
    otherSpace.header = {sizeof otherSpace, 1, 7, CLAP_EVENT_NOTE_ON, 0};
    otherSpace.key = 10;
    otherSpace.velocity = 1.0;

    EventList events;
    events.note(CLAP_EVENT_NOTE_ON, 20, 60, 1.0)
        .note(CLAP_EVENT_NOTE_OFF, 30, -1, 0.0)
        .midi(5, 0x90, 64, 100)
        .midi(6, 0x91, 65, 0)        // note on with velocity 0: note off
        .midi(7, 0xb0, 123, 0)       // all notes off
        .midi(8, 0xc0, 3, 0)         // program change: skipped
        .midi(9, 0xf8, 0, 0)         // system message: skipped
        .noteExpression(10, CLAP_NOTE_EXPRESSION_PRESSURE, 62, 0.5)
        .noteExpression(11, CLAP_NOTE_EXPRESSION_VOLUME, 62, 0.5) // skipped
        .noteExpression(12, CLAP_NOTE_EXPRESSION_PRESSURE, -2, 0.5) // skipped
        .add(otherSpace.header);
    host.processBlock(64, events);
    const auto& left = host.lastOutputs[0].channels[0];
    const auto& right = host.lastOutputs[0].channels[1];
    const std::vector<std::pair<float, float>> expected{
        {5, 7064}, {6, 6065}, {7, 5000}, {10, 62}, {20, 7060}, {30, 6127}, {-1, -1}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(left[i], expected[i].first) << i;
        EXPECT_EQ(right[i], expected[i].second) << i;
    }
}

TEST_F(ProcessTest, QueueIsEmptiedEveryBlock)
{
    useProbe(probe::events);
    EventList events;
    // Forty note ons at frames 0 to 39 are sent to a 16-frame block.
    for (std::uint32_t t = 0; t < 40; ++t)
        events.midi(t, 0x90, 60, 100);
    host.processBlock(16, events); // the effect reads 16 of them
    host.processBlock(16);
    // A -1 in the first slot of the next block means nothing was left over from the forty.
    EXPECT_EQ(host.lastOutputs[0].channels[0][0], -1.0f);
}

TEST_F(ProcessTest, Transport)
{
    useProbe(probe::transport);
    const std::uint32_t all = CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO |
                              CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
    struct Case {
        std::uint32_t flags;
        double seconds;
        std::vector<float> readout; // playing, tempoValid, beatsValid, tempo, samplePosition, beatPosition
    };
    const Case cases[] = {
        {all, 1.5, {1, 1, 1, 121.5f, 72000, 2.5f}},
        {CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, 1.5, {0, 0, 0, 0, 72000, 0}},
        {CLAP_TRANSPORT_HAS_TEMPO, 1.5, {0, 1, 0, 121.5f, 0, 0}},
        {all, 1e9, {1, 1, 1, 121.5f, 2147483647.0f, 2.5f}}, // position saturates
        {all, -1e9, {1, 1, 1, 121.5f, -2147483648.0f, 2.5f}},
    };
    for (const Case& c : cases) {
        const clap_event_transport t = makeTransport(c.flags, 121.5, 2.5, c.seconds);
        host.processBlock(8, {}, &t);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(host.lastOutputs[0].channels[0][i], c.readout[i]) << c.flags << " field " << i;
    }
    host.processBlock(8); // no transport: all zeros
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(host.lastOutputs[0].channels[0][i], 0.0f) << i;
}

TEST_F(ProcessTest, RefusedOutputEventsAreDropped)
{
    OutputEvents out;
    // With refuse set, every output event the plugin tries to push is rejected.
    out.refuse = true;
    Audio in = stereoPorts(1, 8), outAudio = stereoPorts(1, 8);
    const EventList none;
    PreparedBlock block(in, outAudio, none, out, nullptr, 8);
    // Calling process directly lets the block use the refusing output list; the block must still
    // succeed.
    EXPECT_EQ(host.plugin()->process(host.plugin(), block.get()), CLAP_PROCESS_CONTINUE);
    // Reports that were refused are not retried in the next block.
    EXPECT_TRUE(host.processBlock(8).values.empty()); // not offered again
}

TEST_F(ProcessTest, FlushAppliesEventsAndReportsTheHandOver)
{
    ClapHost inactive;
    ASSERT_TRUE(inactive.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(inactive.create());
    EventList events;
    events.paramValue(id::gain, -3.0);
    // Flush on a plugin that was never activated still applies the event, and it performs the full
    // hand-over.
    const ProcessResult r = inactive.flush(events);
    EXPECT_EQ(inactive.paramValue(id::gain), -3.0);
    EXPECT_EQ(r.ids(), allIds);
    // The first report, the lowest id, already carries the new -3 gain.
    EXPECT_EQ(r.values[0].value, -3.0);
    EXPECT_TRUE(inactive.flush().values.empty());

    // While active, on the audio thread, the same.
    host.processBlock(8);
    // The active host's first block already did the hand-over, so flush applies the event but
    // reports nothing.
    EXPECT_TRUE(host.flush(events).values.empty());
    EXPECT_EQ(host.paramValue(id::gain), -3.0);
}

// A host that passes fewer ports or channels than declared, or no buffer,
// gets its events applied and an error; the effect never runs, so nothing
// outside what was passed is touched.
TEST_F(ProcessTest, MissingBuffersGiveAnError)
{
    host.processBlock(8);
    struct Fault {
        const char* what;
        void (*apply)(Audio& in, Audio& out);
    };
    const Fault faults[] = {
        {"no input port", [](Audio& in, Audio&) { in.clear(); }},
        {"no output port", [](Audio&, Audio& out) { out.clear(); }},
        {"mono input", [](Audio& in, Audio&) { in[0].channels.pop_back(); }},
        {"mono output", [](Audio&, Audio& out) { out[0].channels.pop_back(); }},
        {"no input channels", [](Audio& in, Audio&) { in[0].channels.clear(); }},
        {"null input data32", [](Audio& in, Audio&) { in[0].nullData = true; }},
        {"null output data32", [](Audio&, Audio& out) { out[0].nullData = true; }},
        {"null input channel", [](Audio& in, Audio&) { in[0].nullChannel = true; }},
        {"null output channel", [](Audio&, Audio& out) { out[0].nullChannel = true; }},
    };
    // Each case sends a different gain (-1, -2, ...), so the check after it proves that this
    // block's own event was applied.
    double gain = -1.0;
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        Audio in = stereoPorts(1, 16, 0.5f), out = stereoPorts(1, 16, 7.0f);
        f.apply(in, out);
        EventList events;
        events.paramValue(id::gain, gain);
        // Outputs are pre-filled with 7.0, and any write into them would show in the check below.
        const ProcessResult r = host.processBlock(in, out, events, nullptr, 16);
        EXPECT_EQ(r.status, CLAP_PROCESS_ERROR);
        EXPECT_FALSE(r.guardTouched);
        EXPECT_EQ(host.paramValue(id::gain), gain);
        for (const Port& port : out)
            for (const auto& channel : port.channels)
                EXPECT_EQ(channel, std::vector<float>(16, 7.0f));
        gain -= 1.0;
    }
    // After all the faults, an ordinary block still succeeds.
    EXPECT_EQ(host.processBlock(16).status, CLAP_PROCESS_CONTINUE);
}

TEST_F(ProcessTest, EmptyBlockWithBuffersReachesTheEffect)
{
    useProbe(probe::changes);
    Audio in = stereoPorts(1, 16), out = stereoPorts(1, 16);
    EventList events;
    events.paramValue(id::gain, -12.0);
    // Zero frames with valid buffers is not an error, and the effect runs.
    EXPECT_EQ(host.processBlock(in, out, events, nullptr, 0u).status, CLAP_PROCESS_CONTINUE);
    // The effect ran on the empty block: its record of changes is consumed.
    host.processBlock(16);
    // The list of changes is empty in the next block because the zero-frame run already consumed
    // the gain change.
    EXPECT_TRUE(changedIds(host.lastOutputs).empty());
}

TEST_F(ProcessTest, MissingListsAndProcessStructure)
{
    Audio in = stereoPorts(1, 8, 0.5f), out = stereoPorts(1, 8);
    const EventList none;
    OutputEvents events;
    PreparedBlock block(in, out, none, events, nullptr, 8);
    // A copy of the prepared process lets single fields be nulled without touching the block.
    clap_process p = *block.get();
    p.in_events = nullptr;
    p.out_events = nullptr;
    EXPECT_EQ(host.plugin()->process(host.plugin(), &p), CLAP_PROCESS_CONTINUE);
    // Null event lists are accepted. The block still ran, and its output equals the 0.5 input.
    EXPECT_EQ(out[0].channels[0][0], 0.5f);
    EXPECT_EQ(host.plugin()->process(host.plugin(), nullptr), CLAP_PROCESS_ERROR);
    // Port arrays that are null whatever their counts say.
    clap_process noInputs = *block.get();
    noInputs.audio_inputs = nullptr;
    clap_process noOutputs = *block.get();
    noOutputs.audio_outputs = nullptr;
    for (const clap_process* q : {&noInputs, &noOutputs})
        EXPECT_EQ(host.plugin()->process(host.plugin(), q), CLAP_PROCESS_ERROR);
    // A zero-frame block afterwards still continues.
    EXPECT_EQ(host.processBlock(0).status, CLAP_PROCESS_CONTINUE);
}

} // namespace
} // namespace kivtest
