// twStereokit loaded from its built library by the CLAP test host.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/clap/ClapHost.h"

namespace {

using namespace kivtest;

// Ids in CLAP list order, 0 to 8.
enum Id : clap_id { DelayL = 0, DelayR, Link, InvertL, InvertR, Flip, Width, Pan, Gain };

// Returns -1 when every sample is zero.
long firstNonZero(const std::vector<float>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0f)
            return static_cast<long>(i);
    return -1;
}

// An activated instance, restarted whenever it asks, as a host does.
struct Stereokit {
    explicit Stereokit(double rate = 48000.0) : rate(rate)
    {
        EXPECT_TRUE(host.load(TW_STEREOKIT_LIBRARY));
        EXPECT_TRUE(host.create());
        EXPECT_TRUE(host.activate(rate));
    }

    // One block with these events; restarts the plug-in when it requested it.
    ProcessResult run(Audio& in, Audio& out, const EventList& events = {})
    {
        // A restart counts as requested when the host's requestRestart count grows during the
        // block. The instance is then deactivated and activated again at the same rate.
        const int before = host.calls.requestRestart;
        ProcessResult r = host.processBlock(in, out, events);
        if (host.calls.requestRestart != before) {
            host.deactivate();
            EXPECT_TRUE(host.activate(rate));
        }
        return r;
    }
    ProcessResult run(std::uint32_t frames, const EventList& events = {})
    {
        Audio in = stereoPorts(1, frames), out = stereoPorts(1, frames);
        return run(in, out, events);
    }

    double rate;
    ClapHost host;
};

TEST(StereokitClap, DescriptorAndParameters)
{
    Stereokit s;
    EXPECT_STREQ(s.host.descriptor()->id, "twStereokit");
    EXPECT_STREQ(s.host.descriptor()->name, "twStereokit");
    ASSERT_EQ(s.host.paramCount(), 9u);
    const struct {
        const char* name;
        double min, max;
        bool stepped;
    } expected[] = {
        {"Delay L", -100, 100, false}, {"Delay R", -100, 100, false}, {"Delay Link", 0, 1, true},
        {"Invert L", 0, 1, true},      {"Invert R", 0, 1, true},      {"Flip L-R", 0, 1, true},
        {"Width", 0, 200, false},      {"Pan", -100, 100, false},     {"Gain", -36, 24, false},
    };
    for (std::uint32_t i = 0; i < 9; ++i) {
        const clap_param_info info = *s.host.paramInfo(i);
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, expected[i].name);
        EXPECT_EQ(info.min_value, expected[i].min);
        EXPECT_EQ(info.max_value, expected[i].max);
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped) << info.name;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, !expected[i].stepped) << info.name;
    }
    // Delay text is one decimal plus " ms".
    EXPECT_EQ(*s.host.valueToText(DelayL, -12.5), "-12.5 ms");
    EXPECT_EQ(*s.host.valueToText(Link, 1.0), "On "); // the empty unit after its space
    // Defaults: Link on and Width 100.
    EXPECT_EQ(*s.host.paramValue(Link), 1.0);
    EXPECT_EQ(*s.host.paramValue(Width), 100.0);
}

TEST(StereokitClap, ImpulseDelaysAndLatency)
{
    // At 48 kHz, 10 ms is 480 frames. Latency is the most negative delay, negated (0 if none is
    // negative), and each channel is delayed by its own delay plus that latency. Mixed sign: 4800
    // latency, so left = 4800 + 4800 = 9600 and right = -4800 + 4800 = 0. When linked, both
    // channels take DelayL.
    const struct {
        const char* what;
        double left, right;
        bool link;
        long atLeft, atRight;
        std::uint32_t latency;
    } cases[] = {
        {"linked", 10, -50, true, 480, 480, 0},
        {"linked negative", -10, 50, true, 0, 0, 480},
        {"unlinked", 10, 20, false, 480, 960, 0},
        {"mixed sign", 100, -100, false, 9600, 0, 4800},
        {"one negative", -10, 0, false, 0, 480, 480},
    };
    for (const auto& c : cases) {
        Stereokit s;
        EventList events;
        events.paramValue(DelayL, c.left).paramValue(DelayR, c.right).paramValue(Link, c.link ? 1.0 : 0.0);
        s.run(64, events);
        // A restart and latency notice come only when latency moves off 0.
        EXPECT_EQ(s.host.calls.requestRestart, c.latency ? 1 : 0) << c.what;
        EXPECT_EQ(s.host.calls.latencyChanged, c.latency ? 1 : 0) << c.what;
        EXPECT_EQ(s.host.latency(), c.latency) << c.what;

        Audio in = stereoPorts(1, 12000), out = stereoPorts(1, 12000);
        // A unit impulse on both channels at frame 0. 12000 frames covers the longest case, 9600.
        in[0].channels[0][0] = in[0].channels[1][0] = 1.0f;
        s.run(in, out);
        EXPECT_EQ(firstNonZero(out[0].channels[0]), c.atLeft) << c.what;
        EXPECT_EQ(firstNonZero(out[0].channels[1]), c.atRight) << c.what;
        // The impulse arrives at full height at the defaults.
        EXPECT_NEAR(out[0].channels[0][c.atLeft], 1.0f, 1e-6f) << c.what;
        EXPECT_NEAR(out[0].channels[1][c.atRight], 1.0f, 1e-6f) << c.what;
    }
}

