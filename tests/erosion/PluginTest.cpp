// Erosion::Plugin driven directly: its parameter table, what it derives from
// the parameters and the rate, its output against the plain model of its
// arithmetic, and its lifecycle and bad-input behaviour.
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Reference.h"
#include "Signals.h"
#include "effects/erosion/Plugin.h"
#include "kiv/dsp/FastMath.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/ParameterTable.h"

namespace {

using namespace ErosionTest;
using Erosion::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;

using kivtest::text;

TEST(ErosionPlugin, ParameterTable)
{
    kivtest::EffectHost host;
    Plugin p(host);
    // Five parameters, with ids matching their positions in params.
    ASSERT_EQ(p.params.size(), 5u);
    const struct {
        const char* name;
        const char* unit;
        std::int32_t kind;
        bool automatable;
        float min, max, initial;
    } expected[] = {
        {"Mode", "", kiv::List, true, 0.0f, 1.0f, 0.0f},
        {"Source", "", kiv::List, true, 0.0f, 2.0f, 0.0f},
        {"Frequency", "Hz", kiv::Continuous, true, std::bit_cast<float>(0x40aa4d3cu), std::bit_cast<float>(0x415f73dau),
         std::bit_cast<float>(0x411a4d3cu)},
        {"Q", "%", kiv::Continuous, true, 0.0f, 100.0f, 0.0f},
        {"Depth", "%", kiv::Continuous, true, 0.0f, 100.0f, 50.0f},
    };
    for (std::uint32_t i = 0; i < 5; ++i) {
        const kiv::Parameter& q = *p.params[i];
        EXPECT_EQ(q.id, i);
        EXPECT_STREQ(q.name, expected[i].name);
        EXPECT_STREQ(q.unit, expected[i].unit);
        EXPECT_EQ(q.kind, expected[i].kind) << q.name;
        EXPECT_EQ(q.automatable, expected[i].automatable) << q.name;
        EXPECT_EQ(q.min, expected[i].min) << q.name;
        EXPECT_EQ(q.max, expected[i].max) << q.name;
        EXPECT_EQ(q.get(), expected[i].initial) << q.name;
    }
    const struct {
        const kiv::Parameter* p;
        float stored;
        const char* text;
    } texts[] = {
        {&p.mode, 0, "Normal"},          {&p.mode, 1, "Ring Mod"},   {&p.source, 0, "Noise"},
        {&p.source, 1, "Wide Noise"},    {&p.source, 2, "Sine"},     {&p.frequency, p.frequency.get(), "800.0"},
        {&p.frequency, p.frequency.min, "40.0"}, {&p.frequency, p.frequency.max, "16000.0"},
        {&p.q, 37.25f, "37.3"},          {&p.depth, 50.0f, "50.0"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(text(*t.p, t.p->toExternal(t.stored)), t.text) << t.p->name << " " << t.stored;
}

TEST(ErosionPlugin, LineHoldsATenthOfASecondInAPowerOfTwo)
{
    const struct {
        std::int32_t rate;
        std::uint32_t frames;
        std::uint32_t sampleRate;
    } cases[] = {
        {44100, 8192, 44100},   {48000, 8192, 48000},  {96000, 16384, 96000}, {768000, 131072, 768000},
        {100, 16, 100},         {20, 2, 20},           {10, 1, 10},           {9, 1, 9},
        {1, 1, 1},              {0, 1, 1},             {-48000, 1, 1},        {10000000, 131072, 768000},
    };
    for (const auto& c : cases) {
        kivtest::EffectHost host;
        Plugin p(host);
        p.setSampleRate(c.rate);
        // Two doubles per frame, for the left and right lanes interleaved.
        EXPECT_EQ(p.delayLine.size(), 2u * c.frames) << c.rate;
        // The frame count is a power of two, so masking with frames - 1 wraps the write and read
        // indices.
        EXPECT_EQ(p.line.indexMask, c.frames - 1) << c.rate;
        EXPECT_EQ(p.line.frames, p.delayLine.data()) << c.rate;
        // A new rate starts writing at frame 0.
        EXPECT_EQ(p.line.writeIndex, 0u) << c.rate;
        EXPECT_EQ(p.sampleRate, c.sampleRate) << c.rate;
    }
}

TEST(ErosionPlugin, DerivedValues)
{
    Harness h(48000);
    // An empty block is enough for posted parameter changes to reach the derived values.
    auto settle = [&] { h.run(constant(0, 0, 0), 0); };
    settle();
    const struct {
        float mode, depth, amount;
    } depths[] = {{0, 100, 288.0f}, {0, 50, 72.0f}, {0, 0, 0.0f}, {1, 50, 0.5f}, {1, 100, 1.0f}, {0, 25, 18.0f}};
    for (const auto& d : depths) {
        h.post(h.effect().mode, d.mode);
        h.post(h.effect().depth, d.depth);
        settle();
        EXPECT_EQ(h.effect().depthAmount, d.amount) << d.mode << " " << d.depth;
    }
    // A new rate recomputes the depth.
    h.effect().setSampleRate(96000);
    // Depth is still 25 % from the last case: 96000 × 0.006 × 0.0625 = 36.
    EXPECT_EQ(h.effect().depthAmount, 36.0f);

    const struct {
        float hz;
        std::int32_t rate;
    } frequencies[] = {{40, 48000}, {800, 44100}, {2000, 48000}, {16000, 96000}, {16000, 1}};
    for (const auto& f : frequencies) {
        h.effect().setSampleRate(f.rate);
        h.post(h.effect().frequency, std::log2(f.hz));
        settle();
        // The plug-in sees exp2 of the float log2, which may differ from f.hz in the last bit.
        const float hz = std::exp2(std::log2(f.hz));
        // About 80 / sqrt(hz); the relative tolerance allows for the one-step reciprocal square
        // root.
        EXPECT_NEAR(h.effect().noiseGain, 80.0 / std::sqrt(static_cast<double>(hz)), 1e-6 * h.effect().noiseGain) << f.hz;
        const double w = static_cast<double>(hz / static_cast<float>(f.rate));
        // The filter coefficient is π × hz / rate, rounded to float.
        EXPECT_EQ(h.effect().svfG, static_cast<float>(w * 3.141592653589793)) << f.hz;
        const double theta = 6.2831854820251465 * w;
        // The phasor's rotation matrix for one frame at the float-rounded 2π × hz / rate.
        EXPECT_EQ(h.effect().phasor.row1[0], std::cos(theta)) << f.hz;
        EXPECT_EQ(h.effect().phasor.row1[1], -std::sin(theta)) << f.hz;
        EXPECT_EQ(h.effect().phasor.row2[0], std::sin(theta)) << f.hz;
        EXPECT_EQ(h.effect().phasor.row2[1], std::cos(theta)) << f.hz;
    }

    const struct {
        float q;
        double damping;
    } qs[] = {{0, 2.0}, {100, 2.0 - 1.95}, {50, 0.5 * -1.95 + 2.0}};
    for (const auto& q : qs) {
        h.post(h.effect().q, q.q);
        settle();
        EXPECT_EQ(h.effect().damping, q.damping) << q.q;
        // The bandpass output is scaled by sqrt(damping / 2), which is 1 at Q 0.
        EXPECT_EQ(h.effect().bandpassNorm, std::sqrt(q.damping * 0.5)) << q.q;
    }
}

// The effect and the model side by side through the same blocks.
struct Twin {
    // The member order builds reference before harness, and the harness's default rate of 44100 is
    // replaced here by the settings' rate.
    Twin(const Settings& s) : reference(s), harness(static_cast<std::int32_t>(s.rate)) { apply(s); }

    void apply(const Settings& s)
    {
        harness.post(harness.effect().mode, static_cast<float>(s.mode));
        // Each dispatch of Source restarts the effect's noise, so Source is posted only on the
        // first apply or when it changes, matching when the model restarts.
        if (s.source != reference.settings.source || first)
            harness.post(harness.effect().source, static_cast<float>(s.source));
        harness.post(harness.effect().frequency, s.frequency);
        harness.post(harness.effect().q, s.q);
        harness.post(harness.effect().depth, s.depth);
        // Decided before configure overwrites the model's settings; on the first apply the model's
        // constructor has already seeded the noise.
        const bool restart = s.source != reference.settings.source;
        reference.configure(s);
        if (restart)
            reference.restartNoise();
        first = false;
    }

    // One block of `in`; returns whether effect and model agree bit for bit.
    template <class Sample>
    ::testing::AssertionResult block(const Stereo& in)
    {
        const Stereo got = harness.run<Sample>(in, 0);
        Stereo want = in;
        reference.block(in.left.data(), in.right.data(), want.left.data(), want.right.data(),
                        static_cast<std::uint32_t>(in.left.size()));
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            // The model's double is rounded to the sample type and widened again, the path the
            // effect's output takes.
            const double l = static_cast<double>(static_cast<Sample>(want.left[i]));
            const double r = static_cast<double>(static_cast<Sample>(want.right[i]));
            // Compared by bits, so -0.0 against 0.0 or differing NaNs count as mismatches.
            if (std::bit_cast<std::uint64_t>(got.left[i]) != std::bit_cast<std::uint64_t>(l) ||
                std::bit_cast<std::uint64_t>(got.right[i]) != std::bit_cast<std::uint64_t>(r))
                return ::testing::AssertionFailure() << "frame " << i << ": (" << got.left[i] << ", " << got.right[i]
                                                     << ") instead of (" << l << ", " << r << ")";
        }
        return ::testing::AssertionSuccess();
    }

    Reference reference;
    Harness harness{44100};
    bool first = true;
};

// Copies count frames starting at from; the caller keeps from + count within the signal.
Stereo slice(const Stereo& s, std::size_t from, std::size_t count)
{
    return {std::vector<double>(s.left.begin() + from, s.left.begin() + from + count),
            std::vector<double>(s.right.begin() + from, s.right.begin() + from + count)};
}

TEST(ErosionPlugin, OutputIsTheSpecifiedArithmeticBitForBit)
{
    const float hz2000 = std::log2(2000.0f);
    const struct {
        const char* what;
        Settings settings;
        Settings later; // from the middle of the run on
    } cases[] = {
        {"normal noise", {44100, 0, 0, 9.6438560f, 0, 50}, {44100, 0, 0, hz2000, 80, 100}},
        {"normal wide noise", {48000, 0, 1, hz2000, 80, 100}, {48000, 0, 1, 6.0f, 30, 20}},
        {"normal sine", {48000, 0, 2, hz2000, 0, 100}, {48000, 0, 2, 12.5f, 0, 60}},
        {"ring noise", {44100, 1, 0, 9.6438560f, 50, 70}, {44100, 1, 1, hz2000, 100, 100}},
        {"ring sine", {96000, 1, 2, hz2000, 0, 100}, {96000, 1, 2, 7.0f, 0, 35}},
        {"mode change", {48000, 0, 1, hz2000, 40, 80}, {48000, 1, 1, hz2000, 40, 80}},
        {"source change", {48000, 0, 0, hz2000, 40, 80}, {48000, 0, 2, hz2000, 40, 80}},
        {"tiny rate", {5, 0, 1, hz2000, 60, 100}, {5, 0, 2, hz2000, 60, 100}},
        {"low rate", {800, 0, 1, 13.0f, 100, 100}, {800, 1, 0, 13.0f, 100, 100}},
    };
    // Includes blocks of 0 and 1 frames; the sizes add up to 2042, within the 8192-frame input.
    const std::size_t blocks[] = {1, 64, 7, 0, 512, 333, 1, 1024, 100};
    const Stereo input = noiseSignal(8192, 3);
    for (const auto& c : cases) {
        for (const bool wide : {false, true}) {
            Twin twin(c.settings);
            std::size_t at = 0;
            int index = 0;
            for (const std::size_t n : blocks) {
                // The later settings take effect from the 333-frame block on, after 584 frames.
                if (index == 5)
                    twin.apply(c.later);
                const Stereo in = slice(input, at, n);
                // Each case runs twice: once with double samples and once with float.
                if (wide)
                    ASSERT_TRUE(twin.block<double>(in)) << c.what << " block " << index;
                else
                    ASSERT_TRUE(twin.block<float>(in)) << c.what << " block " << index;
                at += n;
                ++index;
            }
        }
    }
}

TEST(ErosionPlugin, NoiseIsMonoOrWideAndRestartsWithEverySourceDispatch)
{
    for (const float mode : {0.0f, 1.0f}) {
        Harness a(48000), b(48000);
        for (Harness* h : {&a, &b}) {
            h->post(h->effect().mode, mode);
            h->post(h->effect().depth, 100);
        }
        // The same noise on both channels, so only the modulation can separate them.
        const Stereo mono = [] {
            Stereo s = noiseSignal(4096, 5);
            s.right = s.left;
            return s;
        }();
        const Stereo first = a.run(mono, 0);
        // Mono noise gives both lanes the same values, so identical inputs stay identical.
        EXPECT_EQ(first.left, first.right) << mode;
        EXPECT_EQ(b.run(mono, 0).left, first.left) << "fresh instances agree " << mode;

        // A dispatch of the unchanged value (as a state load makes) restarts
        // the noise; with the filter cleared by a reset the output repeats.
        a.effect().reset();
        // Posts every parameter at its current value; the Source dispatch among them restarts the
        // noise.
        kiv::postAllParameters(a.effect());
        EXPECT_EQ(a.run(mono, 0).left, first.left) << mode;

        // Wide noise gives each lane its own sequence.
        a.post(a.effect().source, 1);
        a.effect().reset();
        const Stereo wide = a.run(mono, 0);
        int differ = 0;
        for (std::size_t i = 0; i < wide.left.size(); ++i)
            differ += wide.left[i] != wide.right[i];
        EXPECT_GT(differ, 3000) << mode; // both lanes agree only where their delays are both 0
    }
}

TEST(ErosionPlugin, AnEmptyBlockOnlyRenormalisesThePhasor)
{
    Harness h(48000);
    h.post(h.effect().source, 2);
    h.run(noiseSignal(100), 0);
    // Moves the phasor's radius off 1 by 1 %, so the renormalisation has something to correct.
    h.effect().phasor.x *= 1.01;
    h.effect().phasor.y *= 1.01;
    const Plugin& e = h.effect();
    const double x = e.phasor.x, y = e.phasor.y;
    // The expected scale comes from the same one-step reciprocal square root the plug-in uses.
    const double scale = kiv::fastInvSqrt(x * x + y * y);
    const std::vector<double> line = e.delayLine;
    const auto svf = e.svfState;
    const auto noise = e.noise;
    const auto state = e.line;
    // A block of zero frames.
    h.run(constant(0, 0, 0), 0);
    EXPECT_EQ(e.phasor.x, x * scale);
    EXPECT_EQ(e.phasor.y, y * scale);
    // One step brings the radius back to within 0.4 % of 1.
    EXPECT_NEAR(e.phasor.x * e.phasor.x + e.phasor.y * e.phasor.y, 1.0, 0.004);
    // Apart from the phasor, nothing moves: the line, filter, noise and read state are as before.
    EXPECT_EQ(e.delayLine, line);
    EXPECT_EQ(e.svfState.ic1, svf.ic1);
    EXPECT_EQ(e.svfState.ic2, svf.ic2);
    EXPECT_EQ(e.noise.left.state, noise.left.state);
    EXPECT_EQ(e.noise.right.state, noise.right.state);
    EXPECT_EQ(e.line.writeIndex, state.writeIndex);
    EXPECT_EQ(e.line.integrator, state.integrator);
    EXPECT_EQ(e.line.prevRead, state.prevRead);
    EXPECT_EQ(e.line.prevDelay, state.prevDelay);
}

TEST(ErosionPlugin, ResetClearsTheLineAndFilterButNotTheModulators)
{
    Harness h(48000);
    h.post(h.effect().depth, 100);
    h.run(noiseSignal(1000), 0);
    Plugin& e = h.effect();
    // Recorded before the reset, which must leave the write index, phasor and noise as they are.
    const std::uint32_t writeIndex = e.line.writeIndex;
    const double x = e.phasor.x;
    const std::uint64_t left = e.noise.left.state;
    e.reset();
    // Every slot of both lanes is zeroed.
    for (const double v : e.delayLine)
        ASSERT_EQ(v, 0.0);
    EXPECT_EQ(e.svfState.ic1, Erosion::Pair{});
    EXPECT_EQ(e.svfState.ic2, Erosion::Pair{});
    EXPECT_EQ(e.line.integrator, Erosion::Pair{});
    EXPECT_EQ(e.line.prevDelay, Erosion::Pair{});
    EXPECT_EQ(e.line.prevRead, Erosion::Pair{});
    EXPECT_EQ(e.line.writeIndex, writeIndex);
    EXPECT_EQ(e.phasor.x, x);
    EXPECT_EQ(e.noise.left.state, left);
}

TEST(ErosionPlugin, RecoversFromNonFiniteInputWithinOneBlock)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(), 1e308};
    for (const float mode : {0.0f, 1.0f}) {
        for (const float source : {0.0f, 1.0f, 2.0f}) {
            for (const double value : bad) {
                Harness h(48000);
                h.post(h.effect().mode, mode);
                h.post(h.effect().source, source);
                h.post(h.effect().depth, 100);
                Stereo in = noiseSignal(512, 7);
                // Frames 100 to 139 of both channels carry the bad value; 1e308 is finite but near
                // the top of the double range.
                for (int i = 100; i < 140; ++i)
                    in.left[i] = in.right[i] = value;
                // The first block takes in the bad samples; only the block after it is checked.
                h.run(in, 0);
                const Stereo after = h.run(noiseSignal(2048, 8), 0);
                for (std::size_t i = 0; i < after.left.size(); ++i) {
                    ASSERT_TRUE(std::isfinite(after.left[i]) && std::isfinite(after.right[i]))
                        << mode << " " << source << " " << value << " frame " << i;
                    // Besides being finite, the output must stay below 100 in magnitude.
                    ASSERT_LT(std::fabs(after.left[i]), 100.0) << mode << " " << source << " " << value;
                }
            }
        }
    }
}

