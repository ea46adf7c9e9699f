// The audio block: parameter queues, buses, events, transport, sample sizes
// and silence.
#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "kiv/vst3/Plugin.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/Probe.h"
#include "tests/vst3/SpyEffect.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::Block;
using vst3host::Module;

// Reaches the spy effect inside the adapter. The cast holds only for instances made from the spy
// factory.
Spy::Plugin& spyOf(vst3host::Instance& instance)
{
    return static_cast<kiv::vst3::Plugin<Spy::Plugin>*>(instance.processor)->plugin;
}

// Converts decibels to linear gain in float; -6 dB gives about 0.501.
float dbToGain(float db) { return std::pow(10.0f, db / 20.0f); }

TEST(Process, AppliesOnlyTheLastPointOfAQueueFromTheBlockStart)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->prepare();
    auto block = plugin->block<float>(16);
    // The first block dispatches every parameter that creation left pending.
    plugin->process(block); // the initial dispatch

    block.fillInputs([](int i) { return 0.25 * (i + 1); });
    // Gain gets three points, at offsets 0, 5 and 10. Only the last one, 0.75, is applied, and it
    // applies from frame 0, so every output frame is scaled by -6 dB.
    block.changes.add(probe::gain, 0.1, 0).add(probe::gain, 0.2, 5).add(probe::gain, 0.75, 10);
    plugin->process(block);
    EXPECT_EQ(plugin->normalized(probe::gain), 0.75);
    const float g = dbToGain(-6.0f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(block.out(0, 0)[i], block.in(0, 0)[i] * g) << i;
        EXPECT_EQ(block.out(0, 1)[i], block.in(0, 1)[i] * g) << i;
    }
}

TEST(Process, CallsParameterChangedOnlyForValuesThatChange)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = probe::probingChanges(module);

    auto block = plugin->block<float>(32);
    // Gain moves to 0.5 and cutoff to 0.3, so both are dispatched. Mix at 1.0 and wide at 0.5
    // repeat their current values.
    block.changes.add(probe::gain, 0.5).add(probe::mix, 1.0).add(probe::wide, 0.5);
    // addNull puts a null queue into the list, and 77 is an id the effect does not have; the block
    // must skip both and carry on.
    block.changes.add(probe::cutoff, 0.3).addNull().add(77, 0.5);
    block.changes.queue(probe::bypass).points = {{0, 1.0}};
    block.changes.queue(probe::bypass).failReads = true;
    block.changes.queue(probe::latency); // no points
    block.changes.add(probe::mix, std::numeric_limits<double>::quiet_NaN()); // last point not finite
    // Changed: gain and cutoff; mix and wide keep their values; the rest is unreadable or unknown.
    EXPECT_EQ(probe::changes(*plugin, &block), (std::vector<int>{0, 1}));
    // Mix keeps 1.0 despite the NaN point, and bypass stays 0 because reading its point failed.
    EXPECT_EQ(plugin->normalized(probe::mix), 1.0);
    EXPECT_EQ(plugin->normalized(probe::bypass), 0.0);
}

// The effect's deferred work runs once a block, after the queues' changes
// and the hand-over of edits, before the audio.
TEST(Process, DeferredWorkRunsOnceAfterTheBlocksChanges)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = probe::probingChanges(module);

    // An edit from the controller side that is still pending; it is handed over after the queue's
    // changes.
    plugin->setNormalized(probe::wide, 0.1);
    auto block = plugin->block<float>(32);
    block.changes.add(probe::gain, 0.2).add(probe::gain, 0.4).add(probe::mix, 0.5);
    // Gain is sent twice but dispatched once; the block's own changes come first, then the pending
    // edit to wide.
    EXPECT_EQ(probe::changes(*plugin, &block), (std::vector<int>{0, 2, 300}));
    EXPECT_EQ(block.out(0, 1)[1], 1.0f);
    EXPECT_EQ(block.out(0, 1)[2], 3.0f);
}

TEST(Process, PendingEditsFollowTheBlocksOwnChanges)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = probe::probingChanges(module);

    plugin->setNormalized(probe::wide, 0.1);
    plugin->setNormalized(probe::gain, 0.2);
    auto block = plugin->block<float>(32);
    block.changes.add(probe::mix, 0.5);
    // Edits made before the block are dispatched after the block's queue changes: mix first, then
    // gain and wide.
    EXPECT_EQ(probe::changes(*plugin, &block), (std::vector<int>{2, 0, 300}));
}

