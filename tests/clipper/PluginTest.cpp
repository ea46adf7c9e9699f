// The clipper effect class driven as an adapter drives it.
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Model.h"
#include "effects/clipper/Plugin.h"
#include "tests/support/BlockInvariance.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/ParameterTable.h"

namespace {

using Clipper::Plugin;
using ClipperTest::Model;
using ClipperTest::Settings;
using kivtest::Stereo;
using Pair = kiv::Pair<double>;
using Runner = kivtest::EffectHarness<Plugin>;

using kivtest::text;

// Posts every setting as a shown value before any frames run, so the next hand-over sees all five
// together.
void apply(Runner& r, const Settings& s)
{
    r.postShown(r.effect().type, s.type);
    r.postShown(r.effect().gain, s.gain);
    r.postShown(r.effect().knee, s.knee);
    r.postShown(r.effect().asymmetry, s.asymmetry);
    r.postShown(r.effect().output, s.output);
}

// Noise with a slow sine under it, well beyond full scale at times.
Stereo material(std::size_t frames, double scale = 1.0)
{
    Stereo s(frames);
    // A fixed seed means every call yields the same material; the top 24 bits of the state are
    // scaled to [-1, 1).
    std::uint32_t state = 2024;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (state >> 8) * (2.0 / 16777216.0) - 1.0;
        // At a scale of 1.5 the left peaks can reach about 1.95, well into the knee.
        s.left[i] = static_cast<float>(scale * (0.8 * std::sin(0.003 * static_cast<double>(i)) + 0.5 * noise));
        s.right[i] = static_cast<float>(scale * (0.3 * noise - 0.6 * std::cos(0.011 * static_cast<double>(i))));
    }
    // Runs of equal samples, to take the fallback for a while.
    for (std::size_t i = frames / 2; i < frames / 2 + 40 && i < frames; ++i)
        s.left[i] = s.left[frames / 2];
    return s;
}

TEST(ClipperPlugin, ParametersInListOrder)
{
    kivtest::EffectHost host;
    Plugin p(host);
    // Rows are in list order; the columns are id, name, unit, kind, a flag, minimum, maximum and
    // default.
    const kivtest::ParamRow expected[] = {
        {4, "Type", "", kiv::List, true, 0.0f, 1.0f, 0.0f},
        {0, "Gain", "dB", kiv::Continuous, true, -12.0f, 24.0f, 0.0f},
        {1, "Knee", "%", kiv::Continuous, true, 0.0f, 100.0f, 50.0f},
        {2, "Asymmetry", "%", kiv::Continuous, true, -100.0f, 100.0f, 0.0f},
        {3, "Output", "dB", kiv::Continuous, true, -12.0f, 12.0f, 0.0f},
    };
    kivtest::expectParameterTable(p.params, expected);
    EXPECT_EQ(text(p.type, 0.0f), "Clip");
    EXPECT_EQ(text(p.type, 1.0f), "Fold");
    // One-decimal rounding: 23.96 shows as 24.0.
    EXPECT_EQ(text(p.gain, 23.96f), "24.0");
    EXPECT_EQ(text(p.asymmetry, -33.33f), "-33.3");
    EXPECT_EQ(text(p.output, 0.0f), "0.0");
}

TEST(ClipperPlugin, DerivedValues)
{
    // Expected widths are c = knee/100 × 0.9 + 0.05, with the other polarity widened by
    // |asymmetry|/100 and capped at 0.95. For example knee 10 with asymmetry -20 gives c = 0.14,
    // so the positive width is 0.34.
    const struct {
        float knee, asymmetry;
        double positive, negative;
    } shapes[] = {
        {50, 0, 0.5, 0.5},       {0, 0, 0.05f, 0.05f},   {100, 0, 0.95f, 0.95f},
        {50, 100, 0.5, 0.95f},   {50, -100, 0.95f, 0.5}, {50, 30, 0.5, 0.8f},
        {10, -20, 0.34, 0.14},   {100, 50, 0.95f, 0.95f},
    };
    for (const auto& s : shapes) {
        Runner r;
        r.postShown(r.effect().knee, s.knee);
        r.postShown(r.effect().asymmetry, s.asymmetry);
        r.handOver();
        // Single precision arithmetic, widened.
        for (int polarity = 0; polarity < 2; ++polarity) {
            const double width = r.effect().clipShaper.kneeWidth[polarity];
            EXPECT_NEAR(width, polarity == 0 ? s.positive : s.negative, 1e-7) << s.knee << " " << s.asymmetry;
            // The width holds a float value, widened.
            EXPECT_EQ(width, static_cast<float>(width));
        }
        EXPECT_EQ(r.effect().bias, Pair::both(static_cast<float>(s.asymmetry * 0.01)));
    }
    const struct {
        float db;
        double gain;
    } gains[] = {{24, 15.849216}, {-12, 0.2511864}, {0, 1.0}, {12, 3.9811072}, {-6, 0.501185}};
    for (const auto& g : gains) {
        Runner r;
        r.postShown(r.effect().gain, g.db);
        // Output is capped at its 12 dB maximum, so the equality check only applies when both
        // received the same dB.
        r.postShown(r.effect().output, std::min(g.db, 12.0f));
        r.handOver();
        EXPECT_NEAR(r.effect().inputGain.left, g.gain, 1e-6) << g.db;
        EXPECT_EQ(r.effect().inputGain.left, static_cast<float>(r.effect().inputGain.left));
        EXPECT_EQ(r.effect().inputGain.right, r.effect().inputGain.left);
        if (g.db <= 12.0f) {
            EXPECT_EQ(r.effect().outputGain, r.effect().inputGain) << g.db;
        }
    }
}

