// The reverb tank alone: lengths, gains and diffusers from the size, first
// arrivals through the sign tables, what prepare and configure clear, the
// LFOs, and the four-lane tick against a scalar model.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "effects/reverb/Tank.h"
#include "tests/reverb/ReferenceTank.h"
#include "tests/reverb/Signals.h"

namespace {

using Reverb::Frame;
using Reverb::Tank;

struct PreparedTank {
    explicit PreparedTank(std::uint64_t rate = 48000, float size = 0.04f, float time = 2.0f, float damp = 0.0f)
    {
        tank.prepare(rate);
        tank.configure(size, time, damp);
    }
    Tank tank;
};

TEST(ReverbTank, LengthsGainsAndDiffusersAt48kHzAnd40m)
{
    PreparedTank p;
    const float lengths[16] = {679,  3097, 3559, 874,  1096, 4062, 4610, 1348,
                               1630, 5205, 5849, 1944, 2292, 6546, 7298, 2676};
    for (int t = 0; t < 16; ++t)
        EXPECT_EQ(p.tank.lengths[t], lengths[t]) << "tap " << t;
    const std::size_t diffusers[4] = {802, 326, 486, 228};
    for (int j = 0; j < 4; ++j)
        EXPECT_EQ(p.tank.diffusers[j].buffer.size(), diffusers[j]) << "diffuser " << j;
    // Shared gains (A, B) of the four groups; A of stage 2g and B of stage 2g + 1 are one.
    const float shared[4][2] = {{0.6687f, 0.5565f}, {0.6476f, 0.5176f}, {0.6218f, 0.4751f}, {0.5914f, 0.4297f}};
    for (int g = 0; g < 4; ++g) {
        EXPECT_NEAR(p.tank.gains[4 * g], shared[g][0], 1e-4) << g;
        EXPECT_NEAR(p.tank.gains[4 * g + 1], shared[g][1], 1e-4) << g;
        EXPECT_EQ(p.tank.gains[4 * g + 2], p.tank.gains[4 * g + 1]) << g;
        EXPECT_EQ(p.tank.gains[4 * g + 3], p.tank.gains[4 * g]) << g;
    }
    // No damping: a shelf of exactly 1. Damping lowers it.
    EXPECT_EQ(p.tank.shelf[2], 1.0f);
    p.tank.configure(0.04f, 2.0f, 0.5f);
    EXPECT_LT(p.tank.shelf[2], 0.99f);
    EXPECT_GT(p.tank.shelf[2], 0.0f);
    // One-pole at 1 kHz: k = 1 - exp(-2 pi 1000 / rate).
    EXPECT_NEAR(p.tank.damping[0], 1.0 - std::exp(-2.0 * M_PI * 1000.0 / 48000.0), 1e-6);
}

TEST(ReverbTank, LengthsFollowTheSizeAndTheRate)
{
    const struct {
        std::uint64_t rate;
        float size;
    } cases[] = {{48000, 0.01f}, {48000, 0.16f}, {44100, 0.04f}, {96000, 0.08f}, {8000, 0.02f},
                 {1, 0.16f},     {2, 0.16f},     {4, 0.16f},     {7, 0.16f},     {768000, 0.16f}};
    for (const auto& c : cases) {
        PreparedTank p(c.rate, c.size);
        for (int t = 0; t < 16; ++t) {
            // length in seconds = (f^E 0.01) K with f = metres / 10; checked in double
            const double exponents[16] = {0.25,      0.7288742,  0.77268046, 0.32962498, 0.401197,  0.81442237,
                                          0.85433674, 0.46635732, 0.52629846, 0.8926215, 0.9294407, 0.581912,
                                          0.6338738, 0.96494204, 0.999249,   0.68272054};
            const double factors[16] = {1.0,     2.3492,  2.5401,  1.15259, 1.30952, 2.73642, 2.93832, 1.4709,
                                        1.63686, 3.14596, 3.35948, 1.80754, 1.98306, 3.57907, 3.8049,  2.16357};
            const double seconds = std::pow(100.0 * c.size, exponents[t]) * 0.01 * factors[t];
            EXPECT_NEAR(p.tank.lengths[t], std::round(seconds * static_cast<double>(c.rate)), 1.0)
                << c.rate << " " << c.size << " " << t;
        }
        // The longest modulated tap (+1 ms, +2 frames) stays inside the power-of-two ring.
        const float longest = *std::max_element(std::begin(p.tank.lengths), std::end(p.tank.lengths));
        EXPECT_LT(longest + static_cast<float>(c.rate) * 0.001f + 2.0f, p.tank.lines[0].buffer.size() / 4.0f)
            << c.rate;
    }
}

// With no modulation and no diffusion an impulse goes into every line with
// the injection's sign and first comes out of the shortest taps, one tick
// later than their lengths, scaled by eta = 0.9 / 1.1 and the tap's gain.
TEST(ReverbTank, FirstArrivalsOfAnImpulse)
{
    PreparedTank p;
    p.tank.diffuserCount = 0;
    std::vector<float> left, right;
    for (int n = 0; n < 1400; ++n) {
        const Frame y = p.tank.tick(n == 0 ? Frame{1.0f, 1.0f} : Frame{});
        left.push_back(y.left);
        right.push_back(y.right);
    }
    for (int n = 0; n < 680; ++n)
        ASSERT_EQ(left[n], 0.0f) << n;
    for (int n = 0; n < 875; ++n)
        ASSERT_EQ(right[n], 0.0f) << n;
    const float eta = 0.9f / 1.1f;
    const Tank& t = p.tank;
    // Left: tap A of stage 0 (line 0, injected negative) and of stage 2 (line 2, positive).
    EXPECT_NEAR(left[680], -eta * t.gains[0], 1e-6);
    EXPECT_NEAR(left[1097], eta * t.gains[4], 1e-6);
    // Right: tap B of stage 1 (line 1, positive) and of stage 3 (line 3, negative).
    EXPECT_NEAR(right[875], eta * t.gains[3], 1e-6);
    EXPECT_NEAR(right[1349], -eta * t.gains[7], 1e-6);
}

TEST(ReverbTank, PrepareClearsTheRingAndConfigureTheDiffusers)
{
    PreparedTank p;
    const std::vector<float> in = ReverbTest::noise(3000);
    for (float s : in)
        p.tank.tick({s, -s});
    const std::vector<float> ring = p.tank.lines[3].buffer;
    const std::vector<Frame> diffused = p.tank.diffusers[0].buffer;
    const float damperState = p.tank.dampers[2].state[1];
    ASSERT_NE(damperState, 0.0f);

    // Same arguments again: diffusers silent, ring and dampers untouched.
    p.tank.configure(0.04f, 2.0f, 0.0f);
    EXPECT_EQ(p.tank.lines[3].buffer, ring);
    EXPECT_EQ(p.tank.dampers[2].state[1], damperState);
    for (const Frame& f : p.tank.diffusers[0].buffer)
        ASSERT_EQ(f, Frame{});

    // Refill the diffusers; prepare clears the ring only.
    for (float s : in)
        p.tank.tick({s, s});
    const std::vector<Frame> refilled = p.tank.diffusers[1].buffer;
    const float s1 = p.tank.lfo1.s;
    p.tank.prepare(48000);
    EXPECT_EQ(p.tank.diffusers[1].buffer, refilled);
    EXPECT_EQ(p.tank.lfo1.s, s1);
    EXPECT_EQ(p.tank.writeIndex, 0u);
    for (const Tank::DelayLine& line : p.tank.lines) {
        for (float v : line.buffer)
            ASSERT_EQ(v, 0.0f);
    }
}

TEST(ReverbTank, WithoutDiffusersTheirContentsStay)
{
    PreparedTank p;
    for (float s : ReverbTest::noise(1000))
        p.tank.tick({s, s});
    const std::vector<Frame> kept = p.tank.diffusers[2].buffer;
    p.tank.diffuserCount = 0;
    for (float s : ReverbTest::noise(1000, 7))
        p.tank.tick({s, s});
    EXPECT_EQ(p.tank.diffusers[2].buffer, kept);
}

// The LFOs turn at 0.663 and 0.84 Hz from phase 0 (sine 0, cosine 1) and stay
// on the unit circle with one estimate-based renormalisation per block.
TEST(ReverbTank, LfosTurnAtTheirRates)
{
    for (const std::uint64_t rate : {44100ull, 48000ull, 192000ull}) {
        PreparedTank p(rate);
        const std::uint64_t ticks = 3 * rate + rate / 7;
        for (std::uint64_t n = 0; n < ticks; ++n) {
            if (n % 512 == 0)
                p.tank.renormalizeLfos();
            p.tank.tick({});
        }
        const double seconds = static_cast<double>(ticks) / static_cast<double>(rate);
        EXPECT_NEAR(p.tank.lfo1.s, std::sin(2.0 * M_PI * 0.663 * seconds), 2e-3) << rate;
        EXPECT_NEAR(p.tank.lfo1.c, std::cos(2.0 * M_PI * 0.663 * seconds), 2e-3) << rate;
        EXPECT_NEAR(p.tank.lfo2.s, std::sin(2.0 * M_PI * 0.84 * seconds), 2e-3) << rate;
        EXPECT_NEAR(p.tank.lfo2.c, std::cos(2.0 * M_PI * 0.84 * seconds), 2e-3) << rate;
    }
}

// The four-lane tick against the scalar model, with every part in use:
// diffusers, deep modulation (so taps cross whole samples), damping.
TEST(ReverbTank, FourLaneTickEqualsTheScalarModel)
{
    const struct {
        std::uint64_t rate;
        float size, time, damp, depth;
        std::uint32_t diffusers;
    } cases[] = {
        {48000, 0.04f, 2.0f, 0.0f, 0.0f, 0},
        {48000, 0.04f, 2.0f, 0.5f, 48.0f, 4},
        {44100, 0.16f, 40.0f, 1.0f, 44.1f, 2},
        {96000, 0.01f, 0.1f, 0.25f, 30.5f, 3},
    };
    for (const auto& c : cases) {
        PreparedTank p(c.rate, c.size, c.time, c.damp);
        p.tank.modDepth[0] = p.tank.modDepth[1] = c.depth;
        p.tank.diffuserCount = c.diffusers;
        ReverbTest::ReferenceTank model(p.tank);
        const std::vector<float> l = ReverbTest::noise(20000, 3), r = ReverbTest::noise(20000, 4);
        for (std::size_t n = 0; n < l.size(); ++n) {
            if (n % 256 == 0) {
                p.tank.renormalizeLfos();
                model.renormalize();
            }
            const float in = n < 12000 ? 1.0f : 0.0f;
            const Frame y = p.tank.tick({l[n] * in, r[n] * in});
            float left = 0.0f, right = 0.0f;
            model.tick(l[n] * in, r[n] * in, left, right);
            ASSERT_EQ(y.left, left) << c.rate << " " << c.size << " tick " << n;
            ASSERT_EQ(y.right, right) << c.rate << " " << c.size << " tick " << n;
        }
    }
}

} // namespace
