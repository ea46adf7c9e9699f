// The delay effect class driven directly, as an adapter drives it.
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "Signals.h"
#include "effects/delay/Plugin.h"
#include "kiv/EffectTraits.h"
#include "tests/support/EffectHarness.h"

namespace {

using namespace delaytest;
using Delay::Pair;
using Delay::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Lets the glide from creation reach its target (and jump onto it).
void settle(Harness& h) { h.run(silence(44100)); }

// Mix 100 % at width 100 %: the output is the wet signal exactly.
void wetOnly(Harness& h) { h.postShown(h.effect().mix, 100.0f); }

TEST(DelayPlugin, EchoIsTheLineInputOneSampleLaterThanTheDelay)
{
    Harness h(44100);
    wetOnly(h);
    settle(h);
    EXPECT_EQ(h.effect().targetDelay, (Pair{4410.0, 4410.0}));
    EXPECT_EQ(h.effect().smoothedDelay2, h.effect().targetDelay);
    const Stereo out = h.run(impulse(10000, 1.0, -0.5));
    EXPECT_EQ(hits(out.left), std::vector<std::size_t>{4411});
    EXPECT_EQ(hits(out.right), std::vector<std::size_t>{4411});
    EXPECT_EQ(out.left[4411], 1.0);
    EXPECT_EQ(out.right[4411], -0.5);
}

TEST(DelayPlugin, ResetStartsAtTheLastTargetWithoutAGlide)
{
    Harness h(44100);
    wetOnly(h);
    settle(h);
    h.postShown(h.effect().delayFactorL, 2.0f);
    h.run(silence(64)); // the new target, and the glide towards it begins
    EXPECT_EQ(h.effect().targetDelay.left, 8820.0);
    EXPECT_LT(h.effect().smoothedDelay2.left, 4500.0);
    h.effect().reset();
    const Stereo out = h.run(impulse(10000));
    EXPECT_EQ(hits(out.left), std::vector<std::size_t>{8821});
    EXPECT_EQ(hits(out.right), std::vector<std::size_t>{4411});
}

TEST(DelayPlugin, GlidesInTwoStagesToANewDelay)
{
    Harness h(44100);
    settle(h);
    h.postShown(h.effect().delayFactorL, 2.0f);
    const double k = 1.0 / (0.02 * 44100.0 + 0.52);
    EXPECT_EQ(h.effect().smoothingCoefficient.left, k);
    EXPECT_EQ(k, 0.0011331187961745909);
    h.run(silence(1));
    // One frame of both stages from 4410 towards 8820.
    const double s1 = 4410.0 + (8820.0 - 4410.0) * k;
    EXPECT_EQ(h.effect().smoothedDelay1.left, s1);
    EXPECT_EQ(h.effect().smoothedDelay2.left, 4410.0 + (s1 - 4410.0) * k);
    EXPECT_EQ(h.effect().smoothedDelay2.right, 4410.0);
    // Within half a sample the next block jumps onto the target.
    h.run(silence(30000));
    EXPECT_EQ(h.effect().smoothedDelay2.left, 8820.0);
}

TEST(DelayPlugin, DelayTimesFollowTheTempo)
{
    const struct {
        const char* what;
        bool valid;
        float tempo;
        float factorL;
        double left, right; // factor R 0.5
    } cases[] = {
        {"120 BPM", true, 120.0f, 1.0f, 11025, 5513},
        {"100 BPM", true, 100.0f, 1.0f, 13230, 6615},
        {"no tempo", false, 120.0f, 1.0f, 4410, 2205},
        {"limited to 4 s", true, 48.0f, 8.0f, 176400, 13781},
        {"zero tempo", true, 0.0f, 1.0f, 4410, 2205},
        {"negative tempo", true, -120.0f, 1.0f, 4410, 2205},
        {"NaN tempo", true, std::numeric_limits<float>::quiet_NaN(), 1.0f, 4410, 2205},
        {"infinite tempo", true, std::numeric_limits<float>::infinity(), 1.0f, 4410, 2205},
        {"tempo too high for a frame", true, 3e38f, 1.0f, 4410, 2205},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(44100);
        h.postShown(h.effect().delayBase, 1.0f);
        h.postShown(h.effect().delayFactorL, c.factorL);
        h.postShown(h.effect().delayFactorR, 0.5f);
        h.postShown(h.effect().feedback, 50.0f);
        h.host.transport.tempoValid = c.valid;
        h.host.transport.tempo = c.tempo;
        const int reads = h.host.transportReads;
        h.run(silence(16));
        EXPECT_EQ(h.host.transportReads, reads + 1);
        EXPECT_EQ(h.effect().targetDelay, (Pair{c.left, c.right}));
        EXPECT_TRUE(kiv::isFinite(h.effect().feedbackGain));
        EXPECT_GT(h.effect().feedbackGain.left, 0.0);
        EXPECT_LT(h.effect().feedbackGain.left, 1.0);
    }
    // The free base never asks for the transport.
    Harness free(44100);
    const int reads = free.host.transportReads;
    free.run(silence(16));
    EXPECT_EQ(free.host.transportReads, reads);
}

TEST(DelayPlugin, ParameterChangesBeforeTheFirstRateUseTheDefaultRate)
{
    kivtest::EffectHost host;
    Plugin p(host);
    EXPECT_EQ(p.sampleRate, 44100.0);
    p.lowCut.store(std::log2(200.0f));
    p.highCut.store(std::log2(2000.0f));
    p.parameterChanged(Plugin::LowCut);
    p.parameterChanged(Plugin::HighCut);
    p.updateDerived();
    kiv::OnePoleHighpass low;
    kiv::OnePoleLowpass high;
    low.setRatio(static_cast<double>(std::exp2(std::log2(200.0f))) / 44100.0);
    high.setRatio(static_cast<double>(std::exp2(std::log2(2000.0f))) / 44100.0);
    EXPECT_EQ(p.lowCutFilter.b0, low.b0);
    EXPECT_EQ(p.lowCutFilter.a1, low.a1);
    EXPECT_EQ(p.highCutFilter.b0, high.b0);
    EXPECT_EQ(p.highCutFilter.a1, high.a1);
    EXPECT_TRUE(p.lowCutOn && p.highCutOn);
    // Both cuts engaged at 200 and 2000 Hz: the gains carry (200 + 2000) / 2000.
    p.feedback.store(p.feedback.fromExternal(50.0f));
    p.parameterChanged(Plugin::Feedback);
    p.updateDerived();
    p.delayLink.store(1.0f);
    double l[4] = {}, r[4] = {};
    double* channels[] = {l, r};
    const kiv::AudioBus<double> in{false, channels, 2};
    kiv::AudioBus<double> out{false, channels, 2};
    p.process(&in, &out, 4); // before any rate: reads inside the line
    EXPECT_NEAR(p.feedbackGain.left, 0.55, 1e-7);
    EXPECT_EQ(l[3], 0.0);
}

TEST(DelayPlugin, DerivedValuesFollowModulation)
{
    kivtest::EffectHost host;
    Plugin p(host);
    p.setSampleRate(48000);
    struct Case {
        const char* what;
        kiv::Parameter& param;
        float modulation;
        std::function<double()> read;
        double expected;
    };
    const Case cases[] = {
        {"feedback", p.feedback, 25.0f, [&] { return p.feedbackAmount; }, 0.5},
        {"feedback clamped", p.feedback, 500.0f, [&] { return p.feedbackAmount; }, 1.0},
        {"mod depth", p.modDepth, 50.0f, [&] { return p.depthFactor.left; }, std::pow(1000.0, -0.5)},
        {"mod depth top", p.modDepth, 100.0f, [&] { return p.depthFactor.right; }, 1.0},
        {"mod depth at 0.05 %", p.modDepth, 0.05f, [&] { return p.depthFactor.left; }, 0.0},
        {"mix to dry", p.mix, -50.0f, [&] { return p.dryGain.left; }, 1.0},
        {"mix to wet", p.mix, 50.0f, [&] { return p.directGain.left; }, 1.0},
        {"width", p.width, -100.0f, [&] { return p.crossGain.left; }, 0.7 * 0.75},
        {"output", p.output, 6.0f, [&] { return p.dryGain.left; }, 0.75 * kiv::dbToGain(6.0f)},
        {"mod rate", p.modRate, 1.0f, [&] { return p.lfoIncrement.left; }, 2.0 / 48000.0},
    };
    for (const Case& c : cases) {
        c.param.modulate(c.modulation);
        p.parameterChanged(c.param.id);
        p.updateDerived();
        EXPECT_NEAR(c.read(), c.expected, 1e-12) << c.what;
        c.param.modulate(0.0f);
        p.parameterChanged(c.param.id);
        p.updateDerived();
    }
    // A cut filter is engaged by its stored value; modulation moves its frequency.
    p.lowCut.modulate(5.0f);
    p.parameterChanged(Plugin::LowCut);
    p.updateDerived();
    EXPECT_FALSE(p.lowCutOn);
    p.lowCut.store(std::log2(100.0f));
    p.parameterChanged(Plugin::LowCut);
    p.updateDerived();
    kiv::OnePoleHighpass expected;
    expected.setRatio(static_cast<double>(std::exp2(p.lowCut.max)) / 48000.0); // 100 Hz up 5 octaves, clamped
    EXPECT_TRUE(p.lowCutOn);
    EXPECT_EQ(p.lowCutFilter.b0, expected.b0);
}

// Implied delay of each output frame for a ramp input: the ramp read d + 1
// frames late (exact for the linear interpolation up to rounding).
TEST(DelayPlugin, LfoShapesTheDelay)
{
    const struct {
        const char* what;
        float wave;
        bool stereo;
        float depth;
    } cases[] = {
        {"triangle", 0, false, 100}, {"triangle stereo", 0, true, 100}, {"sine", 1, false, 100},
        {"sine stereo", 1, true, 100}, {"triangle half depth", 0, false, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Harness h(44100);
        wetOnly(h);
        h.postShown(h.effect().modWave, c.wave);
        h.postShown(h.effect().modStereo, c.stereo ? 1.0f : 0.0f);
        h.postShown(h.effect().modDepth, c.depth);
        h.postShown(h.effect().modRate, 5.0f);
        h.run(silence(0)); // the targets, without moving the LFO
        h.effect().reset();
        const std::size_t n = 20000;
        Stereo ramp = silence(n);
        for (std::size_t i = 0; i < n; ++i)
            ramp.left[i] = ramp.right[i] = static_cast<double>(i);
        const Stereo out = h.run(ramp);
        const double depth = h.effect().depthFactor.left;
        // 5 Hz as the float the parameter holds.
        const double increment = h.effect().lfoIncrement.left;
        EXPECT_NEAR(increment, 5.0 / 44100.0, 1e-10);
        const double phi = increment * 6.2831854820251465;
        // The sine's radius is renormalised once a block by a fast inverse
        // square root (within 0.2 %): its swing is that much off 0.5.
        const double tolerance = c.wave == 1 ? 0.002 * depth * 4410.0 : 1e-6;
        for (std::size_t i = 4500; i < n; ++i) {
            double lfo;
            if (c.wave == 1) {
                lfo = 0.5 + 0.5 * std::sin(static_cast<double>(i) * phi);
            } else {
                const double cycles = static_cast<double>(i) * increment;
                const double p = 2.0 * (cycles - std::floor(cycles));
                lfo = p >= 1.0 ? 2.0 - p : p;
            }
            const double right = c.stereo ? 1.0 - lfo : lfo;
            ASSERT_NEAR(static_cast<double>(i) - 1.0 - out.left[i], 4410.0 - depth * 4410.0 * lfo, tolerance) << i;
            ASSERT_NEAR(static_cast<double>(i) - 1.0 - out.right[i], 4410.0 - depth * 4410.0 * right, tolerance) << i;
        }
    }
}

TEST(DelayPlugin, CleanSilenceStaysExactlySilentTapeAddsHiss)
{
    for (float tape : {0.0f, 1.0f}) {
        SCOPED_TRACE(tape);
        Harness h(44100);
        h.postShown(h.effect().character, tape);
        h.postShown(h.effect().feedback, 0.0f);
        h.postShown(h.effect().modDepth, 100.0f);
        h.postShown(h.effect().modWave, 1.0f);
        h.postShown(h.effect().modStereo, 1.0f);
        h.postShown(h.effect().pingPong, 3.0f);
        h.postShown(h.effect().width, 150.0f);
        wetOnly(h);
        const Stereo out = h.run(silence(88200));
        if (tape == 0.0f) {
            EXPECT_EQ(peak(out.left), 0.0);
            EXPECT_EQ(peak(out.right), 0.0);
            continue;
        }
        // Uniform noise of ±0.0004 has an RMS of 0.0004 / sqrt(3); reading
        // between two frames lowers it by at most sqrt(2); width 150 % mixes
        // the two independent lanes at 0.85 and -0.35.
        const double full = 0.0004 / std::sqrt(3.0) * std::sqrt(0.85 * 0.85 + 0.35 * 0.35);
        for (const auto* channel : {&out.left, &out.right}) {
            const double level = rms(*channel, 44100);
            EXPECT_LE(level, full * 1.05);
            EXPECT_GE(level, full / std::sqrt(2.0) * 0.95);
        }
        EXPECT_NE(out.left[50000], out.right[50000]);
    }
}

TEST(DelayPlugin, HeldFeedbackNeverRunsAway)
{
    // Clean at 100 %: the loop sustains at most; with both cuts engaged the
    // compensation alone would make it grow at the first of these settings.
    const struct {
        float lowCut, highCut, pingPong, factorR;
    } cases[] = {
        {2000, 19000, 0, 1}, {2000, 19900, 3, 1}, {2000, 19000, 1, 1.3f}, {1000, 12000, 3, 0.7f},
        {20, 20000, 0, 2},   {200, 2000, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lowCut << " " << c.highCut << " " << c.pingPong << " " << c.factorR);
        Harness h(44100);
        wetOnly(h);
        h.postShown(h.effect().feedback, 100.0f);
        h.postShown(h.effect().lowCut, c.lowCut);
        h.postShown(h.effect().highCut, c.highCut);
        h.postShown(h.effect().pingPong, c.pingPong);
        h.postShown(h.effect().delayFactorL, 0.1f);
        h.postShown(h.effect().delayFactorR, c.factorR * 0.1f);
        settle(h);
        Stereo in = silence(44100 * 20);
        for (std::size_t i = 0; i < 4410; ++i) // a burst of noise
            in.left[i] = in.right[i] = std::sin(i * 0.37) * std::sin(i * 1.91);
        const Stereo out = h.run(in);
        // Energy over a second, early and late: a loop whose gain stays at or
        // below unity at every frequency never adds energy.
        auto energy = [&](std::size_t second) {
            double e = 0.0;
            for (std::size_t i = second * 44100; i < (second + 1) * 44100; ++i)
                e += out.left[i] * out.left[i] + out.right[i] * out.right[i];
            return e;
        };
        EXPECT_LE(energy(19), energy(1) * 1.01);
    }
}

TEST(DelayPlugin, HotInputNeverRunsAwayInTape)
{
    // Peaks of 3 to 8 drive the saturation past the zeros of its cubic.
    for (double level : {3.0, 4.0, 8.0})
        for (float feedback : {50.0f, 100.0f}) {
            SCOPED_TRACE(testing::Message() << level << " " << feedback);
            Harness h(44100);
            wetOnly(h);
            h.postShown(h.effect().character, 1.0f);
            h.postShown(h.effect().feedback, feedback);
            Stereo in = silence(44100 * 3);
            for (std::size_t i = 0; i < in.size(); ++i)
                in.left[i] = in.right[i] = level * std::sin(i * 0.05);
            const Stereo out = h.run(in);
            EXPECT_LE(peak(out.left), 1.32);
            EXPECT_LE(peak(out.right), 1.32);
        }
}

TEST(DelayPlugin, RecoversFromNonFiniteInputWithinABlock)
{
    for (double bad : {nan, inf, -inf})
        for (bool floats : {false, true}) {
            SCOPED_TRACE(testing::Message() << bad << (floats ? " float" : " double"));
            Harness h(44100);
            h.postShown(h.effect().feedback, 100.0f);
            h.postShown(h.effect().character, 1.0f);
            h.postShown(h.effect().lowCut, 100.0f);
            h.postShown(h.effect().highCut, 5000.0f);
            h.postShown(h.effect().modDepth, 30.0f);
            Stereo in = impulse(512, 0.5, 0.5);
            h.run(in);
            in.left[100] = bad;
            floats ? h.run<float>(in) : h.run<double>(in);
            const Stereo after = floats ? h.run<float>(impulse(44100, 0.3, 0.3)) : h.run(impulse(44100, 0.3, 0.3));
            for (std::size_t i = 0; i < after.size(); ++i) {
                ASSERT_TRUE(std::isfinite(after.left[i]) && std::isfinite(after.right[i])) << i;
            }
            EXPECT_GT(peak(after.left), 0.1); // and still sounding
        }
}

TEST(DelayPlugin, BlockSizeAndSampleTypeDoNotChangeTheOutput)
{
    auto render = [](std::size_t block, bool floats) {
        Harness h(44100);
        h.postShown(h.effect().feedback, 70.0f);
        h.postShown(h.effect().character, 1.0f);
        h.postShown(h.effect().modDepth, 40.0f); // triangle: the sine renormalises per block
        h.postShown(h.effect().lowCut, 150.0f);
        h.postShown(h.effect().highCut, 6000.0f);
        h.postShown(h.effect().delayFactorR, 0.7f);
        h.postShown(h.effect().pingPong, 3.0f);
        settle(h);
        Stereo in = silence(30000);
        for (std::size_t i = 0; i < in.size(); ++i) {
            in.left[i] = static_cast<float>(std::sin(i * 0.01));
            in.right[i] = static_cast<float>(std::sin(i * 0.023));
        }
        return floats ? h.run<float>(in, block) : h.run<double>(in, block);
    };
    const Stereo reference = render(512, false);
    for (std::size_t block : {1, 37, 4096, 30000}) {
        const Stereo out = render(block, false);
        EXPECT_EQ(out.left, reference.left) << block;
        EXPECT_EQ(out.right, reference.right) << block;
    }
    const Stereo narrow = render(512, true);
    for (std::size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(narrow.left[i], static_cast<double>(static_cast<float>(reference.left[i]))) << i;
        ASSERT_EQ(narrow.right[i], static_cast<double>(static_cast<float>(reference.right[i]))) << i;
    }
}

// The tail lasts as many passes through the line as the echoes stay above
// -90 dBFS, each pass the longest delay (plus the wow in Tape); it is
// infinite only where the loop sustains itself.
TEST(DelayPlugin, TailCoversTheEchoesUntilTheyFade)
{
    constexpr std::uint32_t pass = 4412; // 100 ms at 44.1 kHz, plus the interpolation's two frames
    const struct {
        const char* what;
        float feedback, factorR, pingPong, character; // shown values
        std::uint32_t least, most;
    } cases[] = {
        {"defaults", 0, 1, 0, 0, pass, pass},
        {"longer right", 0, 2, 0, 0, 8822, 8822},
        {"left in crosses once, into the longer right", 0, 2, 1, 0, pass + 8822, pass + 8822},
        {"right in crosses once", 0, 1, 2, 0, 2 * pass, 2 * pass},
        {"tape wow", 0, 1, 0, 1, pass + 89, pass + 89},
        {"feedback 0.1 %: one repeat above the floor", 0.1f, 1, 0, 0, 2 * pass, 2 * pass},
        // The echoes fall 6 dB a pass from about +3.5 dBFS.
        {"feedback 50 %", 50, 1, 0, 0, 15 * pass, 17 * pass},
        {"feedback 50 %, echoes crossing", 50, 1, 3, 0, 15 * pass, 17 * pass},
        // 0.9 × 1.05 a pass: about 0.5 dB.
        {"tape at 90 %", 90, 1, 0, 1, 150 * (pass + 89), 200 * (pass + 89)},
        {"tape at 96.4 % sustains itself", 96.4f, 1, 0, 1, kiv::infiniteTail, kiv::infiniteTail},
        {"clean at 100 % sustains itself", 100, 1, 0, 0, kiv::infiniteTail, kiv::infiniteTail},
    };
    for (const auto& c : cases) {
        Harness h(44100);
        h.postShown(h.effect().feedback, c.feedback);
        h.postShown(h.effect().delayFactorR, c.factorR);
        h.postShown(h.effect().pingPong, c.pingPong);
        h.postShown(h.effect().character, c.character);
        settle(h);
        EXPECT_GE(h.effect().tailFrames(), c.least) << c.what;
        EXPECT_LE(h.effect().tailFrames(), c.most) << c.what;
    }
    // Mix 0: the echoes never reach the output.
    Harness silent(44100);
    silent.postShown(silent.effect().feedback, 50.0f);
    silent.postShown(silent.effect().mix, 0.0f);
    settle(silent);
    EXPECT_EQ(silent.effect().tailFrames(), 0u);

    // A tempo-based time shows once a block has read the tempo.
    Harness h(44100);
    h.postShown(h.effect().delayBase, 1.0f);
    h.host.transport.tempoValid = true;
    h.host.transport.tempo = 120.0f;
    settle(h);
    EXPECT_EQ(h.effect().tailFrames(), 11027u);
}

} // namespace