TEST(StereokitClap, RestartsOnlyWhenTheLatencyChanges)
{
    Stereokit s;
    s.run(64);
    const struct {
        Id id;
        double value;
        std::uint32_t latency;
        int restarts; // in total so far
    } steps[] = {
        {DelayL, 10, 0, 0},   {DelayL, -10, 480, 1}, {DelayR, 40, 480, 1}, {Link, 0, 480, 1},
        {DelayR, -5, 480, 1}, {DelayR, -20, 960, 2}, {Link, 1, 480, 3},   {Width, 30, 480, 3},
        {DelayL, 0, 0, 4},
    };
    // Trace: DelayL -10 gives latency 480 (restart 1). DelayR 40 while linked follows left.
    // Unlinking keeps -10 on the left, so 480 stays. DelayR -20 gives 960 (restart 2). Relinking
    // gives -10 on both, so 480 (restart 3). Width changes nothing. DelayL 0 gives latency 0
    // (restart 4).
    for (const auto& step : steps) {
        EventList events;
        events.paramValue(step.id, step.value);
        s.run(32, events);
        EXPECT_EQ(s.host.latency(), step.latency) << step.id << " " << step.value;
        EXPECT_EQ(s.host.calls.requestRestart, step.restarts) << step.id << " " << step.value;
        EXPECT_EQ(s.host.calls.latencyChanged, step.restarts) << step.id << " " << step.value;
    }
}

TEST(StereokitClap, ModulationMovesDelaysAndWidthButNotPan)
{
    Stereokit s;
    EventList events;
    // A DelayL modulation of -10 ms gives a latency of 480 while linked. Width is modulated down
    // to 0 and Pan to -100.
    events.paramMod(DelayL, -10.0).paramMod(Width, -100.0).paramMod(Pan, -100.0);
    s.run(64, events);
    EXPECT_EQ(s.host.latency(), 480u);
    Audio in = stereoPorts(1, 4), out = stereoPorts(1, 4);
    for (int i = 0; i < 4; ++i)
        in[0].channels[0][i] = 1.0f;
    s.run(in, out);
    // With only left fed, both channels carry 0.7 at the block's last frame, where the matrix ramp
    // ends. Width 0 took effect while Pan's modulation did not.
    EXPECT_NEAR(out[0].channels[0][3], 0.7f, 1e-7f);
    EXPECT_NEAR(out[0].channels[1][3], 0.7f, 1e-7f);
}

TEST(StereokitClap, NewSampleRateRecomputesDelaysAndLatency)
{
    Stereokit s(48000.0);
    EventList events;
    events.paramValue(DelayL, 100).paramValue(DelayR, -100).paramValue(Link, 0);
    s.run(64, events);
    // A 100 ms delay at 48 kHz is 4800 frames of latency.
    EXPECT_EQ(s.host.latency(), 4800u);

    s.host.deactivate();
    ASSERT_TRUE(s.host.activate(96000.0));
    s.rate = 96000.0;
    EXPECT_EQ(s.host.latency(), 9600u) << "announced in the activate that changed the rate";
    // The second latency notice comes from the activate at 96 kHz.
    EXPECT_EQ(s.host.calls.latencyChanged, 2);

    Audio in = stereoPorts(1, 20000), out = stereoPorts(1, 20000);
    in[0].channels[0][0] = in[0].channels[1][0] = 1.0f;
    s.run(in, out);
    // At 96 kHz: the left channel is delayed 100 ms plus 100 ms of latency, 19200 frames, while
    // right's -100 ms cancels its latency.
    EXPECT_EQ(firstNonZero(out[0].channels[0]), 19200);
    EXPECT_EQ(firstNonZero(out[0].channels[1]), 0);
}

TEST(StereokitClap, MatrixRampsOverOneBlock)
{
    Stereokit s;
    Audio in = stereoPorts(1, 100), out = stereoPorts(1, 100);
    for (int i = 0; i < 100; ++i)
        in[0].channels[0][i] = 1.0f;
    s.run(in, out); // fades in from silence
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(out[0].channels[0][i], (i + 1) / 100.0f, 1e-6f) << i;

    EventList events;
    events.paramValue(Width, 200).paramValue(InvertL, 1).paramValue(Gain, -6);
    s.run(in, out, events);
    // With R = 0 and L inverted: left moves from L to g × 0.7 × (-L), right
    // from 0 to g × -0.7 × (-L).
    const float g = 0.5011872f;
    for (int i = 0; i < 100; ++i) {
        const float t = (i + 1) / 100.0f;
        // Left moves linearly from 1 toward -0.7g over the block: 1 + (-0.7g - 1) × t.
        ASSERT_NEAR(out[0].channels[0][i], 1.0f + (-0.7f * g - 1.0f) * t, 2e-6f) << i;
        ASSERT_NEAR(out[0].channels[1][i], 0.7f * g * t, 2e-6f) << i;
    }
}

TEST(StereokitClap, StateRoundTrip)
{
    Stereokit a;
    EventList events;
    events.paramValue(DelayR, -37.5).paramValue(Link, 0).paramValue(Pan, 40);
    a.run(16, events);
    const std::vector<std::uint8_t> bytes = *a.host.saveState();

    Stereokit b;
    ASSERT_TRUE(b.host.loadState(bytes));
    EXPECT_EQ(*b.host.paramValue(DelayR), -37.5);
    EXPECT_EQ(*b.host.paramValue(Pan), 40.0);
    b.run(16);
    // -37.5 ms unlinked at 48 kHz is 1800 frames of latency, reported once b has run a block.
    EXPECT_EQ(b.host.latency(), 1800u);
}

} // namespace
