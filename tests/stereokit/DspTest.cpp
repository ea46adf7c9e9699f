/*
 * Unit tests for the Stereokit DSP pieces on their own, each checked against hand-worked numbers.
 * The pieces are DelayLine sizing, delays and clamping, delaysFor turning millisecond settings
 * into sample delays plus latency, the pan and matrix law, and GainMatrix ramps. Each object is
 * built directly, with build, setDelays, setTargets or beginBlock called before process, just as
 * the plug-in orders them.
 */
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/stereokit/DelayLine.h"
#include "effects/stereokit/Delays.h"
#include "effects/stereokit/GainMatrix.h"
#include "effects/stereokit/MatrixLaw.h"

namespace {

using namespace Stereokit;

TEST(StereokitDelayLine, HoldsAFifthOfASecondInAPowerOfTwo)
{
    const struct {
        std::uint32_t rate;
        std::uint32_t frames;
    } cases[] = {{44100, 16384}, {48000, 16384}, {88200, 32768}, {96000, 32768}, {192000, 65536}, {4, 1}};
    for (const auto& c : cases) {
        DelayLine line;
        line.build(c.rate);
        EXPECT_EQ(line.size(), c.frames) << c.rate;
        EXPECT_EQ(line.frames.size(), 2u * c.frames) << c.rate;
        EXPECT_GE(line.size(), c.rate / 5 + 1) << c.rate;
    }
}

TEST(StereokitDelayLine, DelaysEachChannelByItsOwnCount)
{
    DelayLine line;
    line.build(44100);
    line.setDelays(3, 5);
    for (int i = 0; i < 10; ++i) {
        // Opposite signs per channel make a crossed or swapped channel show up as a wrong sign.
        const Pair y = line.process({i == 0 ? 1.0 : 0.0, i == 0 ? -1.0 : 0.0});
        EXPECT_EQ(y.left, i == 3 ? 1.0 : 0.0) << i;
        EXPECT_EQ(y.right, i == 5 ? -1.0 : 0.0) << i;
    }
}

TEST(StereokitDelayLine, ZeroDelayPassesAndKeepsTheLineCurrent)
{
    DelayLine line;
    line.build(44100);
    // A delay used once, then 0 for longer than the line...
    line.setDelays(100, 100);
    for (int i = 0; i < 1000; ++i)
        line.process({1.0, 1.0});
    line.setDelays(0, 0);
    // Twice the line length at delay 0 wraps the write position at least twice, and every output
    // must equal its own input exactly.
    for (std::uint32_t i = 0; i < 2 * line.size(); ++i) {
        const double x = static_cast<double>(i);
        const Pair y = line.process({x, -x});
        ASSERT_EQ(y.left, x);
        ASSERT_EQ(y.right, -x);
    }
    // ...plays only what came in that long ago when it comes back.
    const double last = static_cast<double>(2 * line.size() - 1);
    // The frame now being written counts as delay 0, so delay 100 reaches last - 99. With size
    // 16384, last is 32767, so left expects 32668.
    line.setDelays(100, 7);
    const Pair y = line.process({0.0, 0.0});
    EXPECT_EQ(y.left, last - 99);
    EXPECT_EQ(y.right, -(last - 6));
}

TEST(StereokitDelayLine, ClampsDelaysIntoTheLineAndClears)
{
    DelayLine line;
    line.build(44100);
    // -5 clamps up to 0, and 1 << 20 clamps down to size - 1, which is 16383 at 44100.
    line.setDelays(-5, 1 << 20);
    EXPECT_EQ(line.delay[0], 0);
    EXPECT_EQ(line.delay[1], 16383);
    line.process({1.0, 1.0});
    // Without clear, the 1.0 written just before would come out one frame later.
    line.clear();
    line.setDelays(1, 1);
    for (std::uint32_t i = 0; i < line.size(); ++i) {
        const Pair y = line.process({0.0, 0.0});
        ASSERT_EQ(y.left, 0.0);
        ASSERT_EQ(y.right, 0.0);
    }
}

TEST(StereokitDelays, NegativeDelaysBecomeLatency)
{
    const struct {
        float left, right;
        bool link;
        std::uint32_t rate;
        // Expected values are {left, right, latency}. A negative delay becomes latency, and that
        // amount is added to both channels. For example, 100 and -100 ms at 44100 give 4410 and
        // -4410, so latency is 4410, left is 8820 and right is 0. When linked, right takes left's
        // value: -10 ms at 48000 gives -480 on both, so latency is 480 and both delays are 0.
        Delays expected;
    } cases[] = {
        {0.0f, 0.0f, true, 44100, {0, 0, 0}},
        {100.0f, -100.0f, false, 44100, {8820, 0, 4410}},
        {-10.0f, 50.0f, true, 48000, {0, 0, 480}},
        {-10.0f, 0.0f, false, 48000, {0, 480, 480}},
        {10.0f, -3.0f, true, 48000, {480, 480, 0}},
        {10.0f, 20.0f, false, 48000, {480, 960, 0}},
        {-20.0f, -5.0f, false, 48000, {0, 720, 960}},
        {100.0f, -100.0f, false, 192000, {38400, 0, 19200}},
        {-100.0f, 100.0f, false, 44100, {0, 8820, 4410}},
        {0.05f, 0.0f, false, 44100, {2, 0, 0}},  // 2.205 truncated
        {-0.05f, 0.0f, false, 44100, {0, 2, 2}}, // -2.205 truncated toward zero
    };
    for (const auto& c : cases) {
        const Delays d = delaysFor(c.left, c.right, c.link, c.rate);
        EXPECT_EQ(d.left, c.expected.left) << c.left << " " << c.right << " " << c.rate;
        EXPECT_EQ(d.right, c.expected.right) << c.left << " " << c.right << " " << c.rate;
        EXPECT_EQ(d.latency, c.expected.latency) << c.left << " " << c.right << " " << c.rate;
        // No channel delay may exceed a fifth of a second, which is what DelayLine::build sizes
        // for.
        EXPECT_LE(d.left, static_cast<std::int32_t>(c.rate / 5));
        EXPECT_LE(d.right, static_cast<std::int32_t>(c.rate / 5));
    }
}

TEST(StereokitMatrixLaw, PanLaw)
{
    // Hard left puts the full pan gain on the left and none on the right. Centre gives each side
    // about 1.
    EXPECT_EQ(panGains(0.0f).left, 1.4144271570014144);
    EXPECT_EQ(panGains(0.0f).right, 0.0);
    EXPECT_EQ(panGains(1.0f).left, 0.0);
    EXPECT_EQ(panGains(1.0f).right, 1.4144271570014144);
    EXPECT_NEAR(panGains(0.5f).left, 1.0, 1e-15);
    EXPECT_EQ(panGains(0.5f).left, panGains(0.5f).right);
    EXPECT_GT(panGains(0.25f).left, panGains(0.25f).right);
}

// Output of the matrix targets for one frame (a, b) as the plug-in applies them.
Pair apply(const MatrixTargets& t, Pair x)
{
    // Each output is its own input times the same-side gain plus the other input times the
    // opposite-side gain.
    return {t.same.left * x.left + t.opposite.left * x.right, t.same.right * x.right + t.opposite.right * x.left};
}

TEST(StereokitMatrixLaw, WidthPanGainPolarityAndSwap)
{
    // The numbers follow from swapping first, then inverting, then mixing. In "swap, mono, invert
    // R", swap gives (-0.25, 0.5), invert R gives -0.5, and mono gives 0.7 × (-0.75) on both
    // sides. Width 50 % gives same 0.85 and opposite 0.35.
    const Pair in{0.5, -0.25};
    const struct {
        const char* what;
        MatrixSettings s;
        Pair out;
        double tolerance;
    } cases[] = {
        {"neutral", {}, {0.5, -0.25}, 1e-15},
        {"mono", {0.5f, 0.0f, 0.0f, false, false, false}, {0.7 * 0.25, 0.7 * 0.25}, 1e-15},
        {"difference", {0.5f, 0.0f, 200.0f, false, false, false}, {0.7 * 0.75, -0.7 * 0.75}, 1e-15},
        {"half width", {0.5f, 0.0f, 50.0f, false, false, false}, {0.85 * 0.5 - 0.35 * 0.25, -0.85 * 0.25 + 0.35 * 0.5}, 1e-15},
        {"hard left", {0.0f, 0.0f, 100.0f, false, false, false}, {1.4144271570014144 * 0.5, 0.0}, 0.0},
        {"hard right", {1.0f, 0.0f, 100.0f, false, false, false}, {0.0, 1.4144271570014144 * -0.25}, 0.0},
        {"-36 dB", {0.5f, -36.0f, 100.0f, false, false, false}, {0.5 * 0.0158485, -0.25 * 0.0158485}, 1e-7},
        {"+24 dB", {0.5f, 24.0f, 100.0f, false, false, false}, {0.5 * 15.849216, -0.25 * 15.849216}, 1e-5},
        {"invert L", {0.5f, 0.0f, 100.0f, true, false, false}, {-0.5, -0.25}, 1e-15},
        {"invert both", {0.5f, 0.0f, 100.0f, true, true, false}, {-0.5, 0.25}, 1e-15},
        {"swap", {0.5f, 0.0f, 100.0f, false, false, true}, {-0.25, 0.5}, 1e-15},
        {"swap, invert L", {0.5f, 0.0f, 100.0f, true, false, true}, {0.25, 0.5}, 1e-15},
        {"swap, mono, invert R", {0.5f, 0.0f, 0.0f, false, true, true}, {-0.7 * 0.75, -0.7 * 0.75}, 1e-15},
    };
    for (const auto& c : cases) {
        const Pair out = apply(matrixTargets(c.s), in);
        EXPECT_NEAR(out.left, c.out.left, c.tolerance) << c.what;
        EXPECT_NEAR(out.right, c.out.right, c.tolerance) << c.what;
    }
}

TEST(StereokitMatrixLaw, GainIsTheSinglePrecisionDecibelFactor)
{
    MatrixSettings s;
    s.gainDb = -36.0f;
    // The factor is rebuilt through float. Because the next check uses exact equality, the law
    // must round its decibel factor to single precision in the same way.
    const double g = static_cast<float>(std::exp(-36.0 * 0.11513));
    EXPECT_NEAR(g, 0.0158485, 1e-7);
    EXPECT_EQ(matrixTargets(s).same.left, panGains(0.5f).left * g);
}

TEST(StereokitGainMatrix, RampsLinearlyOverOneBlock)
{
    GainMatrix m;
    // The ramp starts from all gains at 0. Over 4 frames each step is 0.25, and the last frame
    // lands exactly on the target.
    m.setTargets({1.0, 1.0}, {0.0, 0.0});
    m.beginBlock(4);
    const double expected[] = {0.25, 0.5, 0.75, 1.0};
    for (double e : expected) {
        const Pair y = m.process({1.0, 2.0});
        EXPECT_EQ(y.left, e);
        EXPECT_EQ(y.right, 2.0 * e);
    }
    // Steady once there; a new target moves from where it stands.
    m.setTargets({0.7, 0.7}, {0.3, 0.3});
    // From same 1 and opposite 0 toward 0.7 and 0.3, frame i moves i/n of the way. With input (1,
    // 0), left is 1 - 0.3 × i/n and right is 0.3 × i/n.
    const std::uint32_t n = 100;
    m.beginBlock(n);
    for (std::uint32_t i = 1; i <= n; ++i) {
        const Pair y = m.process({1.0, 0.0});
        ASSERT_NEAR(y.left, 1.0 - 0.3 * i / n, 1e-14) << i;
        ASSERT_NEAR(y.right, 0.3 * i / n, 1e-14) << i;
    }
    EXPECT_NEAR(m.same.current.left, 0.7, 1e-15);
    EXPECT_NEAR(m.opposite.current.right, 0.3, 1e-15);
}

TEST(StereokitGainMatrix, EmptyBlockStopsTheRamp)
{
    GainMatrix m;
    m.setTargets({1.0, 1.0}, {1.0, 1.0});
    m.beginBlock(10);
    m.process({});
    // A zero-length block sets the steps to 0. This leaves current where one frame of the
    // ten-frame ramp put it, and later process calls keep it there.
    m.beginBlock(0);
    EXPECT_EQ(m.same.step.left, 0.0);
    EXPECT_EQ(m.opposite.step.right, 0.0);
    const Pair before = m.same.current;
    m.process({});
    EXPECT_EQ(m.same.current.left, before.left);
}

} // namespace
