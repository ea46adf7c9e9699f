// The compressor core alone: look-ahead delay, gain law, limiter ceiling,
// metering peak and recovery from extreme input and settings.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/comp/Compressor.h"
#include "kiv/dsp/FlushToZero.h"
#include "tests/comp/StaticCurve.h"

namespace {

using Comp::Compressor;

// Kept in double because the limiter's sine is computed in double and only rounded to float per
// sample.
constexpr double pi = 3.14159265358979323846;

// The defaults are neutral: ratio 1, and a negative limiterAttack, which gives no look-ahead (the
// 44100 Hz, -1 delay case expects 0). Designated initializers must name the fields in this
// declaration order.
struct Settings {
    std::int32_t rate = 44100;
    float threshDownDb = 0.0f;
    float threshUpDb = -36.0f;
    float ratio = 1.0f;
    float attackSeconds = 0.0f;
    float releaseSeconds = 0.04f;
    float outputDb = 0.0f;
    float limiterAttack = -1.0f;
};

// Every field is applied on each call, so a Settings literal that names only a few fields resets
// all the others to the defaults above.
void apply(Compressor& c, const Settings& s)
{
    c.setSampleRate(s.rate);
    c.setThreshDown(s.threshDownDb);
    c.setThreshUp(s.threshUpDb);
    c.setRatio(s.ratio);
    c.setAttack(s.attackSeconds);
    c.setRelease(s.releaseSeconds);
    c.setOutput(s.outputDb);
    c.setLimiterAttack(s.limiterAttack);
}

// Runs a mono signal through both channels in blocks, under flush-to-zero as
// the plug-in does; returns the left output.
std::vector<float> run(Compressor& c, const std::vector<float>& in, std::size_t block = 256)
{
    // The guard is scoped, so the previous floating-point mode returns when run leaves.
    kiv::ScopedFlushToZero flushToZero;
    std::vector<float> out(in.size());
    for (std::size_t start = 0; start < in.size(); start += block) {
        // beginBlock opens each block before its frames; the last block may be short, e.g. 1000
        // frames in 64-frame blocks end with one block of 40.
        c.beginBlock();
        for (std::size_t i = start; i < std::min(in.size(), start + block); ++i)
            out[i] = c.process(in[i], in[i]).left;
    }
    return out;
}

std::vector<float> constant(std::size_t frames, float value) { return std::vector<float>(frames, value); }

// -6 dB gives about 0.501. amplitudeToDb takes the magnitude, so negative samples measure like
// positive ones, and zero gives minus infinity.
float dbToAmplitude(float db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
float amplitudeToDb(float a) { return static_cast<float>(20.0 * std::log10(std::fabs(a))); }

// ---- look-ahead delay --------------------------------------------------------

struct DelayCase {
    std::int32_t rate;
    float limiterAttack;
    std::uint32_t delay;
};

class LookaheadDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(LookaheadDelay, DelaysAnImpulseByExactlyTheLookahead)
{
    const DelayCase& p = GetParam();
    Compressor c;
    // Ratio 1 leaves the gain at unity, so the output is the input shifted by the delay alone.
    apply(c, {.rate = p.rate, .ratio = 1.0f, .limiterAttack = p.limiterAttack});
    EXPECT_EQ(c.lookaheadDelay(), p.delay);

    std::vector<float> in(1000, 0.0f);
    in[0] = 0.5f;
    // 64-frame blocks are shorter than most delays here, so the impulse must survive crossing
    // block boundaries.
    const std::vector<float> out = run(c, in, 64);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], i == p.delay ? 0.5f : 0.0f) << "frame " << i;
}

// Delays are the attack time rounded to whole frames: 0.008 s at 44100 Hz is 352.8, giving 353,
// and 0.001 s is 44.1, giving 44. A zero or negative attack gives no delay. The index in each name
// keeps the names unique.
INSTANTIATE_TEST_SUITE_P(Settings, LookaheadDelay,
                         ::testing::Values(DelayCase{44100, -1.0f, 0}, DelayCase{44100, 0.0f, 0},
                                           DelayCase{44100, 0.001f, 44}, DelayCase{44100, 0.002f, 88},
                                           DelayCase{44100, 0.004f, 176}, DelayCase{44100, 0.008f, 353},
                                           DelayCase{48000, 0.001f, 48}, DelayCase{48000, 0.008f, 384},
                                           DelayCase{96000, 0.002f, 192}, DelayCase{96000, 0.008f, 768},
                                           DelayCase{22050, 0.004f, 88}),
                         [](const auto& info) {
                             return std::to_string(info.param.rate) + "Hz_" +
                                 std::to_string(info.param.delay) + "frames_" + std::to_string(info.index);
                         });