TEST(Process, RunsSixtyFourBitBlocks)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    // Prepared for 64-bit samples, so the effect's double process runs.
    plugin->prepare({48000.0, kSample64, 64, nullptr});
    plugin->setNormalized(probe::gain, 0.75);
    auto block = plugin->block<double>(64);
    block.fillInputs([](int i) { return std::sin(0.1 * i); });
    ASSERT_EQ(plugin->process(block), kResultOk);
    // -6 dB is computed in float and widened to double for the exact comparison.
    const double g = dbToGain(-6.0f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(block.out(0, c)[i], block.in(0, c)[i] * g) << c << " " << i;
}

TEST(Process, PicksTheEffectsProcessBySampleSize)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    Spy::Plugin& spy = spyOf(*plugin);
    // The spy counts every block and counts double blocks separately: one float block and two
    // double blocks give 3 and 2.
    auto narrow = plugin->block<float>(8);
    auto wide = plugin->block<double>(8);
    plugin->process(narrow);
    plugin->process(wide);
    plugin->process(wide);
    EXPECT_EQ(spy.blocks, 3);
    EXPECT_EQ(spy.doubleBlocks, 2);
}

TEST(Process, ClearsAndFlagsOutputsTheEffectDeclaresSilent)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    auto block = plugin->block<float>(16);
    block.fillInputs([](int) { return 0.5; });

    block.prepare();
    // The host's flags on entry. While the effect declares no silence, they are returned as given.
    block.hostOutputs[0].silenceFlags = 2;
    plugin->process(block.data);
    EXPECT_EQ(block.hostOutputs[0].silenceFlags, 2u) << "left as the host gave it";
    EXPECT_EQ(block.out(0, 0)[3], 0.5f);

    plugin->setNormalized(1, 1.0); // Silence
    block.prepare();
    plugin->process(block.data);
    // Once silence is declared, the flag bits of both channels are set (1 | 2 = 3) and the buffers
    // are zeroed.
    EXPECT_EQ(block.hostOutputs[0].silenceFlags, 3u);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(block.out(0, c)[i], 0.0f);

    auto wide = plugin->block<double>(16);
    wide.fillInputs([](int) { return 0.5; });
    plugin->process(wide);
    // The same holds for 64-bit blocks.
    EXPECT_EQ(wide.hostOutputs[0].silenceFlags, 3u);
    EXPECT_EQ(wide.out(0, 1)[15], 0.0);
}

TEST(Process, TellsTheEffectAnInputIsSilentWhenAnyChannelIs)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    auto block = plugin->block<float>(8);
    // Flags 1, 2 and 3 each mark at least one channel silent, and each of them makes the input
    // silent for the effect; only 0 does not.
    for (uint64 flags : {0u, 1u, 2u, 3u}) {
        block.prepare();
        block.hostInputs[0].silenceFlags = flags;
        plugin->process(block.data);
        EXPECT_EQ(spyOf(*plugin).inputSilent, flags != 0) << flags;
    }
}

// A host block that the effect must not see; parameter changes still apply.
struct OddBlock {
    const char* what;
    // Damages the prepared ProcessData in one way before it is passed to process.
    std::function<void(ProcessData&)> spoil;
};

TEST(Process, SkipsTheEffectWhenBusesAreMissingOrUnusable)
{
    // Each case breaks the layout the effect needs: stereo input and output buses, non-null
    // channel arrays and a non-negative frame count.
    const OddBlock cases[] = {
        {"no input bus", [](ProcessData& d) { d.numInputs = 0; }},
        {"no output bus", [](ProcessData& d) { d.numOutputs = 0; }},
        {"no buses at all", [](ProcessData& d) { d.numInputs = d.numOutputs = 0; }},
        {"negative bus count", [](ProcessData& d) { d.numOutputs = -1; }},
        {"null input array", [](ProcessData& d) { d.inputs = nullptr; }},
        {"null output array", [](ProcessData& d) { d.outputs = nullptr; }},
        {"mono input", [](ProcessData& d) { d.inputs[0].numChannels = 1; }},
        {"output without channels", [](ProcessData& d) { d.outputs[0].numChannels = 0; }},
        {"null channel array", [](ProcessData& d) { d.outputs[0].channelBuffers32 = nullptr; }},
        {"null right channel", [](ProcessData& d) { d.inputs[0].channelBuffers32[1] = nullptr; }},
        {"negative sample count", [](ProcessData& d) { d.numSamples = -4; }},
    };
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    Spy::Plugin& spy = spyOf(*plugin);
    // The gain value rises by 0.05 for each case, so every case's parameter change is new and can
    // be seen.
    double level = 0.0;
    for (const OddBlock& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = plugin->block<float>(8);
        block.fillInputs([](int) { return 1.0; });
        for (int ch = 0; ch < 2; ++ch)
            std::fill(block.out(0, ch), block.out(0, ch) + 8, 7.0f);
        level += 0.05;
        block.changes.add(0, level);
        // A note is queued as well, so the spoiled block also carries events.
        block.events.noteOn(0, 60, 1.0f);
        block.prepare();
        c.spoil(block.data);
        const int blocks = spy.blocks;
        // A skipped block still reports success to the host.
        EXPECT_EQ(plugin->process(block.data), kResultOk);
        EXPECT_EQ(spy.blocks, blocks);
        EXPECT_FLOAT_EQ(spy.level.get(), static_cast<float>(level)) << "parameter changes still apply";
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 8; ++i)
                ASSERT_EQ(block.out(0, ch)[i], 7.0f);
    }
}

