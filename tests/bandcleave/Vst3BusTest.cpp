// The buses, arrangements and identity that VST3 hosts see for twBandcleave,
// and what a host that passes fewer buses than declared gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <pluginterfaces/vst/vstspeaker.h>

#include "tests/bandcleave/Paths.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Only one class is registered, so the single classInfo the module reports is the plug-in itself,
// with its name and the audio-effect category string.
TEST(BandcleaveVst3, RegistersOneClassNamedTwBandcleave)
{
    vst3host::Module module(bandcleavePaths::vst3);
    const PClassInfo info = module.classInfo();
    EXPECT_STREQ(info.name, "twBandcleave");
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_EQ(module.factory()->countClasses(), 1);
}

TEST(BandcleaveVst3, DeclaresOneStereoInputAndThreeStereoOutputs)
{
    vst3host::Module module(bandcleavePaths::vst3);
    auto plugin = module.createInstance();
    ASSERT_EQ(plugin->initialize(), kResultOk);
    // initialize must succeed before any bus query; the component and processor both come from the
    // same created instance.
    IComponent& c = *plugin->component;
    EXPECT_EQ(c.getBusCount(kAudio, kInput), 1);
    EXPECT_EQ(c.getBusCount(kAudio, kOutput), 3);
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);

    struct Row {
        BusDirection dir;
        int32 index;
        const char* name;
    };
    // Output indexes 0, 1 and 2 must be Low, Mid and High in that order, so reordering the output
    // buses fails here.
    for (const Row& r : {Row{kInput, 0, "Main In"}, Row{kOutput, 0, "Low Out"}, Row{kOutput, 1, "Mid Out"},
                         Row{kOutput, 2, "High Out"}}) {
        BusInfo info{};
        ASSERT_EQ(c.getBusInfo(kAudio, r.dir, r.index, info), kResultOk) << r.name;
        EXPECT_EQ(vst3host::narrow(info.name), r.name);
        EXPECT_EQ(info.mediaType, kAudio);
        EXPECT_EQ(info.direction, r.dir);
        EXPECT_EQ(info.channelCount, 2);
        EXPECT_EQ(info.busType, kMain) << r.name;
        // Flags are compared with EXPECT_EQ, so any flag bit besides kDefaultActive fails the
        // check.
        EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
        EXPECT_EQ(c.activateBus(kAudio, r.dir, r.index, true), kResultOk);
    }
    BusInfo info{};
    // Output 3 and input 1 are the first indexes past the declared buses; getBusInfo and
    // activateBus must both refuse them with kInvalidArgument.
    EXPECT_EQ(c.getBusInfo(kAudio, kOutput, 3, info), kInvalidArgument);
    EXPECT_EQ(c.getBusInfo(kAudio, kInput, 1, info), kInvalidArgument);
    EXPECT_EQ(c.activateBus(kAudio, kOutput, 3, true), kInvalidArgument);
}

TEST(BandcleaveVst3, ArrangementsAreStereoOnEveryDeclaredBus)
{
    vst3host::Module module(bandcleavePaths::vst3);
    auto plugin = module.createInstance();
    ASSERT_EQ(plugin->initialize(), kResultOk);
    IAudioProcessor& p = *plugin->processor;
    SpeakerArrangement arr = 0;
    EXPECT_EQ(p.getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, SpeakerArr::kStereo);
    for (int32 index : {0, 1, 2}) {
        // arr is cleared before each query so that a call which leaves it unwritten cannot pass on
        // the previous stereo value.
        arr = 0;
        EXPECT_EQ(p.getBusArrangement(kOutput, index, arr), kResultOk) << index;
        EXPECT_EQ(arr, SpeakerArr::kStereo) << index;
    }
    // Out-of-range arrangement queries answer kResultFalse, unlike the kInvalidArgument from
    // getBusInfo and activateBus.
    EXPECT_EQ(p.getBusArrangement(kOutput, 3, arr), kResultFalse);
    EXPECT_EQ(p.getBusArrangement(kInput, 1, arr), kResultFalse);

    // The arrays are one longer than the declared counts, so the calls that ask for an extra bus
    // still read valid memory.
    SpeakerArrangement ins[2] = {SpeakerArr::kStereo, SpeakerArr::kStereo};
    SpeakerArrangement outs[4] = {SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo};
    EXPECT_EQ(p.setBusArrangements(ins, 1, outs, 3), kResultOk);
    // A host may offer fewer outputs than declared, here only the low one, and is accepted, while
    // one bus too many on either side is refused.
    EXPECT_EQ(p.setBusArrangements(ins, 1, outs, 1), kResultOk);
    EXPECT_EQ(p.setBusArrangements(ins, 1, outs, 4), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(ins, 2, outs, 3), kResultFalse);
    // With only the third output made mono the call is refused, so every bus passed must be
    // stereo.
    outs[2] = SpeakerArr::kMono;
    EXPECT_EQ(p.setBusArrangements(ins, 1, outs, 3), kResultFalse);
}