TEST(Lookahead, FollowsANewSampleRateAndIsCappedAtEightMilliseconds)
{
    Compressor c;
    apply(c, {.rate = 44100, .limiterAttack = 0.008f});
    EXPECT_EQ(c.lookaheadDelay(), 353u);
    c.setSampleRate(96000);
    EXPECT_EQ(c.lookaheadDelay(), 768u);
    // At 96000 Hz, 0.05 s would be 4800 frames, but the delay stays at the 8 ms value of 768.
    c.setLimiterAttack(0.05f);
    EXPECT_EQ(c.lookaheadDelay(), 768u);
    // A NaN attack turns the limiter off, and the look-ahead goes with it.
    c.setLimiterAttack(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(c.limiterEnabled());
    EXPECT_EQ(c.lookaheadDelay(), 0u);
}

TEST(Lookahead, ResetSilencesTheRingButKeepsItsLength)
{
    Compressor c;
    apply(c, {.ratio = 1.0f, .limiterAttack = 0.001f});
    // Twenty frames of 1.0 partly fill the 44-frame ring before the reset.
    run(c, constant(20, 1.0f));
    c.reset();
    const std::vector<float> out = run(c, constant(100, 1.0f));
    // 0.001 s at 44100 Hz rounds to 44 frames, so the first 44 outputs come from the cleared ring
    // and frame 44 is the first new input.
    for (std::size_t i = 0; i < 44; ++i)
        ASSERT_EQ(out[i], 0.0f) << "frame " << i;
    EXPECT_EQ(out[44], 1.0f);
}

// A block run before any sample rate was set passes the input through.
TEST(Lookahead, ProcessesBeforeTheFirstSampleRate)
{
    Compressor c;
    // Only the ratio is set, so there is no rate-dependent delay yet.
    c.setRatio(1.0f);
    EXPECT_EQ(c.lookaheadDelay(), 0u);
    EXPECT_EQ(run(c, {0.25f, -0.5f}), (std::vector<float>{0.25f, -0.5f}));
}

// ---- gain law ----------------------------------------------------------------

class StaticCurve : public ::testing::TestWithParam<const CompCurve::Setting*> {};

TEST_P(StaticCurve, SteadyLevelsGiveTheExpectedOutputLevels)
{
    const CompCurve::Setting& s = *GetParam();
    for (const CompCurve::Point& point : s.points) {
        Compressor c;
        // Each point gets a new Compressor, so no gain state carries over from the previous level.
        apply(c, {.threshDownDb = s.threshDownDb, .threshUpDb = s.threshUpDb, .ratio = s.ratio});
        // 4410 frames (0.1 s at 44100 Hz) settle with zero attack and 0.04 s release; the last
        // frame is taken as the steady level.
        const std::vector<float> out = run(c, constant(4410, dbToAmplitude(point.inDb)));
        EXPECT_NEAR(amplitudeToDb(out.back()), point.outDb, CompCurve::toleranceDb) << "input " << point.inDb;
        EXPECT_NEAR(c.takePeak() * -6.0206f, point.meterDb, CompCurve::toleranceDb) << "input " << point.inDb;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, StaticCurve, ::testing::Values(&CompCurve::downward, &CompCurve::upward),
                         [](const auto& info) { return std::string(info.param->label); });

TEST(GainLaw, BetweenTheKneesOnlyTheMakeUpGainApplies)
{
    // H = 0 dB: the make-up gain 2^(-rf 0) is exactly 1.
    Compressor c;
    // 0.125 is about -18 dB, between threshUp -36 and threshDown 0, so neither knee acts, and the
    // result is checked exactly.
    apply(c, {.threshDownDb = 0.0f, .threshUpDb = -36.0f, .ratio = 8.0f});
    const std::vector<float> out = run(c, constant(1000, 0.125f));
    EXPECT_EQ(out.back(), 0.125f);
}

TEST(GainLaw, OutputGainScalesTheResult)
{
    Compressor c;
    apply(c, {.ratio = 1.0f, .outputDb = -6.0f});
    // EXPECT_FLOAT_EQ allows only four ULPs, so this literal pins the effect's own value for -6
    // dB.
    EXPECT_FLOAT_EQ(run(c, constant(10, 1.0f)).back(), 0.501185f);
}

TEST(GainLaw, ThreshUpBelowItsRangeSwitchesUpwardGainOff)
{
    // At -35.8 dB relative (M = -35.8 dB) a -50 dB signal is raised; at -36 dB
    // M moves 120 dB down and the signal passes with the make-up gain (1 here).
    for (const float threshUp : {-35.8f, -36.0f}) {
        Compressor c;
        apply(c, {.threshDownDb = 0.0f, .threshUpDb = threshUp, .ratio = 4.0f});
        const float out = run(c, constant(4410, dbToAmplitude(-50.0f))).back();
        // The -36 case takes this branch, where the signal must come out at -50 dB; the -35.8 case
        // must be raised by more than 1 dB.
        if (threshUp < -35.9f)
            EXPECT_NEAR(amplitudeToDb(out), -50.0f, 1e-4f);
        else
            EXPECT_GT(amplitudeToDb(out), -49.0f);
    }
}

// ---- limiter -----------------------------------------------------------------

struct LimiterCase {
    float amplitude;
    float limiterAttack;
    float ratio;
};

class Limiter : public ::testing::TestWithParam<LimiterCase> {};

TEST_P(Limiter, HoldsALoudSineNearFullScale)
{
    const LimiterCase& p = GetParam();
    Compressor c;
    // threshDown -12 dB with 1 ms attack and 0.2 s release; the limiter has to catch the peaks the
    // compressor lets through.
    apply(c, {.threshDownDb = -12.0f, .ratio = p.ratio, .attackSeconds = 0.001f, .releaseSeconds = 0.2f,
              .limiterAttack = p.limiterAttack});
    // Half a second of a 1 kHz sine at 44100 Hz.
    std::vector<float> in(22050);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = p.amplitude * static_cast<float>(std::sin(2.0 * pi * 1000.0 * static_cast<double>(i) / 44100.0));
    float highest = 0.0f;
    for (const float y : run(c, in))
        highest = std::fmax(highest, std::fabs(y));
    // The peak must reach near full scale, not just stay below it, so the limiter may not
    // over-reduce either.
    EXPECT_GT(highest, 0.98f);
    EXPECT_LT(highest, 1.01f);
}

// Amplitudes from 1.5 to 16 are paired with ratios from 1.5 to 20 and look-aheads of 0, 2 and 8
// ms.
INSTANTIATE_TEST_SUITE_P(Settings, Limiter,
                         ::testing::Values(LimiterCase{4.0f, 0.0f, 4.0f}, LimiterCase{4.0f, 0.002f, 20.0f},
                                           LimiterCase{4.0f, 0.008f, 1.5f}, LimiterCase{16.0f, 0.002f, 4.0f},
                                           LimiterCase{1.5f, 0.008f, 20.0f}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Limiter, HasNoEffectAtRatioOne)
{
    Compressor c;
    // At ratio 1, a steady 4.0 stays untouched even with the limiter on at 0 ms.
    apply(c, {.threshDownDb = -12.0f, .ratio = 1.0f, .limiterAttack = 0.0f});
    const std::vector<float> out = run(c, constant(1000, 4.0f));
    EXPECT_EQ(out.back(), 4.0f);
}

// ---- metering ------------------------------------------------------------------

TEST(Meter, TakingThePeakClearsIt)
{
    Compressor c;
    apply(c, {.threshDownDb = -20.0f, .ratio = 4.0f});
    run(c, constant(4410, dbToAmplitude(-6.0f)));
    // The -6 dB input lies 14 dB above threshDown; the expected meter value is the same one the
    // host and plug-in tests use.
    EXPECT_NEAR(c.takePeak() * -6.0206f, -14.1716f, CompCurve::toleranceDb);
    // Taking the peak clears it, so a second take reads exactly zero.
    EXPECT_EQ(c.takePeak(), 0.0f);
}

TEST(Meter, KeepsTheLargestOvershootUntilTaken)
{
    Compressor c;
    apply(c, {.threshDownDb = -20.0f, .ratio = 4.0f, .releaseSeconds = 0.04f});
    run(c, constant(4410, dbToAmplitude(-6.0f)));
    // A full second at -30 dB overshoots by only 10 dB, so the held peak is still the one from the
    // -6 dB phase.
    run(c, constant(44100, dbToAmplitude(-30.0f)));
    EXPECT_NEAR(c.takePeak() * -6.0206f, -14.1716f, CompCurve::toleranceDb);
}

// ---- blocks ------------------------------------------------------------------

TEST(Blocks, BlockSizeChangesOnlyRounding)
{
    // The input is a fast sine under a slow sine envelope, peaking near 2, so the gain keeps
    // moving throughout the run.
    std::vector<float> in(8192);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 2.0f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)) *
                                          std::sin(0.0003 * static_cast<double>(i)));
    const Settings s{.threshDownDb = -18.0f, .ratio = 4.0f, .attackSeconds = 0.002f, .limiterAttack = 0.004f};
    Compressor whole;
    apply(whole, s);
    Compressor split;
    apply(split, s);
    // One 8192-frame block is compared against 128 blocks of 64 frames; the results may differ
    // only by rounding, within 1e-3.
    const std::vector<float> a = run(whole, in, in.size());
    const std::vector<float> b = run(split, in, 64);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(a[i], b[i], 1e-3f) << "frame " << i;
}