TEST(Process, ABlockThatFindsTheLockTakenLeavesEditsPendingForTheNext)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    Spy::Plugin& spy = spyOf(*plugin);
    auto block = plugin->block<float>(8);
    plugin->process(block);
    const int dispatched = spy.changes;
    plugin->setNormalized(0, 0.3);

    // Another thread holds the effect's lock, as a state load on the main thread would.
    std::mutex m;
    std::condition_variable cv;
    bool held = false;
    bool done = false;
    std::thread holder([&] {
        std::unique_lock<std::mutex> lock(m);
        spy.mutex.lock();
        held = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
        spy.mutex.unlock();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return held; });
    }
    // Here process must not wait for the lock: the holder only lets go after done is set, and done
    // is set below, after this call returns.
    plugin->process(block);
    EXPECT_EQ(spy.changes, dispatched) << "the block did not wait and dispatched nothing";
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_all();
    holder.join();
    // With the lock free again, the pending edit goes through on the next block, which makes one
    // more dispatch.
    plugin->process(block);
    EXPECT_EQ(spy.changes, dispatched + 1);
}

TEST(Process, CallsTheEffectWithZeroFramesWhenBothBusesArePresent)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    // A block of zero frames with both buses present still reaches the effect, unlike the damaged
    // blocks above.
    auto block = plugin->block<float>(0);
    block.prepare();
    // Zero-length buffers have no address of their own; give them one.
    float dummy[2] = {};
    // Both buses share one two-element array; with zero frames nothing is read from it or written
    // to it.
    float* channels[2] = {dummy, dummy + 1};
    block.hostInputs[0].channelBuffers32 = channels;
    block.hostOutputs[0].channelBuffers32 = channels;
    plugin->process(block.data);
    EXPECT_EQ(spyOf(*plugin).blocks, 1);
    EXPECT_EQ(spyOf(*plugin).lastFrames, 0u);
}

TEST(Process, ThreeOutputBusesNeedThreeHostBuses)
{
    Module module(kivtest::vst3Path("kivMultiBus"));
    auto plugin = module.createInstance();
    plugin->prepare();
    plugin->setNormalized(probe::gain, 0.75);
    auto block = plugin->block<float>(16);
    block.fillInputs([](int i) { return 0.01 * i; });
    for (int bus = 0; bus < 3; ++bus)
        for (int c = 0; c < 2; ++c)
            std::fill(block.out(bus, c), block.out(bus, c) + 16, 7.0f);

    block.prepare();
    // Three output buses are declared but only one is arranged, so the effect is skipped and every
    // output keeps its 7s.
    block.data.numOutputs = 1; // a host that arranged only the first output
    plugin->process(block.data);
    for (int bus = 0; bus < 3; ++bus)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(block.out(bus, c)[i], 7.0f) << bus;

    plugin->process(block);
    // Bus 0 carries the gain parameter (-6 dB); buses 1 and 2 carry the input scaled by 0.5 and
    // 0.25.
    const float gains[] = {dbToGain(-6.0f), 0.5f, 0.25f};
    for (int bus = 0; bus < 3; ++bus)
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 16; ++i)
                ASSERT_EQ(block.out(bus, c)[i], block.in(0, c)[i] * gains[bus]) << bus << " " << i;
}