// A freshly built plugin at the same rate must already hold what the first hand-over of the
// defaults computes.
TEST(ClipperPlugin, TheFirstHandOverOfTheDefaultsChangesNothing)
{
    kivtest::EffectHost host;
    Plugin fresh(host);
    fresh.setSampleRate(88200);
    Runner r(88200);
    r.handOver();
    EXPECT_EQ(r.effect().fold, fresh.fold);
    EXPECT_EQ(r.effect().clipShaper.kneeWidth, fresh.clipShaper.kneeWidth);
    EXPECT_EQ(r.effect().inputGain, fresh.inputGain);
    EXPECT_EQ(r.effect().outputGain, fresh.outputGain);
    EXPECT_EQ(r.effect().bias, fresh.bias);
    EXPECT_EQ(r.effect().dcBlocker.coef, fresh.dcBlocker.coef);
    EXPECT_EQ(r.effect().dcBlocker.state, fresh.dcBlocker.state);
    EXPECT_EQ(r.effect().clipShaper.lastInput, fresh.clipShaper.lastInput);
    EXPECT_EQ(r.effect().clipShaper.lastIntegral, fresh.clipShaper.lastIntegral);
}

// Rows follow the Settings order: type, gain, knee, asymmetry, output. They cover the extreme
// knees, both bias signs and both shapers.
const Settings settings[] = {
    {0, 0, 50, 0, 0},     {0, 24, 80, 50, 0},  {0, 12, 0, -100, 12}, {0, -12, 100, 100, -12},
    {0, 6, 30, -45, 3},   {1, 0, 50, 0, 0},    {1, 24, 80, 50, 0},   {1, 18, 10, -70, -6},
    {1, -12, 100, 100, 12},
};

TEST(ClipperPlugin, ReproducesTheScalarFormulasToTheBit)
{
    const Stereo in = material(6000, 1.5);
    for (const Settings& s : settings)
        for (std::int32_t rate : {44100, 96000}) {
            Runner r(rate);
            apply(r, s);
            // The model runs left then right for each frame; the lanes do not share state.
            const Stereo out = r.run(in, 256);
            Model model(rate, s);
            for (std::size_t i = 0; i < in.frames(); ++i) {
                ASSERT_EQ(out.left[i], model.process(0, in.left[i])) << s.type << " " << s.gain << " frame " << i;
                ASSERT_EQ(out.right[i], model.process(1, in.right[i])) << s.type << " " << s.gain << " frame " << i;
            }
        }
}

TEST(ClipperPlugin, BlockSizeFloatBusesAndInPlace)
{
    const Stereo in = material(3000);
    for (const Settings& s : settings) {
        Runner whole;
        apply(whole, s);
        const Stereo reference = whole.run(in, 0);
        SCOPED_TRACE(testing::Message() << s.type << " " << s.gain);
        // Every rerun is configured through the same apply and must reproduce this reference.
        kivtest::expectOutputIndependentOfBlocking<Plugin>([&](Runner& h) { apply(h, s); }, in, reference);
    }
}