// A host that passes fewer buses than declared gets kResultOk and no audio:
// neither the buses it passed nor the ones it did not are written.
TEST(BandcleaveVst3, FewerBusesThanDeclaredGetNoAudio)
{
    struct Case {
        const char* name;
        int32 inputs;
        int32 outputs;
    };
    // Each case keeps all declared buffers in the block and only lowers numInputs or numOutputs,
    // including the cases with no input and no output.
    const Case cases[] = {{"only the low output", 1, 1}, {"two outputs", 1, 2}, {"no output", 1, 0},
                          {"no input", 0, 3}};
    for (const Case& c : cases) {
        // A new module and instance for each case, so no case inherits processing state from the
        // one before it.
        vst3host::Module module(bandcleavePaths::vst3);
        auto plugin = module.createInstance();
        plugin->prepare();
        auto block = plugin->block<float>(32);
        // The input is nonzero, so any processing that ran would have something to write.
        block.fillInputs([](int i) { return 0.01 * (i + 1); });
        // Every output sample of all three buses is set to 7, so a buffer left untouched still
        // reads 7 afterwards.
        for (int bus = 0; bus < 3; ++bus)
            for (int ch = 0; ch < 2; ++ch)
                std::fill(block.out(bus, ch), block.out(bus, ch) + 32, 7.0f);
        // The counts are overwritten after block.prepare, so the plug-in sees the reduced counts
        // while the buffers of all three buses stay in place to be checked.
        block.prepare();
        block.data.numInputs = c.inputs;
        block.data.numOutputs = c.outputs;
        EXPECT_EQ(plugin->process(block.data), kResultOk) << c.name;
        for (int bus = 0; bus < 3; ++bus) {
            // A zero silenceFlags on every bus means the plug-in neither wrote audio nor marked
            // any bus as silent.
            EXPECT_EQ(block.hostOutputs[bus].silenceFlags, 0u) << c.name;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE(std::all_of(block.out(bus, ch), block.out(bus, ch) + 32, [](float s) { return s == 7.0f; }))
                    << c.name << ", bus " << bus;
        }
    }
}

// The state names the plug-in by its chunk id 0xb493fa09.
TEST(BandcleaveVst3, StateCarriesTheChunkId)
{
    vst3host::Module module(bandcleavePaths::vst3);
    auto plugin = module.createInstance();
    ASSERT_EQ(plugin->initialize(), kResultOk);
    // The returned value is checked before it is dereferenced, and the test stops if no state was
    // produced.
    const auto bytes = plugin->saveState();
    ASSERT_TRUE(bytes);
    // The state must begin with these twelve bytes; nothing after them is checked.
    const std::vector<std::uint8_t> head{0x62, 0x60, 0x43, 0x2a, 0x09, 0xfa, 0x93, 0xb4, 0, 0, 0, 0};
    // ASSERT_GE keeps std::equal from reading past the end of a shorter state.
    ASSERT_GE(bytes->size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes->begin()));
}

} // namespace