TEST(Process, LeavesTheFloatingPointModeAsItFoundIt)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->prepare();
    // Saved, so each pass can restore the mode before asserting.
    const unsigned original = _mm_getcsr();
    // The default mode, then flush-to-zero with rounding toward zero.
    for (unsigned mode : {0x1f80u, 0x1f80u | 0x8000u | 0x0040u | 0x6000u}) {
        _mm_setcsr(mode);
        auto block = plugin->block<float>(32);
        // Inputs of 1e-39 per frame are below the smallest normal float, so the denormal settings
        // come into play.
        block.fillInputs([](int i) { return 1e-39 * i; });
        plugin->process(block);
        const unsigned after = _mm_getcsr() & ~0x3fu; // status flags may be raised
        _mm_setcsr(original);
        // process may change the mode while it runs, but it must hand back exactly the mode it
        // found.
        EXPECT_EQ(after, mode) << std::hex << mode;
    }
}

// Transport readout: playing, tempoValid, beatsValid, tempo, samplePosition, beatPosition.
std::vector<double> transportOf(vst3host::Instance& plugin, const std::optional<ProcessContext>& context)
{
    // A double block, so the readouts keep full precision; only the tempo is held as a float.
    auto block = plugin.block<double>(8);
    block.context = context;
    plugin.process(block);
    // The six readouts fill the first six frames of channel 0.
    return std::vector<double>(block.out(0, 0), block.out(0, 0) + 6);
}

TEST(Process, TakesTheTransportFromTheProcessContext)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->prepare({48000.0, kSample64, 64, nullptr});
    plugin->setNormalized(probe::probe, probe::transportMode);

    ProcessContext full{};
    full.state = ProcessContext::kPlaying | ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid;
    full.tempo = 123.4;
    full.projectTimeMusic = 17.25;
    full.projectTimeSamples = 0x100000010LL; // only the low 32 bits are taken
    // 0x100000010 keeps its low 32 bits, 0x10 = 16, and the tempo comes back as float 123.4.
    EXPECT_EQ(transportOf(*plugin, full), (std::vector<double>{1, 1, 1, double(123.4f), 16, 17.25}));

    ProcessContext stopped = full;
    stopped.state = 0; // tempo and position carried but not flagged
    // Without flags every readout is 0 except the sample position, which is taken whatever the
    // flags say.
    EXPECT_EQ(transportOf(*plugin, stopped), (std::vector<double>{0, 0, 0, 0, 16, 0}));

    // With no context at all, every readout is 0.
    EXPECT_EQ(transportOf(*plugin, std::nullopt), (std::vector<double>{0, 0, 0, 0, 0, 0}));
}

TEST(Process, TurnsNoteEventsIntoEffectEventsInTimeOrder)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->prepare();
    plugin->setNormalized(probe::probe, probe::eventsMode);
    auto block = plugin->block<float>(8);
    // Events are given out of time order, one with key 200, and the effect must get them sorted by
    // offset.
    block.events.noteOn(9, 200, 1.0f).noteOff(0, 61, 0.0f).polyPressure(5, 62, 0.5f).noteOn(3, 63, 0.5f);
    Event data{};
    data.type = Event::kDataEvent;
    block.events.events.push_back(data);
    // Index 3 is the fourth event, the note at offset 3, and reading it fails; that note and the
    // data event are dropped.
    block.events.unreadable = {3};
    plugin->process(block);
    // offset, type * 1000 + key
    const std::vector<std::pair<float, float>> expected = {{0, 6061}, {5, 62}, {9, 7127}, {-1, -1}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(block.out(0, 0)[i], expected[i].first) << i;
        EXPECT_EQ(block.out(0, 1)[i], expected[i].second) << i;
    }
    // Events left in the queue are gone at the next block.
    auto empty = plugin->block<float>(8);
    plugin->process(empty);
    EXPECT_EQ(empty.out(0, 0)[0], -1.0f);
}