TEST(ErosionPlugin, TinyRatesKeepALineOfOneFrame)
{
    // Every rate from 1 to 9 Hz gives a tenth of the rate of 0, so the line holds one frame: two
    // doubles.
    for (std::int32_t rate = 1; rate < 10; ++rate) {
        for (const float source : {0.0f, 1.0f, 2.0f}) {
            Harness h(rate);
            h.post(h.effect().source, source);
            h.post(h.effect().depth, 100);
            // Frequency at its maximum, far above these rates.
            h.post(h.effect().frequency, h.effect().frequency.max);
            const Stereo out = h.run(noiseSignal(1000), 0);
            EXPECT_EQ(h.effect().delayLine.size(), 2u);
            for (std::size_t i = 0; i < out.left.size(); ++i)
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << rate << " " << i;
        }
    }
}

TEST(ErosionPlugin, AStandingReadStaysFinite)
{
    // At 44100 Hz this depth makes the largest delay exactly 2 samples. The
    // sine starts at 0, so the first frame reads at a delay of exactly 1
    // after the reset's 0: the read position stands still.
    Harness h(44100);
    h.post(h.effect().source, 2);
    h.post(h.effect().depth, std::bit_cast<float>(0x410b1aa9u));
    const Stereo out = h.run(noiseSignal(4096), 0);
    ASSERT_EQ(h.effect().depthAmount, 2.0f);
    // The sine is shared by both lanes, so both read at the same delay.
    EXPECT_EQ(h.effect().line.prevDelay.left, h.effect().line.prevDelay.right);
    // On the first frame the read stands still and the output is the difference of two line slots,
    // both still 0 after the reset.
    EXPECT_EQ(out.left[0], 0.0);
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
}

