// The crusher's effect class driven directly (tests/support/EffectHarness.h):
// quantisation, hold patterns, texts and what its first block does. The
// parameter table, block splits, empty blocks and allocation are checked for
// every deliverable by the shared suites (tests/deliverables, rows/twCrusher.h).

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/crusher/Plugin.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/ParameterTable.h"

namespace {

using Crusher::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;
using kivtest::Buses;
using kivtest::stereo;
constexpr auto Resolution = Plugin::Resolution;
constexpr auto Decimate = Plugin::Decimate;

using kivtest::text;

// Frames n = 1, 2, 3 ... on the left and their negatives on the right.
Buses<double> ramp(std::size_t frames)
{
    // The right channel carries the negated ramp, so swapped or mixed channels show up in the
    // checks.
    std::vector<double> left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = static_cast<double>(i + 1);
        right[i] = -static_cast<double>(i + 1);
    }
    return stereo(left, right);
}

const std::vector<double>& left(const Buses<double>& b) { return b[0][0]; }
const std::vector<double>& right(const Buses<double>& b) { return b[0][1]; }

// Decimate keeps its bounds as single-precision logarithms of 100 and 40000 Hz.
TEST(CrusherPlugin, DecimateBoundsAreSinglePrecisionLogarithms)
{
    // Decimate is stored as log2 of the frequency in Hz. The bounds must equal `log2f(100)` and
    // `log2f(40000)` bit for bit, and the default is the top of the range.
    Harness h(44100);
    const kiv::Parameter& deci = h.effect().decimate;
    EXPECT_EQ(deci.min, 6.64385605f);
    EXPECT_EQ(deci.max, 15.2877121f);
    EXPECT_EQ(deci.get(), 15.2877121f);
    EXPECT_EQ(deci.min, std::log2(100.0f));
    EXPECT_EQ(deci.max, std::log2(40000.0f));
}

