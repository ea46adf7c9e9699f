/*
 * Tests Stereokit::Plugin through the Harness, which stores a value, posts its id, dispatches
 * pending changes at the start of each run and then processes double or float buses. Most tests
 * call settle after setting values, so the one-block gain ramp has finished before anything is
 * measured. Latency is checked both through the setLatency calls RecordingHost records and through
 * the plug-in's latency field. Some tests bypass the hand-over with runWithoutHandOver or call
 * process directly, to check behaviour before or without a dispatch.
 */
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "kiv/EffectTraits.h"

namespace {

using namespace StereokitTest;
using Stereokit::Plugin;

// Kind 2 marks the four 0 to 1 switches in the table. Link defaults to on and width to 100 %.
TEST(StereokitPlugin, ParameterTable)
{
    kivtest::EffectHost host;
    Plugin p(host);
    const struct {
        std::uint32_t id;
        const char* name;
        const char* unit;
        std::int32_t kind;
        float min, max, value;
        bool automatable;
    } expected[] = {
        {0, "Delay L", "ms", 0, -100, 100, 0, true},   {1, "Delay R", "ms", 0, -100, 100, 0, true},
        {2, "Delay Link", "", 2, 0, 1, 1, true},       {3, "Invert L", "", 2, 0, 1, 0, true},
        {4, "Invert R", "", 2, 0, 1, 0, true},         {5, "Flip L-R", "", 2, 0, 1, 0, true},
        {6, "Width", "%", 0, 0, 200, 100, true},       {7, "Pan", "%", 0, -100, 100, 0, true},
        {8, "Gain", "dB", 0, -36, 24, 0, true},
    };
    ASSERT_EQ(p.params.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const kiv::Parameter& q = *p.params[i];
        EXPECT_EQ(q.id, expected[i].id);
        EXPECT_STREQ(q.name, expected[i].name);
        EXPECT_STREQ(q.unit, expected[i].unit);
        EXPECT_EQ(q.kind, expected[i].kind) << q.name;
        EXPECT_EQ(q.min, expected[i].min) << q.name;
        EXPECT_EQ(q.max, expected[i].max) << q.name;
        EXPECT_EQ(q.get(), expected[i].value) << q.name;
        EXPECT_EQ(q.automatable, expected[i].automatable) << q.name;
    }
    std::ostringstream text;
    // Gain text shows one decimal, so -6.25 is shown as "-6.3".
    p.gain.format(text, -6.25f);
    EXPECT_EQ(text.str(), "-6.3");
}

// Where an impulse comes out on each channel, and the latency reported.
TEST(StereokitPlugin, ImpulseDelaysAndLatency)
{
    const struct {
        const char* what;
        float left, right;
        bool link;
        std::int32_t rate;
        long atLeft, atRight;
        // latencies lists every setLatency call. A setting with no negative delay leaves latency
        // at 0 and makes no call at all.
        std::vector<std::uint32_t> latencies;
    } cases[] = {
        {"none", 0, 0, true, 44100, 0, 0, {}},
        {"linked positive", 10, -50, true, 48000, 480, 480, {}},
        {"linked negative", -10, 50, true, 48000, 0, 0, {480}},
        {"unlinked positive", 10, 20, false, 48000, 480, 960, {}},
        {"mixed sign", 100, -100, false, 44100, 8820, 0, {4410}},
        {"one negative", -10, 0, false, 48000, 0, 480, {480}},
        {"both negative", -20, -5, false, 48000, 0, 720, {960}},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        h.set(h.effect.delayL, c.left);
        h.set(h.effect.delayR, c.right);
        h.set(h.effect.link, c.link ? 1.0f : 0.0f);
        h.settle();
        // 10000 frames cover the longest case, 8820 frames: 100 ms at 44100 plus the 4410 frames
        // of latency.
        const Stereo out = h.run(impulse(10000));
        EXPECT_EQ(firstNonZero(out.left), c.atLeft) << c.what;
        EXPECT_EQ(firstNonZero(out.right), c.atRight) << c.what;
        EXPECT_NEAR(out.left[static_cast<std::size_t>(c.atLeft)], 1.0, 1e-15) << c.what;
        EXPECT_NEAR(out.right[static_cast<std::size_t>(c.atRight)], 1.0, 1e-15) << c.what;
        EXPECT_EQ(h.host.latencies, c.latencies) << c.what;
        EXPECT_EQ(h.effect.latency, c.latencies.empty() ? 0 : static_cast<std::int32_t>(c.latencies.back()));
    }
}

TEST(StereokitPlugin, ReportsLatencyOnlyWhenItChanges)
{
    Harness h(48000);
    h.set(h.effect.link, 0.0f);
    h.settle();
    const struct {
        float left, right;
        // The call lists below show that a call is made only when the total latency value changes.
        // Moving the negative delay to the other channel at the same size makes no call.
        std::vector<std::uint32_t> calls; // setLatency calls this change makes
    } steps[] = {
        {10, 0, {}},      // still no latency
        {-10, 0, {480}},  // latency appears
        {-10, 30, {}},    // other channel moves, latency stays
        {5, -10, {}},     // the negative side swaps, same amount
        {5, -20, {960}},  // grows
        {5, 20, {0}},     // gone
        {5, 20, {}},      // same values posted again
    };
    for (const auto& s : steps) {
        h.host.latencies.clear();
        h.set(h.effect.delayL, s.left);
        h.set(h.effect.delayR, s.right);
        h.run(constant(16, 0, 0));
        EXPECT_EQ(h.host.latencies, s.calls) << s.left << " " << s.right;
    }
}

TEST(StereokitPlugin, DelayComingBackIntoUsePlaysOnlyRecentAudio)
{
    Harness h(44100);
    h.set(h.effect.delayL, 10.0f);
    h.settle();
    // 10 ms at 44100 is 441 frames of delay.
    h.run(constant(4410, 1.0, 1.0)); // loud while delayed
    h.set(h.effect.delayL, 0.0f);
    // 8000 silent frames pass through at zero delay and overwrite the recent past. So when the
    // delay returns, the 441 frames it reaches back to are silent.
    h.run(constant(8000, 0.0, 0.0)); // silent while undelayed
    h.set(h.effect.delayL, 10.0f);
    const Stereo out = h.run(constant(4410, 0.0, 0.0));
    EXPECT_EQ(firstNonZero(out.left), -1);
    EXPECT_EQ(firstNonZero(out.right), -1);
}

TEST(StereokitPlugin, ResetSilencesTheLine)
{
    Harness h(44100);
    h.set(h.effect.delayL, 10.0f);
    h.settle();
    h.run(constant(441, 1.0, 1.0));
    // Without reset, the 441 delayed frames of 1.0 would come out in the next block.
    h.effect.reset();
    const Stereo out = h.run(constant(441, 0.0, 0.0));
    EXPECT_EQ(firstNonZero(out.left), -1);
}

TEST(StereokitPlugin, SampleRateChangeRecomputesDelaysAndLatency)
{
    Harness h(44100);
    h.set(h.effect.delayL, 100.0f);
    h.set(h.effect.delayR, -100.0f);
    h.set(h.effect.link, 0.0f);
    h.settle();
    EXPECT_EQ(h.host.latencies, (std::vector<std::uint32_t>{4410}));

    h.effect.setSampleRate(192000);
    h.effect.reset();
    // At 192000, 100 ms is 19200 frames, so left needs 38400 and the line grows to 65536.
    EXPECT_EQ(h.host.latencies, (std::vector<std::uint32_t>{4410, 19200}));
    EXPECT_EQ(h.effect.delayLine.size(), 65536u);
    h.settle();
    Stereo out = h.run(impulse(40000));
    EXPECT_EQ(firstNonZero(out.left), 38400);
    EXPECT_EQ(firstNonZero(out.right), 0);

    // Down again: the delay must not wrap in the smaller line.
    h.effect.setSampleRate(48000);
    h.effect.reset();
    EXPECT_EQ(h.host.latencies.back(), 4800u);
    out = h.run(impulse(12000));
    EXPECT_EQ(firstNonZero(out.left), 9600);
    EXPECT_EQ(firstNonZero(out.right), 0);

    // A rate change that leaves the latency alone reports nothing.
    h.host.latencies.clear();
    h.effect.setSampleRate(48000);
    EXPECT_TRUE(h.host.latencies.empty());
}

TEST(StereokitPlugin, MeaninglessSampleRatesAreRefusedOrClamped)
{
    Harness h(48000);
    h.set(h.effect.delayL, -10.0f);
    h.settle();
    // Zero and negative rates are ignored, keeping the rate at 48000 and the latency at 480 frames
    // from -10 ms.
    for (std::int32_t rate : {0, -44100}) {
        h.effect.setSampleRate(rate);
        EXPECT_EQ(h.effect.sampleRate, 48000u);
        EXPECT_EQ(h.effect.latency, 480);
    }
    // An oversized rate clamps to maxSampleRate, and the line is sized from that clamped rate.
    h.effect.setSampleRate(2000000000);
    EXPECT_EQ(h.effect.sampleRate, static_cast<std::uint32_t>(Plugin::maxSampleRate));
    EXPECT_EQ(h.effect.delayLine.size(), Stereokit::DelayLine::sizeFor(Plugin::maxSampleRate));
}

TEST(StereokitPlugin, MatrixRampsOverTheNextBlock)
{
    Harness h;
    // The first block fades in from silence.
    const std::size_t n = 64;
    // The first block ramps all gains up from 0, so output frame i is (i + 1) / n.
    Stereo out = h.run(constant(n, 1.0, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(out.left[i], static_cast<double>(i + 1) / n, 1e-14) << i;
    EXPECT_NEAR(out.left[n - 1], 1.0, 1e-15);

    // Width 100 % to 0 %: linear over one block, mono sum 0.7 at its last frame.
    h.set(h.effect.width, 0.0f);
    // Width 0 moves left from 1 to 0.7 and right from 0 to 0.7, so at fraction t left is 1 - 0.3 t
    // and right is 0.7 t.
    out = h.run(constant(n, 1.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i + 1) / n;
        ASSERT_NEAR(out.left[i], 1.0 - 0.3 * t, 1e-14) << i;
        ASSERT_NEAR(out.right[i], 0.7 * t, 1e-14) << i;
    }
    out = h.run(constant(8, 1.0, 0.0));
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(out.left[i], 0.7, 1e-14);
        EXPECT_NEAR(out.right[i], 0.7, 1e-14);
    }
}

// Plug-in values map onto the law: pan -100 % gives hard left, and width 0 gives mono 0.7 × (0.5 -
// 0.25) = 0.175.
TEST(StereokitPlugin, SteadyMatrixSettings)
{
    const struct {
        const char* what;
        float width, pan, gain;
        bool invL, invR, flip;
        double left, right; // for the input (0.5, -0.25)
        double tolerance;
    } cases[] = {
        {"neutral", 100, 0, 0, false, false, false, 0.5, -0.25, 1e-15},
        {"mono", 0, 0, 0, false, false, false, 0.175, 0.175, 1e-15},
        {"difference", 200, 0, 0, false, false, false, 0.525, -0.525, 1e-15},
        {"pan hard left", 100, -100, 0, false, false, false, 0.5 * 1.4144271570014144, 0.0, 1e-15},
        {"-36 dB", 100, 0, -36, false, false, false, 0.5 * 0.0158485, -0.25 * 0.0158485, 1e-7},
        {"flip, invert L", 100, 0, 0, true, false, true, 0.25, 0.5, 1e-15},
        {"invert R", 100, 0, 0, false, true, false, 0.5, 0.25, 1e-15},
    };
    for (const auto& c : cases) {
        Harness h;
        h.set(h.effect.width, c.width);
        h.set(h.effect.pan, c.pan);
        h.set(h.effect.gain, c.gain);
        h.set(h.effect.invertL, c.invL);
        h.set(h.effect.invertR, c.invR);
        h.set(h.effect.flip, c.flip);
        h.settle();
        const Stereo out = h.run(constant(4, 0.5, -0.25));
        EXPECT_NEAR(out.left[3], c.left, c.tolerance) << c.what;
        EXPECT_NEAR(out.right[3], c.right, c.tolerance) << c.what;
    }
}

TEST(StereokitPlugin, ModulationReachesDelaysWidthAndGainButNotPan)
{
    Harness h(48000);
    // Modulation offsets the stored value: -10 ms on delay L gives 480 frames of latency, and -100
    // on width takes it from 100 to 0.
    h.effect.delayL.modulate(-10.0f);
    h.effect.width.modulate(-100.0f);
    h.effect.pan.modulate(-100.0f);
    h.settle();
    EXPECT_EQ(h.effect.latency, 480);
    const Stereo out = h.run(constant(4, 1.0, 0.0));
    // If pan had moved, hard left would give 1.414… and 0 instead of 0.7 on both sides.
    EXPECT_NEAR(out.left[3], 0.7, 1e-15); // width 0 %, pan still centred
    EXPECT_NEAR(out.right[3], 0.7, 1e-15);
}

TEST(StereokitPlugin, EmptyBlockLeavesOutputsAndClearsSteps)
{
    Harness h;
    h.set(h.effect.gain, -6.0f);
    h.effect.dispatchPendingChanges(h.effect);
    // A zero-frame block writes nothing. The gains stay at their initial 0, with no step pending
    // for later blocks.
    const Stereo out = h.runWithoutHandOver<double>(Stereo{});
    EXPECT_TRUE(out.left.empty());
    EXPECT_EQ(h.effect.gains.same.step.left, 0.0);
    EXPECT_EQ(h.effect.gains.same.current.left, 0.0);
}

TEST(StereokitPlugin, FloatAndDoubleBusesAgree)
{
    Harness a, b;
    for (Harness* h : {&a, &b}) {
        h->set(h->effect.delayR, 2.0f);
        h->set(h->effect.link, 0.0f);
        h->set(h->effect.width, 37.0f);
        h->set(h->effect.pan, 20.0f);
        h->set(h->effect.gain, -3.0f);
        h->effect.dispatchPendingChanges(h->effect);
    }
    Stereo in{std::vector<double>(300), std::vector<double>(300)};
    for (std::size_t i = 0; i < 300; ++i) {
        // Inputs are rounded to float first, so both buses receive the same values.
        in.left[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
        in.right[i] = static_cast<float>(std::cos(0.37 * static_cast<double>(i)));
    }
    const Stereo wide = a.runWithoutHandOver<double>(in);
    const Stereo narrow = b.runWithoutHandOver<float>(in);
    for (std::size_t i = 0; i < 300; ++i) {
        // Float output must equal the double output rounded to float, so the float path computes
        // in double and rounds only on output.
        ASSERT_EQ(narrow.left[i], static_cast<double>(static_cast<float>(wide.left[i]))) << i;
        ASSERT_EQ(narrow.right[i], static_cast<double>(static_cast<float>(wide.right[i]))) << i;
    }
}

TEST(StereokitPlugin, ProcessesInPlace)
{
    Harness h;
    h.set(h.effect.flip, 1.0f);
    h.settle();
    std::vector<double> l{1, 2, 3}, r{4, 5, 6};
    double* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<double> in{false, channels, 2};
    // Input and output share the same channel arrays, so processing must read each frame before
    // writing it. With flip on, left must come out as the old right.
    kiv::AudioBus<double> out{false, channels, 2};
    h.effect.process(&in, &out, 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(l[i], 4.0 + static_cast<double>(i), 1e-14);
        EXPECT_NEAR(r[i], 1.0 + static_cast<double>(i), 1e-14);
    }
}

// The adapters construct the effect in memory they do not clear: the first
// block, before any hand-over, must not read anything undefined.
TEST(StereokitPlugin, FirstBlockBeforeHandOverIsSilentAndUndelayed)
{
    kivtest::EffectHost host;
    alignas(Plugin) unsigned char storage[sizeof(Plugin)];
    // Raw storage is filled with a non-zero pattern before placement new, and the destructor is
    // called by hand at the end.
    std::memset(storage, 0xa5, sizeof storage);
    Plugin* p = new (storage) Plugin(host);
    std::vector<float> l(32, 1.0f), r(32, 1.0f), ol(32, 7.0f), orr(32, 7.0f);
    float* inChannels[] = {l.data(), r.data()};
    float* outChannels[] = {ol.data(), orr.data()};
    const kiv::AudioBus<float> in{false, inChannels, 2};
    kiv::AudioBus<float> out{false, outChannels, 2};
    p->process(&in, &out, 32); // even before setSampleRate
    p->setSampleRate(44100);
    p->reset();
    p->process(&in, &out, 32);
    // No parameters are ever dispatched, so the gains stay at 0 and both blocks are silent.
    // Latency is never reported.
    EXPECT_EQ(ol, std::vector<float>(32, 0.0f));
    EXPECT_EQ(orr, std::vector<float>(32, 0.0f));
    EXPECT_TRUE(host.latencies.empty());
    p->~Plugin();
}

} // namespace
