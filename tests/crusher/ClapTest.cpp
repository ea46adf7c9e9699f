// twCrusher loaded from its built library by the CLAP test host.
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/clap/ClapHost.h"

namespace {

using namespace kivtest;

// Parameter ids used in events, paramValue and text conversion.
constexpr clap_id Resolution = 0;
constexpr clap_id Decimate = 1;

double hz(float f) { return std::log2(f); } // Decimate is stored as log2 of its frequency

struct Crusher {
    // Loads, creates and activates in that order at the given sample rate; each step is only
    // expected, so a failure is reported but the test goes on.
    explicit Crusher(double rate = 44100.0)
    {
        EXPECT_TRUE(host.load(TW_CRUSHER_LIBRARY));
        EXPECT_TRUE(host.create());
        EXPECT_TRUE(host.activate(rate));
    }
    ClapHost host;
};

TEST(CrusherClap, DescriptorParametersAndText)
{
    Crusher c;
    EXPECT_STREQ(c.host.descriptor()->id, "twCrusher");
    ASSERT_EQ(c.host.paramCount(), 2u);
    const clap_param_info reso = *c.host.paramInfo(0);
    const clap_param_info deci = *c.host.paramInfo(1);
    EXPECT_STREQ(reso.name, "Resolution");
    EXPECT_EQ(reso.min_value, 1.0);
    EXPECT_EQ(reso.max_value, 17.0);
    EXPECT_STREQ(deci.name, "Decimate");
    // The bounds are log2 of 100 and 40000 Hz computed in float, so the exact comparison needs the
    // plug-in to compute them the same way.
    EXPECT_EQ(deci.min_value, static_cast<double>(std::log2(100.0f)));
    EXPECT_EQ(deci.max_value, static_cast<double>(std::log2(40000.0f)));
    EXPECT_EQ(*c.host.paramValue(Resolution), 17.0);
    EXPECT_EQ(*c.host.valueToText(Resolution, 17.0), "<off> bits");
    // Anything above 16 bits shows as off, so 16.5 reads the same as the maximum of 17.
    EXPECT_EQ(*c.host.valueToText(Resolution, 16.5), "<off> bits");
    EXPECT_EQ(*c.host.valueToText(Resolution, 16.0), "16.0 bits");
    EXPECT_EQ(*c.host.valueToText(Decimate, hz(1000.0f)), "1000.0 Hz");
    EXPECT_EQ(*c.host.textToValue(Resolution, "4.5 bits"), 4.5);
    // A number with its unit parses, while the bare off word gives no value through this host.
    EXPECT_FALSE(c.host.textToValue(Resolution, "<off>").has_value());
}

TEST(CrusherClap, DefaultsAreAOneFrameDelayAndNoLatency)
{
    Crusher c;
    Audio in = stereoPorts(1, 16), out = stereoPorts(1, 16);
    for (int i = 0; i < 16; ++i)
        in[0].channels[0][i] = in[0].channels[1][i] = 0.01f * (i + 1);
    EXPECT_EQ(c.host.processBlock(in, out).status, CLAP_PROCESS_CONTINUE);
    // With the defaults the output trails the input by one frame: output frame 0 is zero and
    // output frame i equals input frame i - 1.
    EXPECT_EQ(out[0].channels[0][0], 0.0f);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(out[0].channels[1][i], in[0].channels[1][i - 1]) << i;
    EXPECT_EQ(c.host.latency(), 0u);
    EXPECT_EQ(c.host.calls.requestRestart, 0);
}

TEST(CrusherClap, QuantisesAtSeveralDepths)
{
    const struct {
        double bits;
        std::vector<float> in, out;
    } cases[] = {
        {1, {0.25f, -0.25f, 0.75f, 0.3f}, {0.0f, 0.0f, 1.0f, 0.5f}},
        {2, {0.125f, 0.375f, -0.6f}, {0.0f, 0.5f, -0.5f}},
        {8, {1.0f / 512, 3.0f / 512, 0.123f}, {0.0f, 2.0f / 256, 31.0f / 256}},
        {16, {1.0f / 131072, 3.0f / 131072}, {0.0f, 2.0f / 65536}},
        {16.5, {0.3f, 1.0f / 131072}, {0.3f, 1.0f / 131072}},
    };
    // Each case gets a fresh instance and one extra frame because output is one frame behind, so
    // expected value i is read at output frame i + 1. The expected values lie on a grid of 2^-bits
    // with halves going to the even step: at 2 bits, 0.375 is 1.5 steps of 0.25 and becomes 0.5,
    // and 16.5 bits passes samples through unchanged.
    for (const auto& q : cases) {
        Crusher c;
        const std::uint32_t n = static_cast<std::uint32_t>(q.in.size()) + 1;
        Audio in = stereoPorts(1, n), out = stereoPorts(1, n);
        for (std::size_t i = 0; i < q.in.size(); ++i)
            in[0].channels[0][i] = in[0].channels[1][i] = q.in[i];
        EventList events;
        events.paramValue(Resolution, q.bits);
        c.host.processBlock(in, out, events);
        for (std::size_t i = 0; i < q.out.size(); ++i) {
            EXPECT_EQ(out[0].channels[0][i + 1], q.out[i]) << q.bits << " " << q.in[i];
            EXPECT_EQ(out[0].channels[1][i + 1], q.out[i]) << q.bits << " " << q.in[i];
        }
    }
}

TEST(CrusherClap, ModulatedResolution)
{
    Crusher c;
    Audio in = stereoPorts(1, 3, 0.3f), out = stereoPorts(1, 3);
    EventList events;
    events.paramValue(Resolution, 9.0).paramMod(Resolution, -8.0); // 1 bit
    c.host.processBlock(in, out, events);
    // 0.3 is 0.6 steps of 0.5 and so becomes 0.5; frame 2 lies beyond the one-frame delay.
    EXPECT_EQ(out[0].channels[0][2], 0.5f);
}

TEST(CrusherClap, HoldPatterns)
{
    const struct {
        double rate;
        float hz;
        std::vector<float> out; // for the input 1, 2, 3, ... (scaled by 1/64)
    } cases[] = {
        {44100, 40000, {0, 1, 2, 3, 4, 5}},
        {44100, 30000, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 10000, {0, 0, 0, 0, 4.5, 4.5, 4.5, 4.5, 4.5, 9, 9}},
        {96000, 40000, {0, 0, 2.5, 2.5, 2.5, 5, 5, 7.5}},
    };
    // Expected values are in units of the input step: at 40000 Hz and 44100 the output is the
    // input one frame late, while at 30000 Hz values such as 1.5 lie between two inputs and are
    // held for one or two frames.
    for (const auto& h : cases) {
        Crusher c(h.rate);
        const auto n = static_cast<std::uint32_t>(h.out.size());
        Audio in = stereoPorts(1, n), out = stereoPorts(1, n);
        for (std::uint32_t i = 0; i < n; ++i)
            in[0].channels[0][i] = (i + 1) / 64.0f;
        EventList events;
        events.paramValue(Decimate, hz(h.hz));
        c.host.processBlock(in, out, events);
        for (std::uint32_t i = 0; i < n; ++i)
            EXPECT_EQ(out[0].channels[0][i], h.out[i] / 64.0f) << h.rate << " " << h.hz << " frame " << i;
    }
}

TEST(CrusherClap, OutputDoesNotDependOnTheBlockSize)
{
    const std::uint32_t total = 3000;
    std::vector<float> input(total);
    for (std::uint32_t i = 0; i < total; ++i)
        input[i] = static_cast<float>(std::sin(0.029 * i) * 0.7 + std::sin(0.41 * i) * 0.2);
    const struct {
        double bits;
        float hz;
    } settings[] = {{17, 30000}, {7.25, 5000}, {3, 1234}, {10, 36000}};
    for (const auto& s : settings) {
        std::vector<std::vector<float>> outputs;
        // Each block size gets a fresh instance and sends the parameter events only with its first
        // block, so all three runs start alike and must match sample for sample.
        for (std::uint32_t blockSize : {1u, 7u, 512u}) {
            Crusher c;
            EventList events;
            events.paramValue(Resolution, s.bits).paramValue(Decimate, hz(s.hz));
            std::vector<float> result;
            for (std::uint32_t at = 0; at < total; at += blockSize) {
                const std::uint32_t n = std::min(blockSize, total - at);
                Audio in = stereoPorts(1, n), out = stereoPorts(1, n);
                std::copy(input.begin() + at, input.begin() + at + n, in[0].channels[0].begin());
                c.host.processBlock(in, out, at == 0 ? events : EventList{});
                result.insert(result.end(), out[0].channels[0].begin(), out[0].channels[0].end());
            }
            outputs.push_back(result);
        }
        EXPECT_EQ(outputs[1], outputs[0]) << s.bits << " " << s.hz << ": 7 against 1";
        EXPECT_EQ(outputs[2], outputs[0]) << s.bits << " " << s.hz << ": 512 against 1";
    }
}

TEST(CrusherClap, HostRoundingModeDoesNotChangeTheQuantiser)
{
    const std::vector<float> in{0.25f, -0.25f, 0.75f, -0.75f, 1.25f, -1.25f, 0.0f};
    // Expected is one frame behind the input; 0.75 giving 1 and 1.25 giving 1 at 1 bit show halves
    // going to the even step in every rounding mode.
    const std::vector<float> expected{0.0f, 0.0f, -0.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        Crusher c;
        EventList events;
        events.paramValue(Resolution, 1.0);
        // Resolution is flushed before the block so the 1-bit setting holds from the first frame.
        c.host.flush(events);
        Audio a = stereoPorts(1, 7), out = stereoPorts(1, 7);
        a[0].channels[0] = a[0].channels[1] = in;
        // The mode is changed only around processBlock and restored straight after, so set-up and
        // comparisons run in the saved mode.
        const int saved = std::fegetround();
        std::fesetround(mode);
        c.host.processBlock(a, out);
        std::fesetround(saved);
        EXPECT_EQ(out[0].channels[0], expected) << mode;
    }
}

TEST(CrusherClap, StateRoundTrip)
{
    Crusher a;
    EventList events;
    events.paramValue(Resolution, 5.5).paramValue(Decimate, hz(2000.0f));
    // The events ride on an 8-frame block so the values are applied before the state is saved.
    a.host.processBlock(8, events);
    const std::vector<std::uint8_t> bytes = *a.host.saveState();
    Crusher b;
    ASSERT_TRUE(b.host.loadState(bytes));
    EXPECT_EQ(*b.host.paramValue(Resolution), 5.5);
    EXPECT_NEAR(*b.host.paramValue(Decimate), hz(2000.0f), 1e-6);
}

} // namespace
