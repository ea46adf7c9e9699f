// Once a plug-in is active, no CLAP process call and no flush may allocate or
// free memory: not at defaults, not while parameters move, are modulated or
// arrive through flush, not after state loads, latency restarts or a new
// sample rate, and not with notes, MIDI and a moving transport in the block.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/realtime/ClapRig.h"
#include "tests/realtime/Noise.h"
#include "tests/support/Bundles.h"

namespace realtime {
namespace {

// Parameterised by plug-in name; the instantiation at the end supplies one value per built
// plug-in.
class ClapRealTime : public ::testing::TestWithParam<std::string> {};

// Records the first failure with what the test was doing; false stops the test.
bool clean(const std::string& failure, const std::string& doing)
{
    // An empty string is the rig's verdict for a call that touched no heap.
    if (failure.empty())
        return true;
    // A non-fatal failure, so the caller stops the test itself by returning when this yields
    // false.
    ADD_FAILURE() << "while " << doing << ": " << failure;
    return false;
}

// The frames lambda cycles through these, so consecutive blocks vary in size, including 1 and 7
// frames; none exceeds ClapRig::maxFrames (512), the size of the rig's buffers.
constexpr std::uint32_t blockSizes[] = {32, 128, 512, 1, 7, 256};

TEST_P(ClapRealTime, ActiveProcessingAndFlushNeverTouchTheHeap)
{
    ClapRig rig(GetParam());
    std::mt19937 random(7);
    // The states are taken before activation because randomState throws on an active plug-in, and
    // the defaults are loaded again because randomState leaves its last random values in effect.
    const auto defaults = rig.saveState();
    const auto stateA = rig.randomState(random);
    const auto stateB = rig.randomState(random);
    rig.loadState(defaults);
    rig.activate(48000.0);
    std::size_t block = 0;
    // Returns 32, 128, 512, 1, 7, 256, then 32 again; the counter is shared by every phase below,
    // so sizes keep rotating across them.
    const auto frames = [&block] { return blockSizes[block++ % std::size(blockSizes)]; };

    // Six warm-up blocks at defaults, one of each block size.
    for (int i = 0; i < 6; ++i)
        if (!clean(rig.process({}, frames()), "processing the first blocks at defaults"))
            return;

    for (const clap_param_info& p : rig.params) {
        bool withCookie = false;
        for (const double v : probeValues(p, random)) {
            kivtest::EventList events;
            // The toggle sends the cookie with the first value, nullptr with the second, and so
            // on, so each parameter gets events both with and without its cookie.
            events.paramValue(p.id, v, (withCookie = !withCookie) ? p.cookie : nullptr);
            if (!clean(rig.process(events, frames()), "setting " + std::string(p.name) + " to " + std::to_string(v)))
                return;
            // A parameter change may ask for a restart; it is served between blocks, outside any
            // watched call.
            rig.restartIfAsked();
        }
    }

    for (int i = 0; i < 8; ++i) {
        kivtest::EventList events;
        for (const clap_param_info& p : rig.params)
            events.paramValue(p.id, randomValue(p, random));
        if (!clean(rig.process(events, frames()), "setting every parameter at once"))
            return;
        rig.restartIfAsked();
    }

    for (const clap_param_info& p : rig.params) {
        if (!(p.flags & CLAP_PARAM_IS_MODULATABLE))
            continue;
        // Modulates by plus and minus a third of the range, then by zero; a range of 0..1 gives
        // about 0.333.
        const double third = (p.max_value - p.min_value) / 3.0;
        for (const double amount : {third, -third, 0.0}) {
            kivtest::EventList events;
            events.paramMod(p.id, amount, p.cookie);
            if (!clean(rig.process(events, frames()), "modulating " + std::string(p.name)))
                return;
            rig.restartIfAsked();
        }
    }

    for (int i = 0; i < 3; ++i) {
        kivtest::EventList events;
        // Each frame t up to 23 carries a note on, a CC 1 and a pitch-bend message, pressure, and
        // the note's off at t + 1; the block is fixed at 32 frames, so every time, at most 24,
        // falls inside it.
        for (std::uint32_t t = 0; t < 24; ++t) {
            events.note(CLAP_EVENT_NOTE_ON, t, static_cast<std::int16_t>(40 + t), 0.8);
            events.midi(t, 0xB0, 1, static_cast<std::uint8_t>(t * 5));
            events.midi(t, 0xE0, 0, static_cast<std::uint8_t>(t * 5));
            events.noteExpression(t, CLAP_NOTE_EXPRESSION_PRESSURE, static_cast<std::int16_t>(40 + t), 0.5);
            events.note(CLAP_EVENT_NOTE_OFF, t + 1, static_cast<std::int16_t>(40 + t), 0.0);
        }
        if (!clean(rig.process(events, 32), "processing notes and MIDI"))
            return;
    }

    // The beat position carried from block to block, starting at zero.
    double beats = 0.0;
    for (const double tempo : {60.0, 90.0, 120.0, 174.0, 200.0, 33.3}) {
        const std::uint32_t n = frames();
        const clap_event_transport transport = kivtest::makeTransport(
            CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                CLAP_TRANSPORT_HAS_SECONDS_TIMELINE,
            tempo, beats, beats * 60.0 / tempo);
        // The seconds position is derived from the beats at the current tempo.
        if (!clean(rig.process({}, n, &transport), "following a transport at " + std::to_string(tempo) + " bpm"))
            return;
        // Advances by the block's length in beats, e.g. 512 frames at 120 bpm adds 512 / 48000 * 2
        // ≈ 0.0213.
        beats += n / 48000.0 * tempo / 60.0;
    }

    for (int i = 0; i < 4; ++i) {
        kivtest::EventList events;
        for (const clap_param_info& p : rig.params)
            events.paramValue(p.id, randomValue(p, random));
        // The block after a flush is processed only when the flush itself was clean.
        if (!clean(rig.flush(events), "flushing parameter values while active") ||
            !clean(rig.process({}, frames()), "processing after a flush"))
            return;
        rig.restartIfAsked();
    }

    for (int i = 0; i < 6; ++i) {
        // Even passes load stateA, odd passes stateB, so every load changes the state.
        rig.loadState(i % 2 ? stateB : stateA);
        if (!clean(rig.process({}, frames()), "processing the first block after a state load"))
            return;
        // A loaded state may ask for a restart, so the second block runs after it has been served.
        rig.restartIfAsked();
        if (!clean(rig.process({}, frames()), "processing after a state load"))
            return;
    }

    // Each activation deactivates first and runs unwatched; the last rate returns to 48 kHz.
    for (const double rate : {44100.0, 96000.0, 48000.0}) {
        rig.activate(rate);
        for (int i = 0; i < 3; ++i)
            if (!clean(rig.process({}, frames()), "processing after activation at " + std::to_string(rate) + " Hz"))
                return;
    }
}

// Names each instance after its plug-in.
INSTANTIATE_TEST_SUITE_P(Plugins, ClapRealTime, ::testing::ValuesIn(kivtest::builtPlugins()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace realtime
