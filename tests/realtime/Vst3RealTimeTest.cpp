// Once a plug-in is active, no VST3 process call may allocate or free memory,
// with 32-bit or 64-bit samples: not at defaults, not while parameters move
// through the block's changes or the controller, not with MIDI controllers,
// notes and a moving transport, and not after state loads, latency restarts
// or a new sample rate.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/realtime/Noise.h"
#include "tests/realtime/Vst3Rig.h"
#include "tests/support/Bundles.h"

namespace realtime {
namespace {

using Steinberg::Vst::ParameterInfo;

class Vst3RealTime : public ::testing::TestWithParam<std::string> {};

// Turns a process verdict into a pass or a failure that names the step. Callers return on the
// first false, so one allocating plug-in reports a single failure, not one per later block.
bool clean(const std::string& failure, const std::string& doing)
{
    if (failure.empty())
        return true;
    ADD_FAILURE() << "while " << doing << ": " << failure;
    return false;
}

// Uneven and tiny sizes (1, 7) sit among the usual ones. All stay within Vst3Rig::maxFrames (512),
// the size the blocks are prepared for.
constexpr Steinberg::int32 blockSizes[] = {32, 128, 512, 1, 7, 256};

void checkProcessing(const std::string& plugin, Steinberg::int32 sampleSize)
{
    Vst3Rig rig(plugin, sampleSize);
    std::mt19937 random(5);
    // The random states are made through the controller before prepare, and the defaults are
    // loaded back so the first blocks really run at defaults.
    const auto defaults = rig.saveState();
    const auto stateA = rig.randomState(random);
    const auto stateB = rig.randomState(random);
    rig.loadState(defaults);
    rig.prepare(48000.0);
    std::size_t block = 0;
    // Each call takes the next size in turn: 32, 128, 512, 1, 7, 256, then 32 again.
    const auto frames = [&block] { return blockSizes[block++ % std::size(blockSizes)]; };

    for (int i = 0; i < 6; ++i)
        if (!clean(rig.process(frames()), "processing the first blocks at defaults"))
            return;

    for (const ParameterInfo& p : rig.params)
        for (const double v : probeValues(p, random)) {
            // Queues a single in-block change at offset 0. The next process call carries it and
            // then clears it.
            rig.change(p.id, v);
            if (!clean(rig.process(frames()), "changing parameter " + std::to_string(p.id) + " to " +
                                                  std::to_string(v) + " in the block"))
                return;
            // A value such as a latency setting may make the plug-in ask for a restart. That is
            // honoured between blocks, as a host would.
            rig.restartIfAsked();
        }

    for (const ParameterInfo& p : rig.params) {
        rig.setNormalized(p.id, randomValue(p, random));
        if (!clean(rig.process(frames()), "processing after the controller set parameter " + std::to_string(p.id)))
            return;
        rig.restartIfAsked();
    }

    for (int i = 0; i < 6; ++i) {
        for (const ParameterInfo& p : rig.params) {
            // Two changes per parameter in one block, at offsets 0 and 5. This checks that several
            // points in one queue do not allocate.
            rig.change(p.id, randomValue(p, random), 0);
            rig.change(p.id, randomValue(p, random), 5);
        }
        if (!clean(rig.process(frames()), "changing every parameter in one block"))
            return;
        rig.restartIfAsked();
    }

    for (int i = 0; i < 3; ++i) {
        // Over the three rounds, IDs 0x4000 to 0x4004 get 0, then 0.25, then 0.5, all at offset 3.
        for (Steinberg::Vst::ParamID controller = 0x4000; controller <= 0x4004; ++controller)
            rig.change(controller, 0.25 * i, 3);
        for (Steinberg::int16 key = 40; key < 64; ++key)
            rig.noteOn(key - 40, key);
        if (!clean(rig.process(32), "processing notes and MIDI controllers"))
            return;
    }

    double beats = 0.0;
    for (const double tempo : {60.0, 90.0, 120.0, 174.0, 200.0, 33.3}) {
        // The size is drawn before the transport is set, so the beat advance below matches the
        // block that was processed.
        const Steinberg::int32 n = frames();
        rig.transport(tempo, beats);
        if (!clean(rig.process(n), "following a transport at " + std::to_string(tempo) + " bpm"))
            return;
        // For example, 128 frames at 120 bpm advance 128 / 48000 × 2 ≈ 0.0053 beats.
        beats += n / 48000.0 * tempo / 60.0;
    }

    for (int i = 0; i < 6; ++i) {
        // Alternates A, B, A, ... so that each load really changes the values.
        rig.loadState(i % 2 ? stateB : stateA);
        if (!clean(rig.process(frames()), "processing the first block after a state load"))
            return;
        rig.restartIfAsked();
        if (!clean(rig.process(frames()), "processing after a state load"))
            return;
    }

    // The last rate is 48000 Hz, the rate the test started at.
    for (const double rate : {44100.0, 96000.0, 48000.0}) {
        rig.reactivate(rate);
        for (int i = 0; i < 3; ++i)
            if (!clean(rig.process(frames()), "processing after set-up at " + std::to_string(rate) + " Hz"))
                return;
    }
}

TEST_P(Vst3RealTime, Active32BitProcessingNeverTouchesTheHeap)
{
    checkProcessing(GetParam(), Steinberg::Vst::kSample32);
}

TEST_P(Vst3RealTime, Active64BitProcessingNeverTouchesTheHeap)
{
    checkProcessing(GetParam(), Steinberg::Vst::kSample64);
}

INSTANTIATE_TEST_SUITE_P(Plugins, Vst3RealTime, ::testing::ValuesIn(kivtest::builtPlugins()),
                         [](const auto& info) { return info.param; });

} // namespace
} // namespace realtime