// Silence in gives exactly 0.0 out after a reset, a Knee or an Asymmetry
// change, for either shaper and any bias.
TEST(ClipperPlugin, SilenceGivesExactSilenceInTheRestState)
{
    for (float type : {0.0f, 1.0f})
        for (float asymmetry : {0.0f, 100.0f, -100.0f, 37.5f, -0.1f}) {
            Runner r;
            r.postShown(r.effect().type, type);
            r.postShown(r.effect().gain, 24.0f);
            // Driving the plugin first moves the histories and the DC state away from rest before
            // the change.
            r.run(material(500), 0);
            // An Asymmetry change sets the rest state for the new bias.
            r.postShown(r.effect().asymmetry, asymmetry);
            Stereo out = r.run(Stereo(300), 64);
            for (std::size_t i = 0; i < out.frames(); ++i) {
                ASSERT_EQ(out.left[i], 0.0) << type << " " << asymmetry << " frame " << i;
                ASSERT_EQ(out.right[i], 0.0) << type << " " << asymmetry << " frame " << i;
            }
            r.run(material(500), 0);
            r.effect().reset();
            // This pass runs on float buses.
            out = r.run<float>(Stereo(300), 64);
            for (std::size_t i = 0; i < out.frames(); ++i)
                ASSERT_EQ(out.left[i], 0.0) << type << " " << asymmetry << " after reset, frame " << i;
        }
}

TEST(ClipperPlugin, TypeChangeRestartsTheHistoriesAndKeepsTheDcState)
{
    Runner r;
    r.postShown(r.effect().asymmetry, 60.0f);
    r.run(material(200), 0);
    // DC state after running Clip with a bias of 0.6.
    const Pair dc = r.effect().dcBlocker.state;
    r.postShown(r.effect().type, 1.0f);
    r.handOver();
    EXPECT_EQ(r.effect().fold, 1);
    // A type change zeros both shapers' input histories and sets lastCos to cos 0, but leaves the
    // DC state as it was.
    EXPECT_EQ(r.effect().foldShaper.lastInput, Pair{});
    EXPECT_EQ(r.effect().foldShaper.lastCos, Pair::both(1.0));
    EXPECT_EQ(r.effect().clipShaper.lastInput, Pair{});
    EXPECT_EQ(r.effect().clipShaper.lastIntegral, Pair{});
    EXPECT_EQ(r.effect().dcBlocker.state, dc);

    // The DC state drifts from the clip's rest value to the fold's, with a
    // time constant of rate / 20 frames.
    const double from = r.effect().clipShaper.value(0.6), to = Clipper::FoldShaper::value(0.6);
    r.effect().dcBlocker.state = Pair::both(from);
    // At coef 1/2400, 2400 frames are one time constant, so the expected fraction is 1 - e⁻¹ ≈
    // 0.632.
    r.run(Stereo(2400), 0); // 1/20 s
    const double moved = (r.effect().dcBlocker.state.left - from) / (to - from);
    EXPECT_NEAR(moved, 1.0 - std::exp(-1.0), 0.01);

    // A value that rounds to the current shaper changes nothing.
    r.run(material(50), 0);
    const Pair last = r.effect().foldShaper.lastInput;
    // 0.6 rounds to 1, which is the current shaper.
    r.postShown(r.effect().type, 0.6f);
    r.handOver();
    EXPECT_EQ(r.effect().fold, 1);
    EXPECT_EQ(r.effect().foldShaper.lastInput, last);
}

TEST(ClipperPlugin, KneeModulationKeepsTheWidthsButSetsTheRestState)
{
    Runner r;
    r.postShown(r.effect().asymmetry, -30.0f);
    r.run(material(100), 0);
    const auto widths = r.effect().clipShaper.kneeWidth;
    // The modulated knee leaves the widths as they were, yet the hand-over still resets the
    // histories to the rest state for the bias of -0.3.
    r.effect().knee.modulate(40.0f);
    r.effect().postParameterChange(Plugin::Knee);
    r.handOver();
    EXPECT_EQ(r.effect().clipShaper.kneeWidth, widths);
    EXPECT_EQ(r.effect().clipShaper.lastInput, Pair::both(-0.3f));
    EXPECT_EQ(r.effect().dcBlocker.state, Pair::both(r.effect().clipShaper.value(-0.3f)));
    // Asymmetry does take its modulation.
    r.effect().asymmetry.modulate(-200.0f);
    r.effect().postParameterChange(Plugin::Asymmetry);
    r.handOver();
    // A modulation of -200 gives a bias of -1, the value at -100 %.
    EXPECT_EQ(r.effect().bias, Pair::both(-1.0));
}

