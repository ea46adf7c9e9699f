// Pitch::Plugin driven directly: parameters to rate and windows, the dead
// band, bad input, the tail, block and sample-type invariance, rates.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/pitch/Plugin.h"
#include "tests/pitch/Signals.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EffectHarness.h"

namespace {

using namespace PitchTest;
using Harness = kivtest::EffectHarness<Pitch::Plugin>;

struct Setting {
    float detune;
    float windowMs;
    float overlap;
    float mode; // 0 Fixed, 1 Random
};

// Posts all four settings by displayed value to h's effect.
void apply(Harness& h, const Setting& s)
{
    h.postShown(h.effect().detune, s.detune);
    h.postShown(h.effect().windowSize, s.windowMs);
    h.postShown(h.effect().overlap, s.overlap);
    h.postShown(h.effect().windowMode, s.mode);
}

// Settings that exercise both directions, both window modes and the
// crossfade's extremes.
const Setting variety[] = {
    {7.0f, 40.0f, 50.0f, 0.0f},  {-5.0f, 20.0f, 100.0f, 1.0f}, {12.0f, 800.0f, 100.0f, 1.0f},
    {-12.0f, 2.0f, 0.0f, 0.0f}, {0.5f, 100.0f, 30.0f, 1.0f},  {-0.02f, 10.0f, 70.0f, 0.0f},
};

// Exact rates: 12 st gives rate 1 (ratio 2 minus 1), and -12 gives -0.5. The cases 0.01, -0.01 and
// 0.017 fall inside the dead band and give exactly 0.
TEST(PitchPlugin, DetuneSetsTheRateWithADeadBandAroundZero)
{
    const struct {
        float detune;
        double rate;
    } exact[] = {{12.0f, 1.0}, {-12.0f, -0.5}, {0.0f, 0.0}, {0.01f, 0.0}, {-0.01f, 0.0}, {0.017f, 0.0}};
    for (const auto& c : exact) {
        Harness h;
        h.postShown(h.effect().detune, c.detune);
        // Four frames are enough for the posted value to be handed over.
        h.run(noise(4));
        EXPECT_EQ(h.effect().heads.rate, c.rate) << c.detune;
    }
    const struct {
        float detune;
        double ratio;
    } outside[] = {{0.02f, 1.0011559}, {-0.02f, 0.9988454}, {7.0f, 1.4983071}, {-5.0f, 0.7491535}};
    for (const auto& c : outside) {
        Harness h;
        h.postShown(h.effect().detune, c.detune);
        h.run(noise(4));
        // heads.rate holds ratio minus 1.
        EXPECT_NEAR(h.effect().heads.rate + 1.0, c.ratio, 1e-6) << c.detune;
    }
}

// Base window = rate × seconds × |ratio − 1|. For 48 kHz, 12 st and 800 ms: 48000·0.8·1 = 38400.
// At -12 st this halves to 19200. For 44.1 kHz, 7 st and 40 ms: 44100·0.04·0.4983 ≈ 879.01. At 0
// st it is 0.
TEST(PitchPlugin, BaseWindowIsWindowSizeOfOutputInFramesOfDistance)
{
    const struct {
        std::int32_t rate;
        float detune;
        float ms;
        double frames; // rate x seconds x |ratio - 1|
    } cases[] = {
        {48000, 12.0f, 800.0f, 38400.0}, {48000, -12.0f, 800.0f, 19200.0}, {44100, 7.0f, 40.0f, 879.0137},
        {96000, -5.0f, 2.0f, 48.16253},     {48000, 0.0f, 40.0f, 0.0},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        h.postShown(h.effect().detune, c.detune);
        h.postShown(h.effect().windowSize, c.ms);
        h.run(noise(4));
        // Relative tolerance of 2e-5.
        EXPECT_NEAR(h.effect().baseWindow, c.frames, c.frames * 2e-5) << c.rate << " " << c.detune << " " << c.ms;
    }
}

TEST(PitchPlugin, NewInstancePassesTheInputExactly)
{
    const Stereo in = noise(3000);
    // Both 32-bit and 64-bit buses must pass 3000 frames bit-exact from a new instance.
    Harness h32, h64;
    const Stereo out32 = h32.run<float>(in, 300);
    const Stereo out64 = h64.run<double>(in, 300);
    EXPECT_EQ(out32.left, in.left);
    EXPECT_EQ(out32.right, in.right);
    EXPECT_EQ(out64.left, in.left);
    EXPECT_EQ(out64.right, in.right);
    // Resting heads report no tail.
    EXPECT_EQ(h64.effect().tailFrames(), 0u);
}

// Entering the dead band after a shift: the output fades from the stopped
// heads to the dry input and then is the input itself, with no delay and no
// step larger than the shifting output's or the input's own.
TEST(PitchPlugin, DeadBandAfterAShiftPassesTheInputWithoutDelayOrClick)
{
    // 200/48000 cycles per frame, which is 200 Hz at 48 kHz.
    const Stereo in = sine(48000, 200.0 / 48000.0);
    const double amplitude = 0.5;
    for (const Setting& s : variety) {
        // Skips the -0.02 st setting: it already sits in the dead band, so there is no shift to
        // leave.
        if (std::fabs(s.detune) < 0.1f)
            continue;
        // All are multiples of 256 (48, 80 and 120 blocks), so the change lands on a block
        // boundary at different places within the windows.
        for (std::size_t switchAt : {12288u, 20480u, 30720u}) {
            Harness reference, h;
            apply(reference, s);
            apply(h, s);
            const Stereo shifted = reference.run(in, 256);
            Stereo out = h.run(in.slice(0, switchAt), 256);
            h.postShown(h.effect().detune, 0.0f);
            out.append(h.run(in.slice(switchAt, in.size()), 256));

            const std::size_t fadeEnd = switchAt + static_cast<std::size_t>(h.effect().fadeLength);
            // 20 ms at 48 kHz is 960 frames.
            EXPECT_EQ(h.effect().fadeLength, 960);
            for (std::size_t i = fadeEnd; i < in.size(); ++i) {
                ASSERT_EQ(out.left[i], in.left[i]) << s.detune << " at " << switchAt << ", frame " << i;
                ASSERT_EQ(out.right[i], in.right[i]) << s.detune << " at " << switchAt << ", frame " << i;
            }
            // Same bound as above: the fade may add up to 2·0.5/960 per frame beyond the larger of
            // the two signals' own steps.
            const double allowed = std::max(largestStep(shifted, 0, in.size()), largestStep(in, 0, in.size())) +
                                   2.0 * amplitude / 960.0 + 1e-12;
            EXPECT_LE(largestStep(out, switchAt - 1, fadeEnd + 1), allowed) << s.detune << " at " << switchAt;
            // After the fade the heads must be stopped, and the tail must be 0.
            EXPECT_TRUE(h.effect().heads.atRest());
            EXPECT_EQ(h.effect().tailFrames(), 0u);
        }
    }
}

// Leaving the band during its fade fades back to the heads, from where they
// stopped; a sweep through 0 semitones in small blocks stays as smooth.
TEST(PitchPlugin, SweepingThroughTheDeadBandStaysSmooth)
{
    // 150/48000 cycles per frame, which is 150 Hz.
    const Stereo in = sine(48000, 150.0 / 48000.0);
    const double amplitude = 0.5;
    for (const Setting& s : variety) {
        Harness reference, h;
        apply(reference, s);
        apply(h, s);
        const Stereo shifted = reference.run(in, 128);
        Stereo out;
        const std::size_t block = 128;
        for (std::size_t at = 0; at < in.size(); at += block) {
            // 0.1 s shifted, then 300 frames in the band, then back, and so on.
            const std::size_t phase = at % 5200;
            h.postShown(h.effect().detune, phase >= 4800 && phase < 5100 ? 0.0f : s.detune);
            out.append(h.run(in.slice(at, at + block), block));
        }
        const double allowed = std::max(largestStep(shifted, 0, in.size()), largestStep(in, 0, in.size())) +
                               2.0 * amplitude / 960.0 + 1e-12;
        // The whole output, including every entry and exit, must stay within the bound.
        EXPECT_LE(largestStep(out, 0, in.size()), allowed) << s.detune;
    }
}

TEST(PitchPlugin, DeadBandOnANewInstanceNeedsNoFade)
{
    Harness h;
    // 0.01 st lies inside the band from the first block, so nothing was ever shifted and no fade
    // is needed.
    h.postShown(h.effect().detune, 0.01f);
    const Stereo in = noise(2000);
    const Stereo out = h.run(in, 100);
    EXPECT_FALSE(h.effect().fading);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// A block holding NaN and infinities: from the next block on the output is
// what it would have been had those samples been 0.
TEST(PitchPlugin, RecoversFromNonFiniteInputWithinOneBlock)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::size_t block = 256;
    for (const Setting& s : variety) {
        const Stereo clean = noise(48000);
        // bad carries the non-finite samples; zeroed carries 0 at the same frames. All of them
        // fall in block 5, frames 1283 to 1535.
        Stereo bad = clean, zeroed = clean;
        const struct {
            std::size_t frame;
            bool left;
            double value;
        } spoilt[] = {{5 * block + 3, true, nan}, {5 * block + 4, false, inf}, {5 * block + 100, true, -inf},
                      {5 * block + 100, false, nan}, {5 * block + 255, false, -inf}};
        for (const auto& x : spoilt) {
            (x.left ? bad.left : bad.right)[x.frame] = x.value;
            (x.left ? zeroed.left : zeroed.right)[x.frame] = 0.0;
        }
        // The bad block comes while shifting, during the fade into the dead
        // band, or while resting in the band (shifting again after it).
        for (int scene : {0, 1, 2}) {
            // a is fed bad input, b is fed zeroed input; otherwise both are driven identically.
            Harness a, b;
            // Scene 2 starts at 0 st, so the bad block arrives while resting; the settings are
            // applied only after it.
            if (scene != 2) {
                apply(a, s);
                apply(b, s);
            }
            if (scene == 1) {
                // Runs all 48000 clean frames in 1024-frame blocks and discards the output, then
                // posts 0 st so the next run starts in the band.
                a.run(clean, 4 * block);
                b.run(clean, 4 * block);
                a.postShown(a.effect().detune, 0.0f);
                b.postShown(b.effect().detune, 0.0f);
            }
            // The first six blocks include block 5, the bad one.
            Stereo outA = a.run(bad.slice(0, 6 * block), block);
            Stereo outB = b.run(zeroed.slice(0, 6 * block), block);
            if (scene == 2) {
                apply(a, s);
                apply(b, s);
            }
            outA.append(a.run(bad.slice(6 * block, bad.size()), block));
            outB.append(b.run(zeroed.slice(6 * block, zeroed.size()), block));
            // From frame 6·256 = 1536 on, outputs must be finite and bit-equal to the zeroed run.
            for (std::size_t i = 6 * block; i < clean.size(); ++i) {
                ASSERT_TRUE(std::isfinite(outA.left[i]) && std::isfinite(outA.right[i]))
                    << s.detune << " scene " << scene << " " << i;
                ASSERT_EQ(outA.left[i], outB.left[i]) << s.detune << " scene " << scene << " " << i;
                ASSERT_EQ(outA.right[i], outB.right[i]) << s.detune << " scene " << scene << " " << i;
            }
        }
    }
}

// After the input falls silent the output is silent within tailFrames().
TEST(PitchPlugin, TailCoversTheFarthestFrameAHeadReads)
{
    const Setting settings[] = {
        {12.0f, 800.0f, 100.0f, 1.0f}, {-12.0f, 800.0f, 100.0f, 1.0f}, {-12.0f, 800.0f, 0.0f, 0.0f},
        {7.0f, 40.0f, 50.0f, 0.0f},    {-0.5f, 300.0f, 80.0f, 1.0f},   {0.03f, 2.0f, 50.0f, 1.0f},
    };
    for (const Setting& s : settings) {
        Harness h;
        apply(h, s);
        // Two seconds of noise fill the line before the tail is read.
        h.run(noise(96000), 512);
        const std::uint32_t tail = h.effect().tailFrames();
        // Five seconds of silence in 512-frame blocks.
        const Stereo out = h.run(Stereo{std::vector<double>(5 * 48000), std::vector<double>(5 * 48000)}, 512);
        std::size_t last = 0;
        for (std::size_t i = 0; i < out.size(); ++i)
            if (out.left[i] != 0.0 || out.right[i] != 0.0)
                last = i + 1;
        EXPECT_LE(last, tail) << s.detune << " " << s.windowMs;
        // The output must actually ring after the input stops, so the tail is not trivially met.
        EXPECT_GT(last, 0u) << s.detune << " " << s.windowMs;
        // Not wildly more than the two largest windows.
        EXPECT_LE(tail, 2 * (2 * 48000 * s.windowMs / 1000 * 1.0 + 3) + 3) << s.detune << " " << s.windowMs;
    }
}

TEST(PitchPlugin, OutputDoesNotDependOnTheBlockSizeOrTheSampleType)
{
    const Stereo in = noise(20000);
    for (const Setting& s : variety) {
        // Four instances with the same settings differ only in block size or sample type.
        Harness one, odd, large, single;
        for (Harness* h : {&one, &odd, &large, &single})
            apply(*h, s);
        // One-frame blocks serve as the reference.
        const Stereo a = one.run(in, 1);
        const Stereo b = odd.run(in, 7);
        const Stereo c = large.run(in, 4096);
        const Stereo f = single.run<float>(in, 512);
        EXPECT_EQ(b.left, a.left) << s.detune;
        EXPECT_EQ(c.left, a.left) << s.detune;
        EXPECT_EQ(c.right, a.right) << s.detune;
        for (std::size_t i = 0; i < in.size(); ++i) {
            // Float buses must give exactly the double output rounded to float, frame by frame.
            ASSERT_EQ(f.left[i], static_cast<double>(static_cast<float>(a.left[i]))) << s.detune << " " << i;
            ASSERT_EQ(f.right[i], static_cast<double>(static_cast<float>(a.right[i]))) << s.detune << " " << i;
        }
    }
}

TEST(PitchPlugin, OnlyRandomWindowsAdvanceTheGenerator)
{
    for (float mode : {0.0f, 1.0f}) {
        Harness h;
        apply(h, {5.0f, 10.0f, 50.0f, mode});
        h.run(noise(48000));
        // The generator's state should leave leftSeed only in Random mode. Otherwise 48000 frames
        // of 10 ms windows at 5 st would change windows many times without drawing.
        EXPECT_EQ(h.effect().randomState.state != kiv::Random::leftSeed, mode == 1.0f);
    }
}

// A modulation offset on Detune acts as a value change; one on Overlap does
// nothing, since Overlap is read without it.
TEST(PitchPlugin, ModulationReachesDetuneButNotOverlap)
{
    const Stereo in = noise(20000);
    Harness byValue, byOffset;
    apply(byValue, {4.0f, 20.0f, 50.0f, 0.0f});
    apply(byOffset, {1.0f, 20.0f, 50.0f, 0.0f});
    // 1 st plus a 3 st offset should match the 4 st set by value.
    byOffset.effect().detune.modulate(3.0f);
    // This offset would take Overlap to 10 % if it were applied. Posting the change forces Overlap
    // to be re-read, so equal outputs show the offset is ignored.
    byOffset.effect().overlap.modulate(-40.0f);
    byOffset.effect().postParameterChange(Pitch::Plugin::Overlap);
    EXPECT_EQ(byOffset.run(in).left, byValue.run(in).left);
}

TEST(PitchPlugin, NewRateClearsTheLineAndKeepsTheHeads)
{
    Harness h;
    apply(h, {-7.0f, 100.0f, 50.0f, 0.0f});
    // 30000 frames, so the heads have moved away from their starting state.
    h.run(noise(30000));
    const Pitch::Heads before = h.effect().heads;
    h.effect().setSampleRate(44100);
    // At 44.1 kHz the line holds 2^19 frames and the write position restarts at 0, while the head
    // positions and windows carry over unchanged.
    EXPECT_EQ(h.effect().line.size(), 524288u);
    EXPECT_EQ(h.effect().line.writeIndex, 0);
    EXPECT_EQ(h.effect().heads.delay, before.delay);
    EXPECT_EQ(h.effect().heads.window, before.window);
    EXPECT_EQ(h.effect().heads.crossfadeOffset, before.crossfadeOffset);
    // 20 ms at 44.1 kHz is 882 frames.
    EXPECT_EQ(h.effect().fadeLength, 882);
    // The heads read zeros until the line has filled to their distance.
    const Stereo out = h.run(noise(200, 0.9, 7));
    // The heads read zeros until the line has filled to their distance, truncated delay frames.
    for (std::size_t i = 0; i < static_cast<std::size_t>(before.delay) && i < out.size(); ++i)
        ASSERT_EQ(out.left[i], 0.0) << i;

    h.effect().setSampleRate(96000);
    // At 96 kHz the line holds 2^20 frames.
    EXPECT_EQ(h.effect().line.size(), 1048576u);
}

// Windows shorter than one frame's step: rates under 1 kHz, or a window
// begun at a tiny detune when the detune jumps. The heads stay within the
// line and the output within the input's range.
TEST(PitchPlugin, WindowsShorterThanAStepKeepTheHeadsInside)
{
    // For example, 0.02 st with 2 ms at 48 kHz gives a base window of 48000·0.002·0.0011559 ≈ 0.11
    // frames. A rate of 1 Hz makes any 2 ms window a tiny fraction of a frame.
    const struct {
        std::int32_t rate;
        Setting first;
        Setting then;
    } cases[] = {
        {48000, {0.02f, 2.0f, 0.0f, 1.0f}, {12.0f, 2.0f, 0.0f, 1.0f}},
        {44100, {-0.02f, 2.0f, 0.0f, 0.0f}, {12.0f, 2.0f, 0.0f, 0.0f}},
        {1, {12.0f, 2.0f, 50.0f, 1.0f}, {-12.0f, 2.0f, 50.0f, 1.0f}},
        {400, {12.0f, 2.0f, 0.0f, 1.0f}, {-12.0f, 2.0f, 0.0f, 0.0f}},
        {999, {-12.0f, 2.0f, 100.0f, 1.0f}, {9.0f, 2.0f, 100.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        // Seed 3 gives input that differs from the other tests.
        const Stereo in = noise(40000, 0.9, 3);
        double peak = 0.0;
        for (std::size_t i = 0; i < in.size(); ++i)
            peak = std::max({peak, std::fabs(in.left[i]), std::fabs(in.right[i])});
        // The same instance runs the first setting and then the second over the same 40000 frames,
        // so the second starts from whatever windows the first left.
        for (const Setting& s : {c.first, c.then}) {
            apply(h, s);
            const Stereo out = h.run(in, 64);
            for (std::size_t i = 0; i < out.size(); ++i) {
                ASSERT_LE(std::fabs(out.left[i]), peak) << c.rate << " " << s.detune << " " << i;
                ASSERT_LE(std::fabs(out.right[i]), peak) << c.rate << " " << s.detune << " " << i;
            }
            // The head must stay within [0, line size) after each run.
            EXPECT_GE(h.effect().heads.delay, 0.0) << c.rate << " " << s.detune;
            EXPECT_LT(h.effect().heads.delay, h.effect().line.size()) << c.rate << " " << s.detune;
        }
    }
}

TEST(PitchPlugin, ProcessingAndParameterChangesDoNotAllocate)
{
    Harness h;
    const Stereo in = noise(512);
    // Float copies of the input serve as both input and output buses, so processing is in place.
    std::vector<float> l(in.left.begin(), in.left.end()), r(in.right.begin(), in.right.end());
    float* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<float> input{false, channels, 2};
    kiv::AudioBus<float> output{false, channels, 2};
    // Hands over any pending changes before counting, so only the loop below is measured.
    h.effect().dispatchPendingChanges(h.effect());
    const long allocations = kivtest::allocationsDuring([&] {
        for (int i = 0; i < 200; ++i) {
            for (kiv::Parameter* p : h.effect().params) {
                // Over the loop each parameter cycles through 7 evenly spaced values from min to
                // max (i % 7 / 6).
                p->store(p->min + (p->max - p->min) * static_cast<float>(i % 7) / 6.0f);
                // Each change is signalled directly, before the block that should use it.
                h.effect().parameterChanged(p->id);
            }
            h.effect().process(&input, &output, 512);
        }
    });
    // 200 blocks of 512 frames, with every parameter changed before each block, must not allocate
    // at all.
    EXPECT_EQ(allocations, 0);
}

} // namespace