TEST(ErosionPlugin, TailCoversTheReadsAndTheLeak)
{
    // Sources: 0 and 1 noise, 2 the sine. The sine reaches the depth (288
    // frames at 48 kHz, 100 %), noise a few times it and never past the ring.
    const struct {
        float mode, source, depth;
        std::int32_t rate;
        std::uint32_t least, most;
    } cases[] = {
        {1, 0, 100, 48000, 0, 0},
        {1, 2, 100, 48000, 0, 0},
        {0, 2, 100, 48000, 288 + 2 + Plugin::leakDecayFrames, 288 + 2 + Plugin::leakDecayFrames},
        {0, 2, 0, 48000, 2 + Plugin::leakDecayFrames, 2 + Plugin::leakDecayFrames},
        {0, 0, 100, 48000, 2 * 288 + Plugin::leakDecayFrames, 4 * 288 + Plugin::leakDecayFrames},
        {0, 1, 10, 96000, 12 + Plugin::leakDecayFrames, 16384 + Plugin::leakDecayFrames},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        h.post(h.effect().mode, c.mode);
        h.post(h.effect().source, c.source);
        h.post(h.effect().depth, c.depth);
        // An empty block applies the posted parameters before tailFrames is read.
        h.run(constant(0, 0, 0), 0);
        EXPECT_GE(h.effect().tailFrames(), c.least) << c.mode << " " << c.source << " " << c.depth;
        EXPECT_LE(h.effect().tailFrames(), c.most) << c.mode << " " << c.source << " " << c.depth;
    }

    // After a second of full-scale noise, the output is below -90 dBFS once
    // the tail has passed, and not long before.
    for (const float source : {0.0f, 2.0f}) {
        Harness h(48000);
        h.post(h.effect().source, source);
        h.post(h.effect().depth, 100);
        // The noise is doubled in level.
        Stereo loud = noiseSignal(48000);
        for (std::size_t i = 0; i < loud.left.size(); ++i) {
            loud.left[i] *= 2.0;
            loud.right[i] *= 2.0;
        }
        h.run(loud, 0);
        const std::uint32_t tail = h.effect().tailFrames();
        const Stereo out = h.run(constant(tail + 1000, 0.0, 0.0), 0);
        for (std::size_t i = tail; i < out.left.size(); ++i)
            ASSERT_LT(std::fabs(out.left[i]), std::pow(10.0, -4.5)) << source << " " << i;
        // Halfway through the tail the output must still be above that level.
        EXPECT_GT(std::fabs(out.left[tail / 2]), std::pow(10.0, -4.5)) << source;
    }
}

} // namespace