// Every value above 16 reads "<off>", even the next float after 16.0. Other values show one
// decimal, so 8.25 reads "8.3", and NaN reads "?". Resolution is stored as shown, while Decimate's
// stored default converts back to 40000 Hz.
TEST(CrusherPlugin, ResolutionTextIsOffWhereTheQuantiserIsBypassed)
{
    Harness h(44100);
    const Plugin& p = h.effect();
    const struct {
        float shown;
        const char* text;
    } cases[] = {
        {17.0f, "<off>"}, {16.5f, "<off>"}, {std::nextafter(16.0f, 17.0f), "<off>"}, {16.0f, "16.0"},
        {1.0f, "1.0"},    {8.25f, "8.3"},   {std::numeric_limits<float>::quiet_NaN(), "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(p.resolution, c.shown), c.text) << c.shown;
    EXPECT_EQ(p.resolution.fromExternal(12.5f), 12.5f);
    EXPECT_EQ(p.resolution.toExternal(12.5f), 12.5f);
    EXPECT_EQ(text(p.decimate, p.decimate.toExternal(p.decimate.get())), "40000.0");
}

// At the defaults the quantiser is off and 40000 Hz at 44100 gives a period of 2 half-samples,
// which is a pure one-frame delay.
TEST(CrusherPlugin, DefaultsDelayByOneFrame)
{
    Harness h(44100);
    const Buses<double> in = ramp(16);
    const Buses<double> out = h.run(in);
    EXPECT_EQ(left(out)[0], 0.0);
    EXPECT_EQ(right(out)[0], 0.0);
    for (std::size_t i = 1; i < 16; ++i) {
        EXPECT_EQ(left(out)[i], left(in)[i - 1]);
        EXPECT_EQ(right(out)[i], right(in)[i - 1]);
    }
}

// The adapters construct the effect in memory they do not clear and may run a
// block before the first hand-over: the constructor defines what it reads.
TEST(CrusherPlugin, FirstBlockBeforeHandOverIsAlreadyRight)
{
    // The harness is built over memory filled with each byte pattern. The first block must give
    // the same delayed output whatever the fill, and must report no latency.
    for (const int fill : {0x00, 0xa5, 0xff}) {
        Harness h(44100, fill);
        const Buses<double> in = stereo<double>({0.1, 0.2, 0.3, 0.4}, {-0.1, -0.2, -0.3, -0.4});
        Buses<double> out = kivtest::filledBuses<double>(1, 4);
        h.process(in, out, 0, 4);
        EXPECT_EQ(left(out), (std::vector<double>{0.0, 0.1, 0.2, 0.3})) << fill;
        EXPECT_EQ(right(out), (std::vector<double>{0.0, -0.1, -0.2, -0.3})) << fill;
        EXPECT_TRUE(h.host.latencies.empty());
    }
}

// At 4 bits the scale is 16: 0.09375 becomes the tie 1.5, which rounds to 2 and gives 0.125, and
// -0.46 becomes -7.36, which rounds to -7 and gives -0.4375. At 1 bit -0.8 becomes -1.6, which
// rounds to -2 and gives -1.
TEST(CrusherPlugin, QuantisesAtSeveralDepths)
{
    const struct {
        float bits;
        std::vector<double> in, out;
    } cases[] = {
        {1, {0.25, -0.25, 0.75, 0.3, -0.8}, {0.0, 0.0, 1.0, 0.5, -1.0}},
        {4, {0.03125, 0.09375, 0.5, -0.46}, {0.0, 0.125, 0.5, -0.4375}},
        {8, {1.0 / 512, 3.0 / 512, -5.0 / 512}, {0.0, 2.0 / 256, -2.0 / 256}},
        {16, {1.0 / 131072, 3.0 / 131072}, {0.0, 2.0 / 65536}},
        {16.5f, {0.3, -0.123}, {0.3, -0.123}},
    };
    for (const auto& c : cases) {
        Harness h(44100);
        h.setShown(Resolution, c.bits);
        std::vector<double> in = c.in;
        in.push_back(0.0); // one more frame to see the last value through the hold
        const Buses<double> out = h.run(stereo(in, in));
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            // The expected values sit at `i + 1` because of the default one-frame delay.
            EXPECT_EQ(left(out)[i + 1], c.out[i]) << c.bits << " " << c.in[i];
            EXPECT_EQ(right(out)[i + 1], c.out[i]) << c.bits << " " << c.in[i];
        }
    }
}

TEST(CrusherPlugin, ModulatedResolutionIsClamped)
{
    Harness h(44100);
    // 0.3 times 2 is 0.6, which rounds to 1 and gives 0.5. 0.8 times 2 is 1.6, which rounds to 2
    // and gives 1.0.
    h.effect().resolution.modulate(-30.0f); // 17 - 30, clamped to 1 bit
    const Buses<double> out = h.run(stereo<double>({0.3, 0.0}, {0.8, 0.0}));
    EXPECT_EQ(left(out)[1], 0.5);
    EXPECT_EQ(right(out)[1], 1.0);
}

// The reference run uses the default rounding mode. Its left output, delayed one frame, is 0.25 to
// 0, -0.25 to -0, 0.75 to 1, -0.75 to -1 and 0.3 to 0.5.
TEST(CrusherPlugin, QuantiserIgnoresTheHostRoundingMode)
{
    const Buses<double> in = stereo<double>({0.25, -0.25, 0.75, -0.75, 0.3, 0.0}, {1.25, -1.75, 0.5, -0.5, 0.125, 0.0});
    Harness reference(44100);
    reference.setShown(Resolution, 1.0f);
    const Buses<double> expected = reference.run(in);
    EXPECT_EQ(left(expected), (std::vector<double>{0, 0, 0, 1, -1, 0.5}));
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        Harness h(44100);
        h.setShown(Resolution, 1.0f);
        // The hand-over happens before the rounding mode changes, so only the block itself runs in
        // the altered mode. The float results are multiples of 0.5, so converting them to double
        // must match the reference exactly.
        h.handOver();
        const Buses<float> in32 = kivtest::convertBuses<float>(in);
        Buses<float> out = kivtest::filledBuses<float>(1, 6);
        const int saved = std::fegetround();
        std::fesetround(mode);
        h.process(in32, out, 0, 6);
        std::fesetround(saved);
        EXPECT_EQ(kivtest::convertBuses<double>(out), expected) << mode;
    }
}

