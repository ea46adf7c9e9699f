// The built twCrusher library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): the one-frame delay at the defaults, quantisation depths,
// hold patterns at several rates and a quantiser that ignores the host's
// rounding mode. Parameter texts, state and block splits are checked for every
// deliverable by the shared suites (tests/deliverables, rows/twCrusher.h).

#include <cfenv>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twCrusher.h"

namespace {

using namespace kivtest;
constexpr auto Resolution = Crusher::Plugin::Resolution;
constexpr auto Decimate = Crusher::Plugin::Decimate;

template <class Host>
class TwCrusher : public ::testing::Test {};
TYPED_TEST_SUITE(TwCrusher, HostsOf<Crusher::Plugin>, HostNames);

// f(i) on both channels of one bus, in the host's sample type.
template <class Sample, class F>
Buses<Sample> both(std::size_t frames, F f)
{
    std::vector<Sample> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = static_cast<Sample>(f(i));
    return stereo(s, s);
}

TYPED_TEST(TwCrusher, DefaultsAreAOneFrameDelayWithoutLatency)
{
    using Sample = typename TypeParam::Sample;
    TypeParam host;
    host.activate(44100.0);
    const Buses<Sample> in = both<Sample>(32, [](std::size_t i) { return 0.01f * static_cast<float>(i + 1); });
    const Buses<Sample> out = host.process(in, 32);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(out[0][c][0], Sample(0));
        for (std::size_t i = 1; i < 32; ++i)
            EXPECT_EQ(out[0][c][i], in[0][c][i - 1]) << i;
    }
    EXPECT_EQ(host.latency(), 0u);
    EXPECT_EQ(host.restartRequests(), 0);
}

TYPED_TEST(TwCrusher, QuantisesAtSeveralDepths)
{
    using Sample = typename TypeParam::Sample;
    const struct {
        float bits;
        std::vector<float> in, out;
    } cases[] = {
        {1, {0.25f, -0.25f, 0.75f, 0.3f}, {0.0f, 0.0f, 1.0f, 0.5f}},
        {2, {0.125f, 0.375f, -0.6f}, {0.0f, 0.5f, -0.5f}},
        {3, {0.0625f, 0.1875f, -0.3f, 0.99f}, {0.0f, 0.25f, -0.25f, 1.0f}},
        {8, {1.0f / 512, 3.0f / 512, 0.123f}, {0.0f, 2.0f / 256, 31.0f / 256}},
        {16, {1.0f / 131072, 3.0f / 131072}, {0.0f, 2.0f / 65536}},
        {16.5f, {0.3f, 1.0f / 131072}, {0.3f, 1.0f / 131072}},
        {17, {0.3f, 1.0f / 131072}, {0.3f, 1.0f / 131072}},
    };
    for (const auto& q : cases) {
        TypeParam host;
        host.activate(44100.0);
        host.setShown(Resolution, q.bits);
        // One more frame to see the last value through the hold.
        const Buses<Sample> out = host.process(
            both<Sample>(q.in.size() + 1, [&](std::size_t i) { return i < q.in.size() ? q.in[i] : 0.0f; }), 512);
        for (std::size_t i = 0; i < q.out.size(); ++i)
            for (std::size_t c = 0; c < 2; ++c)
                EXPECT_EQ(out[0][c][i + 1], static_cast<Sample>(q.out[i])) << q.bits << " " << q.in[i];
    }
}

// Inputs 1, 2, 3 ... (scaled by 1/64, exact in either sample type).
TYPED_TEST(TwCrusher, HoldPatterns)
{
    using Sample = typename TypeParam::Sample;
    const struct {
        double rate;
        float hz;
        std::vector<float> out; // for the input 1, 2, 3, ...
    } cases[] = {
        {44100, 40000, {0, 1, 2, 3, 4, 5}},
        {44100, 30000, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 10000, {0, 0, 0, 0, 4.5, 4.5, 4.5, 4.5, 4.5, 9, 9}},
        {96000, 40000, {0, 0, 2.5, 2.5, 2.5, 5, 5, 7.5}},
        {48000, 12000, {0, 0, 0, 0, 4, 4, 4, 4, 8}},
    };
    for (const auto& h : cases) {
        TypeParam host;
        host.activate(h.rate);
        host.setShown(Decimate, h.hz);
        const Buses<Sample> out =
            host.process(both<Sample>(h.out.size(), [](std::size_t i) { return static_cast<float>(i + 1) / 64.0f; }), 512);
        for (std::size_t i = 0; i < h.out.size(); ++i)
            EXPECT_EQ(out[0][0][i], static_cast<Sample>(h.out[i] / 64.0f)) << h.rate << " " << h.hz << " frame " << i;
    }

    // 100 Hz at 44100 Hz: each value lasts 441 frames.
    TypeParam host;
    host.activate(44100.0);
    host.setShown(Decimate, 100.0f);
    const Buses<Sample> out =
        host.process(both<Sample>(1400, [](std::size_t i) { return static_cast<float>(i + 1) / 2048.0f; }), 1400);
    for (std::size_t i = 0; i < 1400; ++i)
        ASSERT_EQ(out[0][0][i], static_cast<Sample>(static_cast<float>(i / 441 * 441) / 2048.0f)) << i;
}

TYPED_TEST(TwCrusher, HostRoundingModeDoesNotChangeTheQuantiser)
{
    using Sample = typename TypeParam::Sample;
    const std::vector<float> in{0.25f, -0.25f, 0.75f, -0.75f, 1.25f, -1.25f, 0.0f};
    const std::vector<float> expected{0.0f, 0.0f, -0.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (const int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        TypeParam host;
        host.activate(44100.0);
        host.setShown(Resolution, 1.0f);
        host.process(both<Sample>(1, [](std::size_t) { return 0.0f; }), 1); // hands the value over
        const Buses<Sample> block = both<Sample>(7, [&](std::size_t i) { return in[i]; });
        const int saved = std::fegetround();
        std::fesetround(mode);
        const Buses<Sample> out = host.process(block, 7);
        std::fesetround(saved);
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_EQ(out[0][0][i], static_cast<Sample>(expected[i])) << mode << " frame " << i;
    }
}

// The "<off>" CLAP shows above 16 bits reads as the top of the range, as
// shown or as a user types it.
TEST(TwCrusherClap, OffReadsAsTheTopOfTheRange)
{
    HostOf<ClapDriver, Crusher::Plugin> clap;
    ASSERT_EQ(clap.host.valueToText(Resolution, 16.5), "<off> bits");
    for (const char* typed : {"<off> bits", "<off>", "off", " OFF Bits "})
        EXPECT_EQ(clap.host.textToValue(Resolution, typed), 17.0) << typed;
}

// CLAP modulation reaches the resolution, clamped at 1 bit.
TEST(TwCrusherClap, ModulatedResolution)
{
    HostOf<ClapDriver, Crusher::Plugin> clap;
    ASSERT_TRUE(clap.host.activate(44100.0));
    Audio in = stereoPorts(1, 3, 0.3f), out = stereoPorts(1, 3);
    EventList events;
    events.paramValue(Resolution, 9.0).paramMod(Resolution, -8.0); // 1 bit
    clap.host.processBlock(in, out, events);
    EXPECT_EQ(out[0].channels[0][2], 0.5f);
}

} // namespace
