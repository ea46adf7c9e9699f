// The delay line, the read heads and the random window factor on their own.

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/pitch/Heads.h"
#include "effects/pitch/Plugin.h"
#include "effects/pitch/StereoLine.h"
#include "tests/support/EffectHost.h"

namespace {

using Pitch::Heads;
using Pitch::Pair;
using Pitch::StereoLine;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A line of `size` frames holding frames 1, 2, ... n (left) and their
// negatives (right); frame n is the newest.
StereoLine rampLine(std::uint32_t size, int n)
{
    StereoLine line;
    line.resize(size);
    for (int i = 1; i <= n; ++i)
        line.write({static_cast<double>(i), -static_cast<double>(i)});
    return line;
}

TEST(PitchLine, ReadsBetweenTheTwoFramesAroundADistance)
{
    const StereoLine line = rampLine(16, 10);
    const struct {
        double distance;
        double value;
    } cases[] = {
        {0.0, 10.0}, {1.0, 9.0}, {0.25, 9.75}, {2.5, 7.5}, {9.0, 1.0}, {8.75, 1.25},
        {9.5, 0.5}, // between frame 1 and the never-written frame before it
    };
    for (const auto& c : cases) {
        const Pair v = line.read(c.distance);
        EXPECT_EQ(v.left, c.value) << c.distance;
        EXPECT_EQ(v.right, -c.value) << c.distance;
    }
}

TEST(PitchLine, IndicesWrapAroundTheEnd)
{
    // 21 frames into 16: frames 6 to 21 are left, the newest at index 5.
    const StereoLine line = rampLine(16, 21);
    EXPECT_EQ(line.writeIndex, 5);
    EXPECT_EQ(line.read(0.0).left, 21.0);
    EXPECT_EQ(line.read(5.5).left, 15.5);  // across index 0
    EXPECT_EQ(line.read(6.25).left, 14.75); // across the end
    EXPECT_EQ(line.read(15.0).left, 6.0);
    EXPECT_EQ(line.read(16.0).left, 21.0); // the line's length wraps to the newest
}

TEST(PitchLine, ResizeClearsAndRestartsAtIndexZero)
{
    StereoLine line = rampLine(16, 21);
    line.resize(32);
    EXPECT_EQ(line.size(), 32u);
    EXPECT_EQ(line.writeIndex, 0);
    EXPECT_EQ(line.indexMask, 31);
    for (const Pair& p : line.buffer)
        ASSERT_EQ(p, Pair{});
    const Pair* storage = line.buffer.data();
    line.resize(8);
    EXPECT_EQ(line.buffer.data(), storage); // shrinking keeps the allocation
    EXPECT_EQ(line.indexMask, 7);
}

TEST(PitchLine, ClearsOnlyTheNonFiniteSamplesOfTheNewestFrames)
{
    // Ten frames into eight: frame i sits at index i mod 8, so the newest five
    // (6 to 10) wrap past index 0.
    StereoLine line;
    line.resize(8);
    std::vector<Pair> written;
    for (int i = 1; i <= 10; ++i) {
        Pair p{static_cast<double>(i), -static_cast<double>(i)};
        if (i == 5)
            p.left = nan; // older than the newest five
        if (i == 7)
            p.right = inf;
        if (i == 9)
            p = {-inf, nan};
        written.push_back(p);
        line.write(p);
    }
    line.clearNonFinite(5);
    // Distance d reads frame 10 - d (and frame 9 - d with weight 0).
    EXPECT_TRUE(std::isnan(line.read(5.0).left)) << "frame 5 is older than the five";
    EXPECT_EQ(line.read(3.0), (Pair{7.0, 0.0}));
    EXPECT_EQ(line.read(1.0), (Pair{0.0, 0.0}));
    EXPECT_EQ(line.read(0.0), written[9]);
    EXPECT_EQ(line.read(2.0), written[7]);

    // A count beyond the line's length covers the whole line once.
    line.clearNonFinite(1000);
    for (const Pair& p : line.buffer)
        EXPECT_TRUE(std::isfinite(p.left) && std::isfinite(p.right));
}

TEST(PitchHeads, CrossfadeZoneWeightsHeadOneByItsDistance)
{
    // Frame values equal their age back from the newest (0, 1, 2, ...), so a
    // read returns its distance.
    StereoLine line;
    line.resize(64);
    for (int i = 40; i >= 0; --i)
        line.write({static_cast<double>(i), static_cast<double>(-i)});
    const struct {
        Heads heads;
        double value;
    } cases[] = {
        {{0.0, 5.0, 20.0, 4.0, 10.0}, 5.0},           // outside the zone: head 1 alone
        {{0.0, 3.0, 20.0, 4.0, 10.0}, 13.0 - 10.0 * 0.75}, // g = 3/4 on head 1 (3), 1/4 on head 2 (13)
        {{0.0, 0.0, 20.0, 4.0, 10.0}, 10.0},          // distance 0: head 2 alone
        {{0.0, 2.5, 20.0, 0.0, 10.0}, 2.5},           // empty zone
        {{}, 0.0},                                    // at rest: the newest frame
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.heads.read(line).left, c.value) << c.heads.delay << " " << c.heads.crossfade;
        EXPECT_EQ(c.heads.read(line).right, -c.value) << c.heads.delay << " " << c.heads.crossfade;
    }
    EXPECT_TRUE(Heads{}.atRest());
    EXPECT_FALSE((Heads{0.0, 0.0, 1.0, 1.0, 3.0}).atRest());
}

TEST(PitchRandomFactor, SequenceFromTheSeedStaysWithinHalfToTwo)
{
    kivtest::EffectHost host;
    Pitch::Plugin a(host), b(host);
    // First draw -0.38948557445969323 as a float: 2^-1 (1 + f (0.661 + 0.339 f)), f = 0.61051443.
    EXPECT_NEAR(a.randomFactor(), 0.7649524, 1e-7);
    EXPECT_EQ(b.randomFactor(), Pitch::Plugin(host).randomFactor()); // a fresh instance repeats it
    double logSum = 0.0;
    int below = 0;
    const int draws = 20000;
    for (int i = 0; i < draws; ++i) {
        const double f = a.randomFactor();
        ASSERT_EQ(f, b.randomFactor()) << i;
        ASSERT_GE(f, 0.5) << i;
        ASSERT_LE(f, 2.0) << i;
        logSum += std::log2(f);
        below += f < 1.0;
    }
    EXPECT_NEAR(logSum / draws, 0.0, 0.02); // even on a log scale around 1
    EXPECT_NEAR(static_cast<double>(below) / draws, 0.5, 0.02);
}

} // namespace
