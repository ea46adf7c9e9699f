// The ports, descriptor and state that CLAP hosts see for twBandcleave, and
// what a host that passes fewer ports than declared gets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "tests/bandcleave/Paths.h"
#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace {

TEST(BandcleaveClap, DescriptorNamesTwBandcleave)
{
    kivtest::ClapHost host;
    ASSERT_TRUE(host.load(bandcleavePaths::clap));
    ASSERT_EQ(host.factory()->get_plugin_count(host.factory()), 1u);
    const clap_plugin_descriptor* d = host.descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "twBandcleave");
    EXPECT_STREQ(d->name, "twBandcleave");
    ASSERT_TRUE(host.create("twBandcleave"));
}

// Ports carry the VST3 bus names; only input 0 and output 0 are main ports
// and form the in-place pair.
TEST(BandcleaveClap, OneInputPortAndThreeOutputPorts)
{
    kivtest::ClapHost host;
    ASSERT_TRUE(host.load(bandcleavePaths::clap));
    ASSERT_TRUE(host.create());
    EXPECT_EQ(host.portCount(true), 1u);
    EXPECT_EQ(host.portCount(false), 3u);
    struct Row {
        bool isInput;
        std::uint32_t index;
        const char* name;
        bool main;
        clap_id inPlacePair;
    };
    const Row rows[] = {{true, 0, "Main In", true, 0},
                        {false, 0, "Low Out", true, 0},
                        {false, 1, "Mid Out", false, CLAP_INVALID_ID},
                        {false, 2, "High Out", false, CLAP_INVALID_ID}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.isInput ? "input " : "output ") + std::to_string(r.index));
        const std::optional<clap_audio_port_info> info = host.portInfo(r.index, r.isInput);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, r.index);
        EXPECT_STREQ(info->name, r.name);
        EXPECT_EQ((info->flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, r.main);
        EXPECT_NE(info->flags & CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE, 0u);
        EXPECT_EQ(info->channel_count, 2u);
        EXPECT_STREQ(info->port_type, CLAP_PORT_STEREO);
        EXPECT_EQ(info->in_place_pair, r.inPlacePair);
    }
    EXPECT_FALSE(host.portInfo(1, true));
    EXPECT_FALSE(host.portInfo(3, false));
}

// A host that passes fewer ports than declared: the plug-in reads and writes
// nothing beyond the counts it was given. Ports past the count are laid out
// behind the ones passed, so a read past the array would find them.
TEST(BandcleaveClap, FewerPortsThanDeclaredAreNotOverrun)
{
    struct Case {
        const char* name;
        std::uint32_t inputs;
        std::uint32_t outputs;
    };
    const Case cases[] = {{"only the low output", 1, 1}, {"two outputs", 1, 2}, {"no output", 1, 0},
                          {"no input", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kivtest::ClapHost host;
        ASSERT_TRUE(host.load(bandcleavePaths::clap));
        ASSERT_TRUE(host.create());
        ASSERT_TRUE(host.activate(48000.0));
        kivtest::Audio in = kivtest::stereoPorts(1, 32, 0.5f);
        kivtest::Audio out = kivtest::stereoPorts(3, 32, 7.0f);
        kivtest::EventList events;
        kivtest::OutputEvents reported;
        kivtest::PreparedBlock block(in, out, events, reported, nullptr, 32);
        clap_process shortened = *block.get();
        shortened.audio_inputs_count = c.inputs;
        shortened.audio_outputs_count = c.outputs;
        host.plugin()->process(host.plugin(), &shortened);
        EXPECT_FALSE(block.guardTouched());
        for (int bus = 0; bus < 3; ++bus)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_TRUE(std::all_of(out[bus].channels[ch].begin(), out[bus].channels[ch].end(),
                                        [](float s) { return s == 7.0f; }))
                    << "port " << bus;
    }
}

// Both standards save the same chunk, headed by the chunk id 0xb493fa09.
TEST(BandcleaveClap, StateMatchesTheVst3State)
{
    kivtest::ClapHost host;
    ASSERT_TRUE(host.load(bandcleavePaths::clap));
    ASSERT_TRUE(host.create());
    const auto clapBytes = host.saveState();
    ASSERT_TRUE(clapBytes);

    vst3host::Module module(bandcleavePaths::vst3);
    auto plugin = module.createInstance();
    ASSERT_EQ(plugin->initialize(), Steinberg::kResultOk);
    const auto vst3Bytes = plugin->saveState();
    ASSERT_TRUE(vst3Bytes);
    EXPECT_EQ(*clapBytes, *vst3Bytes);
    const std::vector<std::uint8_t> head{0x62, 0x60, 0x43, 0x2a, 0x09, 0xfa, 0x93, 0xb4, 0, 0, 0, 0};
    ASSERT_GE(clapBytes->size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), clapBytes->begin()));
}

} // namespace