TEST(ClipperPlugin, SampleRateSetsOnlyTheDcCoefficient)
{
    Runner r(44100);
    r.postShown(r.effect().asymmetry, 20.0f);
    r.run(material(100), 0);
    const Pair dc = r.effect().dcBlocker.state, last = r.effect().clipShaper.lastInput;
    // Only the coefficient follows the rate; the histories and the DC state stay.
    r.effect().setSampleRate(48000);
    EXPECT_EQ(r.effect().dcBlocker.coef, Pair::both(20.0 / 48000));
    EXPECT_EQ(r.effect().dcBlocker.state, dc);
    EXPECT_EQ(r.effect().clipShaper.lastInput, last);
}

// Below 20 Hz the coefficient 20 / rate would exceed 2 and the DC blocker
// would diverge; there it stays at 1 and the output is silent up to rounding.
TEST(ClipperPlugin, VeryLowRatesStayFinite)
{
    // At 20 Hz and below, 20/rate is at least 1; with a coefficient of 1 the DC estimate equals y,
    // so the output y - dc is 0 up to rounding.
    for (std::int32_t rate : {1, 5, 9, 10, 19, 20}) {
        Runner r(rate);
        r.postShown(r.effect().asymmetry, 50.0f);
        const Stereo out = r.run(material(4000), 512);
        for (std::size_t i = 0; i < out.frames(); ++i)
            ASSERT_LT(std::fabs(out.left[i]), 1e-15) << rate << " frame " << i;
        EXPECT_EQ(r.effect().tailFrames(), 2u);
    }
    // At 21 Hz the coefficient 20/21 is below 1 and the output stays bounded.
    Runner r(21);
    const Stereo out = r.run(material(4000), 512);
    for (double y : out.left)
        ASSERT_LT(std::fabs(y), 4.0);
}

TEST(ClipperPlugin, RecoversFromNonFiniteInputWithinABlock)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (float type : {0.0f, 1.0f})
        for (double bad : {nan, inf, -inf, 1e300})
            for (std::size_t at : {0, 100, 255}) {
                Runner r;
                r.postShown(r.effect().type, type);
                r.postShown(r.effect().asymmetry, 25.0f);
                r.postShown(r.effect().gain, 12.0f);
                Stereo in = material(256);
                // 1e300 is finite but grows far beyond range once gained and put through the
                // shaper.
                in.left[at] = bad;
                r.run(in, 0);
                // The next block is as from the rest state: as after a reset.
                const Stereo next = material(512);
                const Stereo out = r.run(next, 0);
                Runner clean;
                clean.postShown(clean.effect().type, type);
                clean.postShown(clean.effect().asymmetry, 25.0f);
                clean.postShown(clean.effect().gain, 12.0f);
                // One frame hands the settings over, then reset puts the plugin in the rest state.
                clean.run(Stereo(1), 0);
                clean.effect().reset();
                const Stereo expected = clean.run(next, 0);
                ASSERT_EQ(out.left, expected.left) << type << " " << bad << " at " << at;
                ASSERT_EQ(out.right, expected.right) << type << " " << bad << " at " << at;
            }
}

TEST(ClipperPlugin, TailCoversTheDcBlockerDecay)
{
    for (std::int32_t rate : {44100, 48000, 96000}) {
        Runner r(rate);
        r.postShown(r.effect().asymmetry, 100.0f);
        r.postShown(r.effect().gain, 24.0f);
        r.postShown(r.effect().output, 12.0f);
        r.postShown(r.effect().type, 1.0f);
        // A constant input at full bias and 24 dB makes a constant shaper output, which the DC
        // state converges to.
        r.run(Stereo(rate / 2, 1.0), 0); // a constant shaper output the DC blocker takes out
        const std::uint32_t tail = r.effect().tailFrames();
        // With coefficient 20/rate the decay is e^(-20t); after 0.518 s it reaches e^(-10.36) ≈
        // 3.2e-5, the bound checked below.
        EXPECT_NEAR(tail, 0.518 * rate, 0.01 * rate);
        // Silence moves the shaper output at once; the DC blocker's answer decays.
        const Stereo after = r.run(Stereo(tail), 0);
        const double step = std::fabs(after.left[2]);
        EXPECT_GT(step, 1.0);
        EXPECT_LT(std::fabs(after.left.back()), step * 3.2e-5) << rate;
        // At three quarters of the tail the decay is still about e^(-7.8) ≈ 4e-4, far above this
        // bound.
        EXPECT_GT(std::fabs(after.left[tail * 3 / 4]), step * 3.2e-6) << rate;
    }
}

} // namespace