// 44100/10000 gives 8.82 half-samples, which rounds to 9, so each value lasts 4.5 frames.
// 48000/24000 gives 4 half-samples, so each value lasts 2 frames.
TEST(CrusherPlugin, HoldPatternsFromTheDecimateRate)
{
    const struct {
        std::int32_t rate;
        float hz;
        std::int32_t period;
        std::vector<double> out; // for the input 1, 2, 3, ...
    } cases[] = {
        {44100, 40000, 2, {0, 1, 2, 3, 4, 5}},
        {44100, 30000, 3, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 36000, 3, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 10000, 9, {0, 0, 0, 0, 4.5, 4.5, 4.5, 4.5, 4.5, 9, 9, 9, 9, 13.5}},
        {96000, 40000, 5, {0, 0, 2.5, 2.5, 2.5, 5, 5}},
        {48000, 24000, 4, {0, 0, 2, 2, 4, 4}},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        h.setShown(Decimate, c.hz);
        const Buses<double> out = h.run(ramp(c.out.size()));
        EXPECT_EQ(h.effect().sampleHold.period, c.period) << c.hz;
        EXPECT_EQ(left(out), c.out) << c.rate << " " << c.hz;
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(right(out)[i], -c.out[i]);
    }
}

TEST(CrusherPlugin, HundredHertzHoldsEachValueFor441Frames)
{
    Harness h(44100);
    h.setShown(Decimate, 100.0f);
    const Buses<double> out = h.run(ramp(2000));
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(left(out)[i], static_cast<double>(i / 441 * 441)) << i;
}

// 2·96000/40000 is 4.8, which rounds to 5. 2·48000/40000 is 2.4, which lies below √6 and so
// becomes 2.
TEST(CrusherPlugin, SampleRateSetsTheHoldPeriod)
{
    Harness h(96000);
    EXPECT_EQ(h.effect().sampleHold.period, 5);
    // A rate of 0 is ignored and the previous rate is kept.
    h.effect().setSampleRate(0); // refused
    EXPECT_EQ(h.effect().sampleRate, 96000.0);
    h.effect().setSampleRate(48000);
    EXPECT_EQ(h.effect().sampleHold.period, 2);
}

// The same settings are run on float and on double buses. The float output must equal the double
// output narrowed to float, frame by frame.
TEST(CrusherPlugin, FloatBusesNarrowTheDoubleResult)
{
    const Buses<double> in = kivtest::noiseBuses<double>(1, 500, 7, 1.0f);
    Harness a(44100), b(44100);
    for (Harness* h : {&a, &b}) {
        h->setShown(Resolution, 6.3f);
        h->setShown(Decimate, 13000.0f);
    }
    const Buses<double> wide = a.run(in);
    const Buses<float> narrow = b.run(kivtest::convertBuses<float>(in));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 500; ++i)
            ASSERT_EQ(narrow[0][c][i], static_cast<float>(wide[0][c][i])) << "channel " << c << " frame " << i;
}

TEST(CrusherPlugin, ResetStartsANewHoldPeriodFromZero)
{
    Harness h(44100);
    h.setShown(Decimate, 30000.0f);
    h.run(ramp(4));
    // `reset` clears the hold state, so the next run repeats the output of a fresh instance at
    // this period.
    h.effect().reset();
    const Buses<double> out = h.run(ramp(3));
    EXPECT_EQ(left(out), (std::vector<double>{0, 1.5, 1.5}));
}

TEST(CrusherPlugin, ProcessesInPlace)
{
    Harness h(44100);
    h.setShown(Resolution, 1.0f);
    // At 1 bit the inputs 0.3 and 0.8 become 0.5 and 1.0, and they appear one frame later.
    const Buses<float> out = h.runInPlace(stereo<float>({0.3f, 0.8f, 0.0f}, {-0.3f, -0.8f, 0.0f}), 3);
    EXPECT_EQ(out[0][0], (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(out[0][1], (std::vector<float>{0.0f, -0.5f, -1.0f}));
}

} // namespace
