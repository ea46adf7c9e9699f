// The reverb effect class driven directly: gains, pre-delay, what parameter
// changes and reset clear, recovery from non-finite input, sample types,
// block sizes and the reported tail.
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/reverb/Plugin.h"
#include "tests/reverb/Signals.h"
#include "tests/support/EffectHarness.h"

namespace {

using Harness = kivtest::EffectHarness<Reverb::Plugin>;
using ReverbTest::Stereo;
using Reverb::Frame;

Stereo noise(std::size_t frames, std::uint32_t seed = 1)
{
    return {ReverbTest::noise(frames, seed), ReverbTest::noise(frames, seed + 100)};
}

bool allZero(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

template <class T>
bool allZero(const std::vector<T>& v)
{
    return std::all_of(v.begin(), v.end(), [](const T& x) { return x == T{}; });
}

bool ringSilent(const Reverb::Tank& tank)
{
    for (const Reverb::Tank::DelayLine& line : tank.lines)
        if (!allZero(line.buffer) || line.interpolator[0] != 0.0f || line.interpolator[3] != 0.0f)
            return false;
    return true;
}

TEST(ReverbPlugin, MixGains)
{
    const struct {
        float mix;
        float dry;
        float wet;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},
        {30.0f, 0.91f, 0.17667f},                     // defaults: 40 m, 2000 ms
        {100.0f, 0.0f, std::sqrt(6.0f * 40 / 2000)},  // about 0.3464
        {50.0f, 0.75f, 0.75f * std::sqrt(6.0f * 40 / 2000)},
    };
    for (const auto& c : cases) {
        Harness h;
        h.postShown(h.effect().mix, c.mix).run(ReverbTest::silence(1));
        EXPECT_NEAR(h.effect().dryGain, c.dry, 1e-6) << c.mix;
        EXPECT_NEAR(h.effect().wetGain, c.wet, 2e-5) << c.mix;
    }
    // A large, short-decaying room is louder than a small, long-decaying one.
    Harness h;
    h.postShown(h.effect().mix, 100.0f).postShown(h.effect().size, 160.0f).postShown(h.effect().time, 500.0f).run(ReverbTest::silence(1));
    EXPECT_NEAR(h.effect().wetGain, std::sqrt(6.0f * 160 / 500), 1e-5);
}

TEST(ReverbPlugin, PreDelayLengthsStayInTheReservedRoom)
{
    const struct {
        std::int32_t rate;
        float ms;
        std::uint32_t length; // frames; the delay is one less
    } cases[] = {{44100, 100.0f, 4411}, {44100, 0.0f, 1}, {48000, 10.0f, 481}, {96000, 33.3f, 3197}, {1, 100.0f, 1}};
    for (const auto& c : cases) {
        Harness h(c.rate);
        const Frame* room = h.effect().preDelayLine.line.data();
        h.postShown(h.effect().preDelay, c.ms).run(ReverbTest::silence(1));
        EXPECT_EQ(h.effect().preDelayLine.length(), c.length) << c.rate << " " << c.ms;
        EXPECT_EQ(h.effect().preDelayLine.line.data(), room) << "reallocated";
    }
}

// What each change clears: a new pre-delay drops the pending wet signal; a
// new size, time or damping clears the diffusers but not the ring; new cuts
// keep their filter states, so a sweep does not click.
TEST(ReverbPlugin, ParameterChangesClearOnlyTheirOwnMemories)
{
    const Stereo in = noise(4096);
    {
        Harness h;
        h.postShown(h.effect().preDelay, 50.0f).run(in);
        ASSERT_FALSE(allZero(h.effect().preDelayLine.line));
        h.postShown(h.effect().preDelay, 60.0f);
        h.effect().dispatchPendingChanges(h.effect());
        EXPECT_TRUE(allZero(h.effect().preDelayLine.line));
        EXPECT_FALSE(ringSilent(h.effect().tank));
    }
    const struct {
        Reverb::Plugin::Id id;
        float shown;
    } tankChanges[] = {{Reverb::Plugin::Size, 60.0f}, {Reverb::Plugin::Time, 3000.0f}, {Reverb::Plugin::Damp, 40.0f}};
    for (const auto& c : tankChanges) {
        Harness h;
        h.run(in);
        const std::vector<float> ring = h.effect().tank.lines[4].buffer;
        const Frame cut = h.effect().lowCutFilter.state;
        kiv::Parameter* p = *std::find_if(h.effect().params.begin(), h.effect().params.end(),
                                          [&](kiv::Parameter* q) { return q->id == c.id; });
        h.postShown(*p, c.shown);
        h.effect().dispatchPendingChanges(h.effect());
        for (const Reverb::Tank::Diffuser& d : h.effect().tank.diffusers)
            EXPECT_TRUE(allZero(d.buffer)) << c.id;
        EXPECT_EQ(h.effect().tank.lines[4].buffer, ring) << c.id;
        EXPECT_EQ(h.effect().lowCutFilter.state, cut) << c.id;
    }
    {
        Harness h;
        h.postShown(h.effect().lowCut, 300.0f).postShown(h.effect().highCut, 3000.0f).run(in);
        const Frame low = h.effect().lowCutFilter.state, high = h.effect().highCutFilter.state;
        const float b0 = h.effect().lowCutFilter.b0;
        h.postShown(h.effect().lowCut, 600.0f).postShown(h.effect().highCut, 1500.0f);
        h.effect().dispatchPendingChanges(h.effect());
        EXPECT_NE(h.effect().lowCutFilter.b0, b0);
        EXPECT_EQ(h.effect().lowCutFilter.state, low);
        EXPECT_EQ(h.effect().highCutFilter.state, high);
    }
}

// Reset silences the whole wet path, diffusers and damper states included,
// so a host's reset never plays old audio; the LFOs run on.
TEST(ReverbPlugin, ResetSilencesTheWetPathAndKeepsTheLfos)
{
    Harness h;
    h.postShown(h.effect().mod, 50.0f).postShown(h.effect().damp, 50.0f).postShown(h.effect().preDelay, 20.0f).run(noise(8192));
    const Reverb::Tank& tank = h.effect().tank;
    ASSERT_FALSE(allZero(tank.diffusers[0].buffer));
    ASSERT_NE(tank.dampers[3].state[2], 0.0f);
    const float s1 = tank.lfo1.s, c2 = tank.lfo2.c;
    const std::uint32_t write = tank.writeIndex;

    h.effect().reset();
    EXPECT_TRUE(ringSilent(tank));
    for (const Reverb::Tank::Diffuser& d : tank.diffusers)
        EXPECT_TRUE(allZero(d.buffer));
    for (const Reverb::Tank::Damper& d : tank.dampers)
        EXPECT_TRUE(std::all_of(std::begin(d.state), std::end(d.state), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(allZero(h.effect().preDelayLine.line));
    EXPECT_EQ(h.effect().lowCutFilter.state, Frame{});
    EXPECT_EQ(h.effect().highCutFilter.state, Frame{});
    EXPECT_EQ(tank.lfo1.s, s1);
    EXPECT_EQ(tank.lfo2.c, c2);
    EXPECT_EQ(tank.writeIndex, write);

    const Stereo out = h.run(ReverbTest::silence(48000));
    EXPECT_TRUE(allZero(out.left));
    EXPECT_TRUE(allZero(out.right));
    const Stereo out64 = h.run<double>(ReverbTest::silence(4096));
    EXPECT_TRUE(allZero(out64.left));
}

TEST(ReverbPlugin, ModDepthStaysAFractionOfAMillisecondAcrossRates)
{
    Harness h(44100);
    h.postShown(h.effect().mod, 50.0f).run(ReverbTest::silence(1));
    EXPECT_FLOAT_EQ(h.effect().tank.modDepth[0], 22.05f);
    EXPECT_EQ(h.effect().tank.modDepth[1], h.effect().tank.modDepth[0]);
    h.effect().setSampleRate(96000);
    h.effect().reset();
    EXPECT_FLOAT_EQ(h.effect().tank.modDepth[0], 48.0f);
}

// A block with a non-finite input sample may sound wrong, but the next block
// starts from silence: the output after it equals that of an instance reset
// at the same point (same LFO phases and write positions).
TEST(ReverbPlugin, RecoversFromNonFiniteInputWithinOneBlock)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Stereo before = noise(2048, 5), during = noise(512, 6), after = noise(8192, 7);
    for (const float bad : {nan, inf, -inf}) {
        for (const bool wide : {false, true}) {
            Harness a, b;
            a.postShown(a.effect().mod, 70.0f).postShown(a.effect().mix, 100.0f);
            b.postShown(b.effect().mod, 70.0f).postShown(b.effect().mix, 100.0f);
            a.run(before);
            b.run(before);
            Stereo spoiled = during;
            spoiled.left[100] = bad;
            if (wide)
                a.run<double>(spoiled);
            else
                a.run(spoiled);
            b.run(during);
            b.effect().reset();
            const Stereo outA = a.run(after), outB = b.run(after);
            EXPECT_TRUE(std::all_of(outA.left.begin(), outA.left.end(), [](float x) { return std::isfinite(x); }));
            EXPECT_EQ(outA.left, outB.left) << bad << " " << wide;
            EXPECT_EQ(outA.right, outB.right) << bad << " " << wide;
        }
    }
    // A 64-bit sample beyond the float range becomes an infinity on the way in.
    Harness h;
    h.run(before);
    std::vector<double> l(512, 1e300), r(512, 0.0);
    double* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<double> bus{false, channels, 2};
    kiv::AudioBus<double> out{false, channels, 2};
    h.effect().process(&bus, &out, 512);
    const Stereo next = h.run<double>(noise(4096));
    EXPECT_TRUE(std::all_of(next.left.begin(), next.left.end(), [](float x) { return std::isfinite(x); }));
}

TEST(ReverbPlugin, SampleTypesAndBlockSizesGiveTheSameOutput)
{
    const Stereo in = noise(20000, 9);
    auto render = [&](bool wide, std::size_t block, float mod) {
        Harness h;
        h.postShown(h.effect().mod, mod).postShown(h.effect().damp, 30.0f).postShown(h.effect().preDelay, 7.0f).postShown(h.effect().lowCut, 80.0f);
        return wide ? h.run<double>(in, block) : h.run(in, block);
    };
    const Stereo reference = render(false, 512, 0.0f);
    EXPECT_EQ(render(true, 512, 0.0f).left, reference.left);
    EXPECT_EQ(render(true, 512, 0.0f).right, reference.right);
    // Without modulation the block size does not matter.
    for (const std::size_t block : {1, 7, 4096}) {
        const Stereo other = render(false, block, 0.0f);
        EXPECT_EQ(other.left, reference.left) << block;
        EXPECT_EQ(other.right, reference.right) << block;
    }
    // With modulation the LFOs are renormalised at each block start, so the
    // fine detail of a long output depends on the block size (through the
    // processor's reciprocal square root estimate); the sound does not.
    const Stereo modulated = render(false, 512, 60.0f), small = render(false, 64, 60.0f);
    const double level = ReverbTest::meanPower(modulated.left, 4096, in.size());
    EXPECT_NEAR(ReverbTest::decibels(ReverbTest::meanPower(small.left, 4096, in.size()) / level), 0.0, 0.2);
}

// Rates far below the audio band still give finite output: the ring stays
// longer than the longest tap and a low cut above half the rate stays stable.
TEST(ReverbPlugin, StaysFiniteAtVeryLowRates)
{
    for (const std::int32_t rate : {1, 2, 3, 4, 7, 39, 1000, 3999}) {
        for (const float lowCut : {20.0f, 2000.0f}) {
            Harness h(rate);
            h.postShown(h.effect().lowCut, lowCut).postShown(h.effect().mix, 100.0f).postShown(h.effect().mod, 100.0f);
            const Stereo out = h.run(noise(20000));
            EXPECT_TRUE(std::all_of(out.left.begin(), out.left.end(), [](float x) { return std::isfinite(x); }))
                << rate << " Hz, low cut " << lowCut;
            EXPECT_TRUE(std::all_of(out.right.begin(), out.right.end(), [](float x) { return std::isfinite(x); }))
                << rate << " Hz, low cut " << lowCut;
        }
    }
}

// After the input stops, the wet signal is about 90 dB down when the
// reported tail has passed.
TEST(ReverbPlugin, TailCoversTheDecay)
{
    const struct {
        float size, time, damp, preDelay, mod;
    } cases[] = {
        {40, 2000, 0, 0, 0},
        {10, 300, 0, 0, 0},
        {160, 6000, 0, 100, 50},
        {80, 1500, 100, 30, 0},
    };
    const std::size_t burst = 24000;
    for (const auto& c : cases) {
        Harness h;
        h.postShown(h.effect().mix, 100.0f).postShown(h.effect().size, c.size).postShown(h.effect().time, c.time);
        h.postShown(h.effect().damp, c.damp).postShown(h.effect().preDelay, c.preDelay).postShown(h.effect().mod, c.mod);
        h.run(ReverbTest::silence(1));
        const std::uint32_t tail = h.effect().tailFrames();
        const std::size_t total = burst + tail + 4800;
        Stereo in = ReverbTest::silence(total);
        const Stereo n = noise(burst);
        std::copy(n.left.begin(), n.left.end(), in.left.begin());
        std::copy(n.right.begin(), n.right.end(), in.right.begin());
        const Stereo out = h.run(in);
        const double loud = ReverbTest::meanPower(out.left, burst - 4800, burst);
        const double atTail = ReverbTest::meanPower(out.left, burst + tail, burst + tail + 4800);
        const double atHalf = ReverbTest::meanPower(out.left, burst + tail / 2, burst + tail / 2 + 4800);
        const double tailDb = ReverbTest::decibels(atTail / loud), halfDb = ReverbTest::decibels(atHalf / loud);
        EXPECT_LT(tailDb, -85.0) << c.size << " " << c.time << " " << c.damp;
        EXPECT_GT(halfDb, -75.0) << c.size << " " << c.time << " " << c.damp << ": the tail is far too long";
        std::printf("%g %g %g: tail %u frames, %.1f dB at the tail, %.1f dB halfway\n", c.size, c.time, c.damp, tail,
                    tailDb, halfDb);
    }
}

} // namespace
