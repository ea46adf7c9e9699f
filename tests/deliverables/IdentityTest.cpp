// Every deliverable as both standards name it and lay out its audio: one
// plug-in of the row's name (and CLAP id), gain-reduction metering exactly
// when the effect class measures it, and one stereo port or bus per bus the
// effect class declares. A host that passes fewer buses than declared gets
// no audio written anywhere; one that passes them all gets every frame of
// every output written.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pluginterfaces/vst/vstspeaker.h>

#include "kiv/clap/LaterItems.h"
#include "tests/deliverables/Hosts.h"

namespace {

using namespace kivtest;
using namespace Steinberg;
using namespace Steinberg::Vst;

// Each case is one row's Entry; row() is the Deliverable that entry points to.
class Identity : public ::testing::TestWithParam<Entry> {
protected:
    const Entry& entry() const { return GetParam(); }
    const Deliverable& row() const { return *GetParam().row; }
};

TEST_P(Identity, ClapOffersOnePluginOfTheRowsNameAndId)
{
    ClapHost host;
    // The CLAP library is found by the row's name and must offer exactly one plug-in.
    ASSERT_TRUE(host.load(clapPath(row().name)));
    ASSERT_EQ(host.factory()->get_plugin_count(host.factory()), 1u);
    const clap_plugin_descriptor* d = host.descriptor();
    ASSERT_NE(d, nullptr);
    // The id and name come from the row; the remaining descriptor fields are fixed strings
    // expected of every deliverable.
    EXPECT_STREQ(d->id, row().clapId);
    EXPECT_STREQ(d->name, row().name);
    EXPECT_STREQ(d->vendor, "Trellwick Engineering");
    EXPECT_STREQ(d->version, "0.9.1");
    ASSERT_NE(d->features, nullptr);
    // Exactly two features, in this order, followed by the null that ends the list.
    EXPECT_STREQ(d->features[0], "audio-effect");
    EXPECT_STREQ(d->features[1], "stereo");
    EXPECT_EQ(d->features[2], nullptr);
    ASSERT_TRUE(host.create(row().clapId));
    // The gain-reduction metering extension must be present exactly when the entry meters, and
    // absent otherwise.
    EXPECT_EQ(host.extension(CLAP_EXT_GAIN_ADJUSTMENT_METERING) != nullptr, entry().meters);
}

TEST_P(Identity, Vst3RegistersOneClassOfTheRowsName)
{
    Vst3Driver<float> vst3(vst3Path(row().name));
    // Exactly one class, named after the row, in the audio-module category with Fx as its
    // subcategory.
    EXPECT_EQ(vst3.module.factory()->countClasses(), 1);
    const PClassInfo info = vst3.module.classInfo();
    EXPECT_STREQ(info.name, row().name);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_STREQ(vst3.module.classInfo2().name, row().name);
    EXPECT_STREQ(vst3.module.classInfo2().subCategories, "Fx");
    // Whether the gain-reduction interface is found must equal entry().meters, as on the CLAP
    // side.
    EXPECT_EQ(static_cast<bool>(vst3.plugin->query<Presonus::IGainReductionInfo>()), entry().meters);
}

// Every port carries its bus's name, as in VST3; port 0 of either direction
// is the main port and pairs in place with its counterpart.
TEST_P(Identity, ClapPortsAreTheEffectsBuses)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath(row().name)));
    ASSERT_TRUE(host.create());
    for (const bool isInput : {true, false}) {
        // Expected names come from the entry's declared bus names, so both the count and each name
        // follow the effect class.
        const std::span<const char* const> names = isInput ? entry().inputBusNames : entry().outputBusNames;
        const std::size_t count = names.size();
        ASSERT_EQ(host.portCount(isInput), count);
        for (std::uint32_t index = 0; index < count; ++index) {
            SCOPED_TRACE(std::string(isInput ? "input " : "output ") + std::to_string(index));
            const std::optional<clap_audio_port_info> info = host.portInfo(index, isInput);
            ASSERT_TRUE(info);
            // Port ids are the indices 0, 1, 2 and so on.
            EXPECT_EQ(info->id, index);
            EXPECT_STREQ(info->name, names[index]);
            // Only port 0 carries the main flag; every port requires a common sample size and is
            // one stereo pair.
            EXPECT_EQ((info->flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, index == 0);
            EXPECT_NE(info->flags & CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 0u);
            EXPECT_EQ(info->channel_count, 2u);
            EXPECT_STREQ(info->port_type, CLAP_PORT_STEREO);
            // Port 0 pairs with port 0 of the other direction for in-place processing; every other
            // port has no pair.
            EXPECT_EQ(info->in_place_pair, index == 0 ? 0 : CLAP_INVALID_ID);
        }
        // One index past the last port must give no info.
        EXPECT_FALSE(host.portInfo(static_cast<std::uint32_t>(count), isInput));
    }
}

