// The slope filter effect class driven as an adapter drives it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Response.h"
#include "effects/staticut/Design.h"
#include "effects/staticut/Plugin.h"
#include "tests/support/BlockInvariance.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/ParameterTable.h"

namespace {

using Staticut::Plugin;
using kivtest::Stereo;
using Pair = kiv::Pair<double>;
using Runner = kivtest::EffectHarness<Plugin>;

constexpr double pi = 3.141592653589793;

using kivtest::text;

// Shown values: type 0 is LP and 1 is HP; order 0, 1 and 2 are 6, 12 and 24 dB; edge 0 is Soft and
// 1 is Sharp. hz is in Hz.
struct Setting {
    float type, order, edge, hz;
};

// Posts shown values only. Tests that read coefficients or states directly call handOver
// afterwards, so the posted values reach the effect first.
void apply(Runner& r, const Setting& s)
{
    r.postShown(r.effect().type, s.type);
    r.postShown(r.effect().order, s.order);
    r.postShown(r.effect().edge, s.edge);
    r.postShown(r.effect().cutoff, s.hz);
}

// Every type, order and edge.
const Setting settings[] = {
    {0, 0, 0, 1000}, {0, 1, 0, 1000}, {0, 1, 1, 1000}, {0, 2, 0, 1000}, {0, 2, 1, 1000},
    {1, 0, 0, 1000}, {1, 1, 0, 1000}, {1, 1, 1, 1000}, {1, 2, 0, 1000}, {1, 2, 1, 1000},
};

// Deterministic test signal. Left is uniform noise from a 32-bit linear congruential generator
// seeded with 99. Right is a 0.7 sine advancing 0.02 rad per frame.
Stereo noise(std::size_t frames)
{
    Stereo s(frames);
    std::uint32_t state = 99;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, are scaled by 2 / 2^24 into [0, 2), then shifted to [-1,
        // 1).
        s.left[i] = static_cast<float>((state >> 8) * (2.0 / 16777216.0) - 1.0);
        s.right[i] = static_cast<float>(0.7 * std::sin(0.02 * static_cast<double>(i)));
    }
    return s;
}

bool allFinite(const Stereo& s)
{
    for (std::size_t i = 0; i < s.frames(); ++i)
        if (!std::isfinite(s.left[i]) || !std::isfinite(s.right[i]))
            return false;
    return true;
}

TEST(StaticutPlugin, ParametersInListOrder)
{
    kivtest::EffectHost host;
    Plugin p(host);
    // Edge (id 3) is listed before Cutoff (id 2). Cutoff is stored in log2 Hz, with its range and
    // default as log2 values.
    const kivtest::ParamRow expected[] = {
        {0, "Type", "", kiv::List, true, 0.0f, 1.0f, 0.0f},
        {1, "Order", "", kiv::List, true, 0.0f, 2.0f, 0.0f},
        {3, "Edge", "", kiv::List, true, 0.0f, 1.0f, 0.0f},
        {2, "Cutoff", "Hz", kiv::Continuous, true, std::log2(20.0f), std::log2(20000.0f), std::log2(20000.0f)},
    };
    kivtest::expectParameterTable(p.params, expected);
    // log2(20) ≈ 4.3219 and log2(20000) ≈ 14.2877.
    EXPECT_NEAR(p.cutoff.min, 4.321928f, 1e-6);
    EXPECT_NEAR(p.cutoff.max, 14.287712f, 1e-6);
    // Cutoff texts are looked up by the shown Hz value, not by log2.
    const struct {
        const kiv::Parameter& p;
        float shown;
        const char* text;
    } texts[] = {
        {p.type, 0, "LP"},      {p.type, 1, "HP"},       {p.order, 0, "6dB"},  {p.order, 1, "12dB"},
        {p.order, 2, "24dB"},   {p.edge, 0, "Soft"},     {p.edge, 1, "Sharp"}, {p.cutoff, 1000.0f, "1000.0"},
        {p.cutoff, 20.0f, "20.0"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(text(t.p, t.shown), t.text) << t.p.name << " " << t.shown;
}

TEST(StaticutPlugin, DefaultsAreASixDecibelLowpassPassingDc)
{
    for (std::int32_t rate : {44100, 48000}) {
        Runner r(rate);
        r.handOver();
        EXPECT_EQ(r.effect().filterOrder, 0);
        EXPECT_EQ(r.effect().filterType, 0);
        EXPECT_EQ(r.effect().edgeMode, 0);
        // exp2f of the stored log2f(20000): 19999.996 Hz.
        EXPECT_EQ(r.effect().cutoffHz, static_cast<double>(std::exp2(std::log2(20000.0f))));
        EXPECT_NEAR(r.effect().cutoffHz, 20000.0, 0.01);
        // A constant 0.5 through the default low-pass must settle to 0.5 within 1e-12 by the end
        // of 20000 frames, at both rates.
        const Stereo out = r.run(Stereo(20000, 0.5), 0);
        EXPECT_NEAR(out.left.back(), 0.5, 1e-12) << rate;
        EXPECT_NEAR(out.right.back(), 0.5, 1e-12) << rate;
    }
}

TEST(StaticutPlugin, ResponseAtTheCutoffAndOctavesAwayForEveryDesign)
{
    // Magnitudes of the analogue prototypes at 1/4, 1/2, 1, 2 and 4 times the cutoff.
    const double ratios[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    for (const Setting& s : settings) {
        Runner r(48000);
        apply(r, s);
        r.handOver();
        const bool hp = s.type == 1;
        for (double x : ratios) {
            double expected;
            double got;
            // Frequency in radians per sample. At 1000 Hz and x = 1 this is 2π × 1000 / 48000 ≈
            // 0.131.
            const double omega = 2 * pi * s.hz * x / 48000;
            if (s.order == 0) {
                expected = hp ? StaticutTest::onePoleHighpass(x) : StaticutTest::onePoleLowpass(x);
                got = StaticutTest::magnitude(r.effect().firstOrder, omega);
            } else {
                // Damping per section. Soft uses 2 in every section, a double real pole. Sharp 12
                // dB uses √2, and Sharp 24 dB uses 0.7654 and 1.8478, the fourth-order Butterworth
                // pair 2cos(3π/8) and 2cos(π/8).
                const double d1 = s.order == 1 ? (s.edge == 1 ? std::sqrt(2.0) : 2.0) : (s.edge == 1 ? 0.7654 : 2.0);
                const double d2 = s.edge == 1 ? 1.8478 : 2.0;
                auto proto = [&](double d) {
                    return hp ? StaticutTest::prototypeHighpass(x, d) : StaticutTest::prototypeLowpass(x, d);
                };
                // A 24 dB design is the product of two prototype sections; 12 dB uses only the
                // first.
                expected = proto(d1) * (s.order == 2 ? proto(d2) : 1.0);
                got = StaticutTest::magnitude(r.effect().section1, omega) *
                      (s.order == 2 ? StaticutTest::magnitude(r.effect().section2, omega) : 1.0);
            }
            // Compared as a ratio so the 2% tolerance holds equally in the passband and deep in
            // the stopband.
            EXPECT_NEAR(got / expected, 1.0, 0.02) << s.type << " " << s.order << " " << s.edge << " at " << x;
        }
    }
}

TEST(StaticutPlugin, TypeOrderAndEdgeClearTheStatesCutoffKeepsThem)
{
    const struct {
        const char* what;
        int which; // 0 type, 1 order, 2 edge, 3 cutoff
        float value;
        bool clears;
    } changes[] = {
        {"type", 0, 1, true}, {"order", 1, 0, true}, {"edge", 2, 0, true}, {"cutoff", 3, 3000, false},
    };
    for (const auto& c : changes) {
        Runner r;
        // A 24 dB sharp low-pass at 500 Hz, fed 300 frames of noise so every section holds
        // non-zero states.
        apply(r, {0, 2, 1, 500});
        r.run(noise(300), 0);
        const Pair s1 = r.effect().section1.s1;
        // Precondition: states must be non-zero, or a clearing could not be seen.
        ASSERT_NE(s1, Pair{});
        kiv::Parameter* p[] = {&r.effect().type, &r.effect().order, &r.effect().edge, &r.effect().cutoff};
        r.postShown(*p[c.which], c.value);
        r.handOver();
        if (c.clears) {
            EXPECT_EQ(r.effect().section1.s1, Pair{}) << c.what;
            EXPECT_EQ(r.effect().section1.s2, Pair{}) << c.what;
            EXPECT_EQ(r.effect().section2.s1, Pair{}) << c.what;
            EXPECT_EQ(r.effect().firstOrder.s, Pair{}) << c.what;
            // Silence in gives exact silence at once.
            const Stereo out = r.run(Stereo(64), 0);
            for (double y : out.left)
                EXPECT_EQ(y, 0.0) << c.what;
        } else {
            EXPECT_EQ(r.effect().section1.s1, s1) << c.what;
            // A cutoff change keeps the states, so silent input still rings on: frame 10 is
            // non-zero.
            EXPECT_NE(r.run(Stereo(64), 0).left[10], 0.0) << c.what;
        }
    }
    // A modulated cutoff is clamped and keeps the states too.
    Runner r;
    apply(r, {1, 1, 0, 500});
    r.run(noise(100), 0);
    const Pair s1 = r.effect().section1.s1;
    // Modulation of +30 pushes well past the log2 maximum. The hand-over clamps it, giving
    // cutoffHz = exp2(max), about 20000 Hz.
    r.effect().cutoff.modulate(30.0f);
    r.effect().postParameterChange(Plugin::Cutoff);
    r.handOver();
    EXPECT_EQ(r.effect().cutoffHz, static_cast<double>(std::exp2(r.effect().cutoff.max)));
    EXPECT_EQ(r.effect().section1.s1, s1);
}

TEST(StaticutPlugin, InactiveSectionsKeepTheirCoefficientsUntilUsedAgain)
{
    Runner r;
    apply(r, {0, 2, 1, 800});
    r.handOver();
    // Copy of the second section as designed for 800 Hz.
    const Staticut::Biquad second = r.effect().section2;
    // At 6 dB only the first-order section runs, so the cutoff change to 5 kHz leaves the unused
    // second section's coefficients as they were.
    r.postShown(r.effect().order, 0);
    r.postShown(r.effect().cutoff, 5000);
    r.handOver();
    EXPECT_EQ(r.effect().section2.a1, second.a1);
    EXPECT_EQ(r.effect().section2.b0, second.b0);
    r.postShown(r.effect().order, 2);
    r.handOver();
    EXPECT_NE(r.effect().section2.a1, second.a1); // redesigned for 5 kHz before use
    // An instance set to 5 kHz from the start. Exact equality shows the late redesign matches a
    // direct design.
    Runner fresh;
    apply(fresh, {0, 2, 1, 5000});
    fresh.handOver();
    EXPECT_EQ(r.effect().section2.a1, fresh.effect().section2.a1);
    EXPECT_EQ(r.effect().section2.b2, fresh.effect().section2.b2);
}

TEST(StaticutPlugin, BlockSizeFloatBusesAndInPlace)
{
    const Stereo in = noise(3000);
    for (const Setting& s : settings) {
        Runner whole;
        apply(whole, s);
        // Reference output from one run over all 3000 frames.
        const Stereo reference = whole.run(in, 0);
        // The block's arithmetic is the sections' own.
        Runner manual;
        apply(manual, s);
        manual.handOver();
        // Copies of the sections just after hand-over, run by hand frame by frame. Exact equality
        // means the effect adds no other arithmetic.
        Staticut::FirstOrder f = manual.effect().firstOrder;
        Staticut::Biquad b1 = manual.effect().section1, b2 = manual.effect().section2;
        for (std::size_t i = 0; i < in.frames(); ++i) {
            const Pair x{in.left[i], in.right[i]};
            // Order 0 uses the first-order section, order 1 section1 alone, and order 2 section1
            // followed by section2.
            const Pair y = s.order == 0 ? f.process(x) : s.order == 1 ? b1.process(x) : b2.process(b1.process(x));
            ASSERT_EQ(reference.left[i], y.left) << i;
            ASSERT_EQ(reference.right[i], y.right) << i;
        }
        // The helper then checks the same reference under other blockings.
        kivtest::expectOutputIndependentOfBlocking<Plugin>([&](Runner& h) { apply(h, s); }, in, reference);
    }
}

// The high-pass at the top of the Cutoff range, at rates where that is at or
// above half the rate: finite and stable, and back to normal when lowered.
TEST(StaticutPlugin, HighpassAtMaximumCutoffStaysFiniteAtLowRates)
{
    // 20000 Hz is above half the rate at 39999 Hz and below, exactly half at 40000 Hz, and below
    // half at 44100 Hz.
    for (std::int32_t rate : {22050, 32000, 39999, 40000, 44100, 8000, 1000})
        for (float order : {0.0f, 1.0f, 2.0f})
            for (float edge : {0.0f, 1.0f}) {
                Runner r(rate);
                apply(r, {1, order, edge, 20000});
                const Stereo out = r.run(noise(static_cast<std::size_t>(rate)), 512);
                ASSERT_TRUE(allFinite(out)) << rate << " " << order << " " << edge;
                double peak = 0.0;
                for (std::size_t i = 0; i < out.frames(); ++i)
                    peak = std::max(peak, std::fabs(out.left[i]));
                // Beyond being finite, the left peak must stay under 4 for full-scale input.
                EXPECT_LT(peak, 4.0) << rate << " " << order << " " << edge;
                // Lowered, the states run on into an ordinary high-pass.
                r.postShown(r.effect().cutoff, 1000.0f * static_cast<float>(rate) / 48000.0f);
                const Stereo lowered = r.run(noise(static_cast<std::size_t>(rate)), 512);
                ASSERT_TRUE(allFinite(lowered));
                double energy = 0.0;
                for (std::size_t i = lowered.frames() / 2; i < lowered.frames(); ++i)
                    energy += lowered.left[i] * lowered.left[i];
                // Mean square over the second half must exceed 0.1. Uniform noise in [-1, 1) has
                // mean square 1/3, and a high-pass at 1/48 of the rate passes most of it.
                EXPECT_GT(energy / (lowered.frames() / 2), 0.1) << rate << " " << order << " " << edge;
            }
}

TEST(StaticutPlugin, RecoversFromNonFiniteInputWithinABlock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (const Setting& s : settings)
        for (double bad : {nan, inf, -inf}) {
            Runner r;
            apply(r, s);
            Stereo in = noise(256);
            // One bad sample on the right channel only, at frame 100.
            in.right[100] = bad;
            r.run(in, 0);
            // The next block is as after a reset.
            const Stereo next = noise(512);
            const Stereo out = r.run(next, 0);
            Runner clean;
            apply(clean, s);
            clean.handOver();
            const Stereo expected = clean.run(next, 0);
            // Exact equality with a freshly handed-over instance means all states were cleared by
            // the end of the bad block, on both channels.
            ASSERT_EQ(out.left, expected.left) << s.type << " " << s.order << " " << bad;
            ASSERT_EQ(out.right, expected.right) << s.type << " " << s.order << " " << bad;
        }
}

TEST(StaticutPlugin, ResetAndRateClearTheStates)
{
    Runner r;
    apply(r, {0, 2, 0, 300});
    r.run(noise(200), 0);
    r.effect().reset();
    EXPECT_EQ(r.effect().section1.s1, Pair{});
    EXPECT_EQ(r.effect().section2.s2, Pair{});
    r.run(noise(200), 0);
    const double a1 = r.effect().section1.a1;
    // A new rate clears the states and redesigns the same 300 Hz cutoff for 96 kHz, so a1 changes.
    r.effect().setSampleRate(96000);
    EXPECT_EQ(r.effect().section1.s1, Pair{});
    EXPECT_EQ(r.effect().sampleRate, 96000u);
    EXPECT_NE(r.effect().section1.a1, a1);
}

// After a second of full-scale noise, the output rings down below -90 dBFS
// within the tail and not long before it.
TEST(StaticutPlugin, TailCoversTheRingDown)
{
    const Setting tails[] = {
        {0, 0, 0, 100}, {0, 1, 0, 100}, {0, 1, 1, 50}, {0, 2, 0, 30}, {0, 2, 1, 40},
        {1, 0, 0, 100}, {1, 1, 1, 60},  {1, 2, 1, 40}, {1, 2, 0, 25},
    };
    constexpr std::size_t loud = 48000;
    for (const Setting& s : tails) {
        Runner r(48000);
        apply(r, s);
        r.handOver();
        const std::uint32_t tail = r.effect().tailFrames();
        // One second of noise, then four tails' worth of silence to observe the ring-down.
        Stereo in = noise(loud + 4 * tail);
        for (std::size_t i = loud; i < in.frames(); ++i)
            in.left[i] = in.right[i] = 0.0;
        const Stereo out = r.run(in, 0);
        std::size_t lastAudible = 0;
        for (std::size_t i = loud; i < out.frames(); ++i)
            if (std::fabs(out.left[i]) > 3.1622776e-5)
                lastAudible = i - loud;
        // Together the two checks place the last audible frame in (tail/2, tail], so the reported
        // tail is neither short nor more than twice too long.
        EXPECT_LE(lastAudible, tail) << s.type << " " << s.order << " " << s.edge;
        EXPECT_GT(lastAudible * 2, tail) << s.type << " " << s.order << " " << s.edge;
    }
}

} // namespace