// ---- extremes ----------------------------------------------------------------

struct ExtremeCase {
    const char* label;
    Settings settings;
    float input; // steady value of the extreme phase (may be infinite or NaN)
};

class Extreme : public ::testing::TestWithParam<ExtremeCase> {};

// Whatever the extreme phase does, its output stays finite, and once normal
// settings and input return the law's steady output level comes back.
TEST_P(Extreme, StaysFiniteAndRecovers)
{
    const ExtremeCase& p = GetParam();
    Compressor c;
    apply(c, p.settings);
    // Negating every other frame makes the steady value swing between plus and minus on each
    // frame; NaN stays NaN.
    std::vector<float> loud(8820, p.input);
    for (std::size_t i = 0; i < loud.size(); i += 2)
        loud[i] = -loud[i];
    for (const float y : run(c, loud))
        ASSERT_TRUE(std::isfinite(y));

    // Only the thresholds and ratio return to normal; the case's limiter attack, attack, release
    // and output stay as they were.
    c.setThreshDown(-20.0f);
    c.setThreshUp(-36.0f);
    c.setRatio(4.0f);
    // Six seconds at -30 dB give the gain time to settle after the extreme phase.
    const std::vector<float> out = run(c, constant(6 * 44100, dbToAmplitude(-30.0f)));
    for (const float y : out)
        ASSERT_TRUE(std::isfinite(y));
    // With threshDown -20 and ratio 4, a -30 dB input settles at -15 dB.
    EXPECT_NEAR(amplitudeToDb(out.back()), -15.0f, CompCurve::toleranceDb);
}

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The cases span ratios just above 1, exactly 1, and 20; inputs from 8 up to infinity and NaN; and
// the limiter off, at 0 ms, and at up to 8 ms.
INSTANTIATE_TEST_SUITE_P(
    Settings, Extreme,
    ::testing::Values(ExtremeCase{"LowRatioLoudPeak", {.ratio = 1.0001f, .limiterAttack = 0.008f}, 8.0f},
                      ExtremeCase{"RatioOneLoudPeak", {.ratio = 1.0f, .limiterAttack = 0.0f}, 8.0f},
                      ExtremeCase{"HighRatioHugePeak", {.ratio = 20.0f, .limiterAttack = 0.002f}, 1e6f},
                      ExtremeCase{"LimiterOffHugeInput", {.ratio = 1.01f, .limiterAttack = -1.0f}, 1e30f},
                      ExtremeCase{"InfiniteInput", {.ratio = 4.0f, .limiterAttack = 0.004f}, inf},
                      ExtremeCase{"NanInput", {.ratio = 4.0f, .limiterAttack = 0.004f}, nan},
                      ExtremeCase{"NanInputLimiterOff", {.ratio = 4.0f}, nan}),
    [](const auto& info) { return std::string(info.param.label); });

// Zero input with the limiter on must give exact zeros, not merely finite values.
TEST(Extreme, SilenceWithTheLimiterOnAtLowRatioStaysSilent)
{
    Compressor c;
    apply(c, {.ratio = 1.01f, .limiterAttack = 0.001f});
    for (const float y : run(c, constant(4410, 0.0f)))
        ASSERT_EQ(y, 0.0f);
}

} // namespace