TEST_P(Identity, Vst3BusesAreTheEffectsBuses)
{
    Vst3Driver<float> vst3(vst3Path(row().name));
    // initialize must succeed before any bus is queried.
    ASSERT_EQ(vst3.plugin->initialize(), kResultOk);
    IComponent& c = *vst3.plugin->component;
    IAudioProcessor& p = *vst3.plugin->processor;
    // No event buses in either direction.
    EXPECT_EQ(c.getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(c.getBusCount(kEvent, kOutput), 0);
    for (const BusDirection dir : {kInput, kOutput}) {
        const std::span<const char* const> names = dir == kInput ? entry().inputBusNames : entry().outputBusNames;
        const auto count = static_cast<int32>(names.size());
        ASSERT_EQ(c.getBusCount(kAudio, dir), count);
        for (int32 index = 0; index < count; ++index) {
            SCOPED_TRACE(names[static_cast<std::size_t>(index)]);
            BusInfo info{};
            ASSERT_EQ(c.getBusInfo(kAudio, dir, index, info), kResultOk);
            EXPECT_EQ(vst3host::narrow(info.name), names[static_cast<std::size_t>(index)]);
            EXPECT_EQ(info.mediaType, kAudio);
            EXPECT_EQ(info.direction, dir);
            EXPECT_EQ(info.channelCount, 2);
            EXPECT_EQ(info.busType, kMain);
            // Each bus is a main bus, active by default, accepts activation and reports a stereo
            // arrangement.
            EXPECT_EQ(info.flags, BusInfo::kDefaultActive);
            EXPECT_EQ(c.activateBus(kAudio, dir, index, true), kResultOk);
            SpeakerArrangement arrangement = 0;
            EXPECT_EQ(p.getBusArrangement(dir, index, arrangement), kResultOk);
            EXPECT_EQ(arrangement, SpeakerArr::kStereo);
        }
        BusInfo info{};
        SpeakerArrangement arrangement = 0;
        // Index count is one past the last bus: getBusInfo and activateBus refuse it as an invalid
        // argument, getBusArrangement with kResultFalse.
        EXPECT_EQ(c.getBusInfo(kAudio, dir, count, info), kInvalidArgument);
        EXPECT_EQ(c.activateBus(kAudio, dir, count, true), kInvalidArgument);
        EXPECT_EQ(p.getBusArrangement(dir, count, arrangement), kResultFalse);
    }

    // Stereo on every declared bus, or on fewer outputs; never more buses, more
    // inputs or another arrangement.
    const auto inputs = static_cast<int32>(entry().inputBuses);
    const auto outputs = static_cast<int32>(entry().outputBuses);
    // One extra stereo entry in each array keeps the calls that pass inputs + 1 or outputs + 1
    // within bounds.
    std::vector<SpeakerArrangement> ins(entry().inputBuses + 1, SpeakerArr::kStereo);
    std::vector<SpeakerArrangement> outs(entry().outputBuses + 1, SpeakerArr::kStereo);
    EXPECT_EQ(p.setBusArrangements(ins.data(), inputs, outs.data(), outputs), kResultOk);
    // A single output is accepted, since fewer outputs than declared are allowed.
    EXPECT_EQ(p.setBusArrangements(ins.data(), inputs, outs.data(), 1), kResultOk);
    // One output too many, or one input too many, is refused.
    EXPECT_EQ(p.setBusArrangements(ins.data(), inputs, outs.data(), outputs + 1), kResultFalse);
    EXPECT_EQ(p.setBusArrangements(ins.data(), inputs + 1, outs.data(), outputs), kResultFalse);
    // Stereo everywhere except mono on the last declared output is refused.
    outs[static_cast<std::size_t>(outputs - 1)] = SpeakerArr::kMono;
    EXPECT_EQ(p.setBusArrangements(ins.data(), inputs, outs.data(), outputs), kResultFalse);
}

// The port or bus counts a host may pass short of the declared ones: every
// smaller number of outputs with every input, and no input with every output.
struct Shortened {
    // Port or bus counts the host passes, each no more than the declared number.
    std::uint32_t inputs;
    std::uint32_t outputs;
};

// With 1 input and 2 outputs this gives {1, 0}, {1, 1} and {0, 2}; with 1 output, {1, 0} and {0,
// 1}. The full declared pair is never among them.
std::vector<Shortened> shortenings(const Entry& entry)
{
    const auto inputs = static_cast<std::uint32_t>(entry.inputBuses);
    const auto outputs = static_cast<std::uint32_t>(entry.outputBuses);
    std::vector<Shortened> all;
    for (std::uint32_t given = 0; given < outputs; ++given)
        all.push_back({inputs, given});
    all.push_back({0, outputs});
    return all;
}

// CLAP: the plug-in reads and writes nothing beyond the port counts it was
// given. Ports past the count are laid out behind the ones passed, so a read
// past the array would find them.
TEST_P(Identity, ClapWithFewerPortsThanDeclaredWritesNothing)
{
    const auto inputs = static_cast<std::uint32_t>(entry().inputBuses);
    const auto outputs = static_cast<std::uint32_t>(entry().outputBuses);
    for (const Shortened& s : shortenings(entry())) {
        SCOPED_TRACE(::testing::Message() << s.inputs << " inputs, " << s.outputs << " outputs");
        ClapHost host;
        ASSERT_TRUE(host.load(clapPath(row().name)));
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(48000.0));
        // Ports are built for the declared counts, inputs at 0.5 and outputs at 7; only the counts
        // in a copy of the process struct are lowered.
        Audio in = stereoPorts(inputs, 32, 0.5f);
        Audio out = stereoPorts(outputs, 32, 7.0f);
        EventList events;
        OutputEvents reported;
        PreparedBlock block(in, out, events, reported, nullptr, 32);
        // The plug-in is handed this copy; the guard checked below belongs to the prepared block.
        clap_process shortened = *block.get();
        shortened.audio_inputs_count = s.inputs;
        shortened.audio_outputs_count = s.outputs;
        host.plugin()->process(host.plugin(), &shortened);
        // The prepared block's guard must be untouched after the call.
        EXPECT_FALSE(block.guardTouched());
        // Every declared output port, passed or not, must still hold 7 in every frame.
        for (std::uint32_t bus = 0; bus < outputs; ++bus)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE(std::all_of(out[bus].channels[ch].begin(), out[bus].channels[ch].end(),
                                        [](float v) { return v == 7.0f; }))
                    << "port " << bus;
    }
}