TEST(Process, CarriesVelocitiesAndControllersInTheEventData)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    plugin->prepare();
    auto block = plugin->block<float>(8);
    block.events.noteOn(0, 60, 0.5f).noteOn(1, 61, 1.0f).noteOff(2, 62, 0.25f).polyPressure(3, 63, 0.0f);
    // Ids 0x4000 to 0x4004 are controller parameters that the adapter turns into events, as the
    // checks below show: pitch bend, mod wheel, channel pressure, sustain and all-notes-off.
    block.changes.add(0x4000, 1.0, 4).add(0x4001, 0.25, 5).add(0x4002, 0.3, 6).add(0x4003, 0.5, 7);
    block.changes.add(0x4004, 0.0, 7);
    plugin->process(block);
    Spy::Plugin& spy = spyOf(*plugin);
    // Four notes and five controller changes make nine events.
    ASSERT_EQ(spy.eventCount, 9u);

    std::vector<kiv::Event> byOffset(spy.seen.begin(), spy.seen.begin() + 9);
    // The sort is stable, so events at the same offset keep their order. Sustain and all-notes-off
    // share offset 7, so only their pair of types is checked.
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const kiv::Event& a, const kiv::Event& b) { return a.offset < b.offset; });
    auto key = [](const kiv::Event& e) { return std::pair<int, int>(e.key(), e.velocity()); };
    EXPECT_EQ(byOffset[0].type, static_cast<std::uint8_t>(kiv::EventType::NoteOn));
    EXPECT_EQ(key(byOffset[0]), (std::pair<int, int>(60, 64))) << "63.5 rounds away from zero";
    EXPECT_EQ(key(byOffset[1]), (std::pair<int, int>(61, 127)));
    EXPECT_EQ(byOffset[2].type, static_cast<std::uint8_t>(kiv::EventType::NoteOff));
    // A note-off velocity of 0.25 * 127 = 31.75 rounds to 32.
    EXPECT_EQ(key(byOffset[2]), (std::pair<int, int>(62, 32)));
    EXPECT_EQ(byOffset[3].type, static_cast<std::uint8_t>(kiv::EventType::PolyPressure));
    EXPECT_EQ(key(byOffset[3]), (std::pair<int, int>(63, 0)));
    EXPECT_EQ(byOffset[4].type, static_cast<std::uint8_t>(kiv::EventType::PitchBend));
    // Pitch bend maps 0..1 onto -1..1, so 1.0 gives 1.0 and 0.5 gives 0.
    EXPECT_EQ(byOffset[4].asFloat(), 1.0f);
    EXPECT_EQ(byOffset[5].type, static_cast<std::uint8_t>(kiv::EventType::ModWheel));
    EXPECT_EQ(byOffset[5].asFloat(), 0.25f);
    EXPECT_EQ(byOffset[6].type, static_cast<std::uint8_t>(kiv::EventType::ChannelPressure));
    EXPECT_EQ(byOffset[6].asFloat(), 0.3f);
    const std::uint8_t lastTypes[] = {byOffset[7].type, byOffset[8].type};
    const std::uint8_t expectedTypes[] = {static_cast<std::uint8_t>(kiv::EventType::Sustain),
                                          static_cast<std::uint8_t>(kiv::EventType::AllNotesOff)};
    EXPECT_TRUE(std::is_permutation(std::begin(lastTypes), std::end(lastTypes), std::begin(expectedTypes)));
    for (const kiv::Event& e : {byOffset[7], byOffset[8]}) {
        if (e.type == static_cast<std::uint8_t>(kiv::EventType::Sustain)) {
            // Sustain sent at 0.5 reads as pressed.
            EXPECT_TRUE(e.flag());
        }
    }

    // Pitch bend 0.5 is the centre.
    auto centre = plugin->block<float>(8);
    centre.changes.add(0x4000, 0.5, 2);
    plugin->process(centre);
    // Events from the previous block are gone; only the new bend is seen, at offset 2.
    ASSERT_EQ(spy.eventCount, 1u);
    EXPECT_EQ(spy.seen[0].asFloat(), 0.0f);
    EXPECT_EQ(spy.seen[0].offset, 2u);
}

TEST(Process, ReportsALatencyChangeThroughTheHandler)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    vst3host::RecordingHandler handler;
    plugin->prepare({48000.0, kSample32, 64, &handler});
    auto block = plugin->block<float>(16);
    plugin->process(block); // latency 0, as the adapter starts: no restart
    EXPECT_EQ(handler.calls(), std::vector<std::string>{});

    plugin->setNormalized(probe::latency, 0.25);
    EXPECT_EQ(plugin->processor->getLatencySamples(), 0u) << "the effect has not heard of it yet";
    plugin->process(block);
    EXPECT_EQ(handler.calls(), std::vector<std::string>{"restartComponent 8"});
    // Latency at 0.25 of 4096 samples is 1024, and the handler hears one restart when the value
    // changes.
    EXPECT_EQ(plugin->processor->getLatencySamples(), 1024u);

    // A state load dispatches the same latency again: no second restart.
    plugin->loadState(*plugin->saveState());
    plugin->process(block);
    EXPECT_EQ(handler.calls(), std::vector<std::string>{"restartComponent 8"});

    // Without a handler the value is still stored.
    plugin->controller->setComponentHandler(nullptr);
    plugin->setNormalized(probe::latency, 0.5);
    plugin->process(block);
    // 0.5 of 4096 gives 2048, while the handler's log keeps its single entry.
    EXPECT_EQ(plugin->processor->getLatencySamples(), 2048u);
    EXPECT_EQ(handler.calls().size(), 1u);
}

} // namespace
