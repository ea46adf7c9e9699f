// Audio ports of the one-bus and the three-output library, and the metering
// extension of the library whose effect offers gain reduction.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace kivtest {
namespace {

struct PortCase {
    bool isInput;
    std::uint32_t index;
    const char* name;
    std::uint32_t flags;
    clap_id inPlacePair;
};

constexpr std::uint32_t mainFlags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
constexpr std::uint32_t auxFlags = CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;

// Checks both port counts, then each listed port through the host's info query, then that the
// index equal to each count returns nothing. Every port is expected to be stereo with two
// channels, and its id is expected to equal its index.
void expectPorts(ClapHost& host, std::uint32_t inputs, std::uint32_t outputs, const std::vector<PortCase>& cases)
{
    EXPECT_EQ(host.portCount(true), inputs);
    EXPECT_EQ(host.portCount(false), outputs);
    for (const PortCase& c : cases) {
        SCOPED_TRACE(std::string(c.isInput ? "input " : "output ") + std::to_string(c.index));
        const std::optional<clap_audio_port_info> info = host.portInfo(c.index, c.isInput);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, c.index);
        EXPECT_STREQ(info->name, c.name);
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->channel_count, 2u);
        EXPECT_STREQ(info->port_type, "stereo");
        EXPECT_EQ(info->in_place_pair, c.inPlacePair);
    }
    // An index equal to the count is one past the last port, so the query must fail for both
    // directions.
    EXPECT_FALSE(host.portInfo(inputs, true));
    EXPECT_FALSE(host.portInfo(outputs, false));
    const auto* ports = static_cast<const clap_plugin_audio_ports*>(host.extension(CLAP_EXT_AUDIO_PORTS));
    // Going straight to the extension lets a null info pointer reach the plugin, and the call must
    // then return false.
    EXPECT_FALSE(ports->get(host.plugin(), 0, true, nullptr));
}

TEST(Ports, OneStereoInputAndOutput)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivTestEffect")));
    ASSERT_TRUE(host.create());
    // The single input and single output pair in place with each other, both using id 0.
    expectPorts(host, 1, 1, {{true, 0, "Main In", mainFlags, 0}, {false, 0, "Main Out", mainFlags, 0}});
}

class MultiBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.load(clapPath("kivMultiBus")));
        ASSERT_TRUE(host.create());
        // Activation at 48 kHz lets every test of this fixture run blocks without its own setup.
        ASSERT_TRUE(host.activate(48000.0));
    }
    ClapHost host;
};

TEST_F(MultiBus, OneInputThreeOutputsWithTheirBusNames)
{
    // Only the first output is main and pairs in place with input 0. The other two outputs carry
    // only the sample-size flag and have no partner, CLAP_INVALID_ID.
    expectPorts(host, 1, 3,
                {{true, 0, "Main In", mainFlags, 0},
                 {false, 0, "Low Out", mainFlags, 0},
                 {false, 1, "Mid Out", auxFlags, CLAP_INVALID_ID},
                 {false, 2, "High Out", auxFlags, CLAP_INVALID_ID}});
}

TEST_F(MultiBus, WritesEveryOutput)
{
    Audio in = stereoPorts(1, 16, 0.5f), out = stereoPorts(3, 16);
    ASSERT_EQ(host.processBlock(in, out).status, CLAP_PROCESS_CONTINUE);
    // With a 0.5 input, the expected level halves from bus to bus: 0.5 on the low output, 0.25 on
    // mid and 0.125 on high, on both channels of each.
    const float expected[] = {0.5f, 0.25f, 0.125f};
    for (std::size_t bus = 0; bus < 3; ++bus)
        for (const auto& channel : out[bus].channels)
            EXPECT_EQ(channel, std::vector<float>(16, expected[bus])) << bus;
}

TEST_F(MultiBus, FewerOutputsThanDeclaredGiveAnError)
{
    // With 0, 1 or 2 output ports instead of the declared three, the block must fail. Outputs
    // pre-filled with 7.0 must keep that value, and guardTouched must stay false.
    for (std::size_t count : {0, 1, 2}) {
        Audio in = stereoPorts(1, 16, 0.5f), out = stereoPorts(count, 16, 7.0f);
        const ProcessResult r = host.processBlock(in, out, {}, nullptr, 16);
        EXPECT_EQ(r.status, CLAP_PROCESS_ERROR) << count;
        EXPECT_FALSE(r.guardTouched) << count;
        for (const Port& port : out)
            for (const auto& channel : port.channels)
                EXPECT_EQ(channel, std::vector<float>(16, 7.0f));
    }
    Audio in = stereoPorts(1, 16, 0.5f), out = stereoPorts(3, 16, 7.0f);
    // Three ports, but with the last one's data pointer null, is refused as well.
    out[2].nullData = true;
    EXPECT_EQ(host.processBlock(in, out).status, CLAP_PROCESS_ERROR);
}

TEST(Metering, ReportsTheEffectsGainReductionAndRestartsIt)
{
    ClapHost host;
    ASSERT_TRUE(host.load(clapPath("kivMetered")));
    ASSERT_TRUE(host.create());
    ASSERT_TRUE(host.activate(48000.0));
    EventList events;
    events.paramValue(id::gain, -6.0);
    host.processBlock(16, events);
    // The expected reduction is computed in float from the -6 dB gain, as the linear factor and
    // back through log10, so the exact comparison holds only if the effect derives it the same
    // way; it comes to about 6.
    const float reduction = -20.0f * std::log10(std::pow(10.0f, -6.0f / 20.0f));
    EXPECT_EQ(host.gainAdjustment(), static_cast<double>(reduction));
    // Reading again right away returns 0, so each read restarts the measurement.
    EXPECT_EQ(host.gainAdjustment(), 0.0);
}

} // namespace
} // namespace kivtest