// VST3: such a block succeeds and no output is written, neither on the buses
// passed nor on the others.
TEST_P(Identity, Vst3WithFewerBusesThanDeclaredWritesNothing)
{
    const auto outputs = static_cast<int32>(entry().outputBuses);
    for (const Shortened& s : shortenings(entry())) {
        SCOPED_TRACE(::testing::Message() << s.inputs << " inputs, " << s.outputs << " outputs");
        Vst3Driver<float> vst3(vst3Path(row().name));
        vst3.plugin->prepare();
        auto block = vst3.plugin->block<float>(32);
        // Inputs are filled as 0.01 × (i + 1) from the index the lambda is given; every declared
        // output is then set to 7.
        block.fillInputs([](int i) { return 0.01 * (i + 1); });
        for (int bus = 0; bus < outputs; ++bus)
            for (int ch = 0; ch < 2; ++ch)
                std::fill(block.out(bus, ch), block.out(bus, ch) + 32, 7.0f);
        // The counts are lowered after block.prepare, so prepare's own setup does not overwrite
        // them.
        block.prepare();
        block.data.numInputs = static_cast<int32>(s.inputs);
        block.data.numOutputs = static_cast<int32>(s.outputs);
        // The shortened block must still return kResultOk.
        EXPECT_EQ(vst3.plugin->process(block.data), kResultOk);
        for (int bus = 0; bus < outputs; ++bus) {
            // Silence flags must stay 0 and every sample 7 on every declared bus.
            EXPECT_EQ(block.hostOutputs[static_cast<std::size_t>(bus)].silenceFlags, 0u) << "bus " << bus;
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE(std::all_of(block.out(bus, ch), block.out(bus, ch) + 32, [](float v) { return v == 7.0f; }))
                    << "bus " << bus;
        }
    }
}

// Every output frame is written and none is flagged: outputs that start as
// NaN come back finite, with no constant mask (CLAP) or silence flag (VST3),
// at the defaults and at the heavy setting.
TEST_P(Identity, ClapWritesEveryOutputFrameUnflagged)
{
    const auto inputs = static_cast<std::uint32_t>(entry().inputBuses);
    const auto outputs = static_cast<std::uint32_t>(entry().outputBuses);
    for (const bool heavy : {false, true}) {
        SCOPED_TRACE(heavy ? "heavy setting" : "defaults");
        ClapDriver clap(clapPath(row().name));
        clap.activate(48000.0);
        EventList events;
        // Heavy values go in as parameter events on this same block; value() throws if the driver
        // cannot read a text.
        for (const kivheavy::Setting& s : heavy ? heavyOf(row()) : std::span<const kivheavy::Setting>{})
            events.paramValue(s.id, clap.hostValueOf(s.id, s.text).value());
        const Buses<float> noise = noiseBuses<float>(inputs, 512, 3);
        // Input ports are built first and then filled with the noise, channel by channel.
        Audio in = stereoPorts(inputs, 512);
        for (std::uint32_t b = 0; b < inputs; ++b)
            for (int c = 0; c < 2; ++c)
                in[b].channels[c] = noise[b][static_cast<std::size_t>(c)];
        // Outputs start as quiet NaN, so any frame the plug-in leaves unwritten fails the isfinite
        // check.
        Audio out = stereoPorts(outputs, 512, std::numeric_limits<float>::quiet_NaN());
        OutputEvents reported;
        PreparedBlock block(in, out, events, reported, nullptr, 512);
        // The call must ask to continue processing.
        EXPECT_EQ(clap.host.plugin()->process(clap.host.plugin(), block.get()), CLAP_PROCESS_CONTINUE);
        EXPECT_FALSE(block.guardTouched());
        for (std::uint32_t bus = 0; bus < outputs; ++bus) {
            // A zero constant mask means no channel is reported as constant.
            EXPECT_EQ(block.get()->audio_outputs[bus].constant_mask, 0u) << "port " << bus;
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(std::all_of(out[bus].channels[c].begin(), out[bus].channels[c].end(),
                                        [](float v) { return std::isfinite(v); }))
                    << "port " << bus << " channel " << c;
        }
    }
}

// The VST3 counterpart at one sample width: heavy values go in as parameter changes on the
// processed block, inputs hold noise and outputs start as NaN.
template <class Sample>
void checkVst3WritesEveryFrame(const Entry& entry)
{
    const auto outputs = static_cast<int>(entry.outputBuses);
    for (const bool heavy : {false, true}) {
        SCOPED_TRACE(::testing::Message() << (heavy ? "heavy setting, " : "defaults, ") << sizeof(Sample) * 8 << "-bit");
        Vst3Driver<Sample> vst3(vst3Path(entry.row->name));
        vst3.activate(48000.0);
        // The template keyword is needed because block is a member template of a dependent type.
        auto block = vst3.plugin->template block<Sample>(512);
        if (heavy)
            for (const kivheavy::Setting& s : heavyOf(*entry.row))
                block.changes.add(s.id, vst3.hostValueOf(s.id, s.text).value());
        const Buses<Sample> noise = noiseBuses<Sample>(entry.inputBuses, 512, 3);
        for (int b = 0; b < static_cast<int>(entry.inputBuses); ++b)
            for (int c = 0; c < 2; ++c)
                std::copy(noise[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)].begin(),
                          noise[static_cast<std::size_t>(b)][static_cast<std::size_t>(c)].end(), block.in(b, c));
        for (int bus = 0; bus < outputs; ++bus)
            for (int c = 0; c < 2; ++c)
                std::fill(block.out(bus, c), block.out(bus, c) + 512, std::numeric_limits<Sample>::quiet_NaN());
        // The call must return kResultOk.
        EXPECT_EQ(vst3.plugin->process(block), kResultOk);
        for (int bus = 0; bus < outputs; ++bus) {
            // Silence flags must be 0 and every sample finite.
            EXPECT_EQ(block.hostOutputs[static_cast<std::size_t>(bus)].silenceFlags, 0u) << "bus " << bus;
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE(std::all_of(block.out(bus, c), block.out(bus, c) + 512,
                                        [](Sample v) { return std::isfinite(v); }))
                    << "bus " << bus << " channel " << c;
        }
    }
}

TEST_P(Identity, Vst3WritesEveryOutputFrameUnflagged)
{
    // Checked at 32-bit and then at 64-bit samples.
    checkVst3WritesEveryFrame<float>(entry());
    checkVst3WritesEveryFrame<double>(entry());
}

// One case per row, named by the row's name.
INSTANTIATE_TEST_SUITE_P(Rows, Identity, ::testing::ValuesIn(allEntries()), entryName);

} // namespace
