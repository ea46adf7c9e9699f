// Stereokit's effect class driven directly (tests/support/EffectHarness.h):
// where impulses come out and the latency reported, the matrix and its ramps,
// rate changes and what its first block does. The parameter table, block
// splits, in-place buffers and allocation are checked for every deliverable
// by the shared suites (tests/deliverables, rows/twStereokit.h).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "effects/stereokit/Plugin.h"
#include "tests/support/EffectHarness.h"

namespace {

using Stereokit::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;
using Stereo = kivtest::Buses<double>;
using Id = Plugin::Id;

Stereo impulse(std::size_t frames, std::size_t at = 0)
{
    Stereo s = kivtest::filledBuses<double>(1, frames);
    s[0][0][at] = s[0][1][at] = 1.0;
    return s;
}

Stereo constant(std::size_t frames, double left, double right)
{
    return kivtest::stereo(std::vector<double>(frames, left), std::vector<double>(frames, right));
}

// Index of the first non-zero sample, or -1.
long firstNonZero(const std::vector<double>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != 0.0)
            return static_cast<long>(i);
    return -1;
}

const std::vector<double>& left(const Stereo& s) { return s[0][0]; }
const std::vector<double>& right(const Stereo& s) { return s[0][1]; }

// Lets the matrix reach its targets, so later blocks run at steady gains.
void settle(Harness& h, std::size_t frames = 64) { h.run(constant(frames, 0.0, 0.0)); }

// One block without the hand-over, on buses of the given sample type.
template <class Sample>
Stereo runWithoutHandOver(Harness& h, const Stereo& in)
{
    const std::size_t n = in[0][0].size();
    kivtest::Buses<Sample> out = kivtest::filledBuses<Sample>(1, n, Sample(-99));
    h.process(kivtest::convertBuses<Sample>(in), out, 0, static_cast<std::uint32_t>(n));
    return kivtest::convertBuses<double>(out);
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
        h.post(Id::DelayL, c.left);
        h.post(Id::DelayR, c.right);
        h.post(Id::DelayLink, c.link ? 1.0f : 0.0f);
        settle(h);
        const Stereo out = h.run(impulse(10000));
        EXPECT_EQ(firstNonZero(left(out)), c.atLeft) << c.what;
        EXPECT_EQ(firstNonZero(right(out)), c.atRight) << c.what;
        EXPECT_NEAR(left(out)[static_cast<std::size_t>(c.atLeft)], 1.0, 1e-15) << c.what;
        EXPECT_NEAR(right(out)[static_cast<std::size_t>(c.atRight)], 1.0, 1e-15) << c.what;
        EXPECT_EQ(h.host.latencies, c.latencies) << c.what;
        EXPECT_EQ(h.effect().latency, c.latencies.empty() ? 0 : static_cast<std::int32_t>(c.latencies.back()));
    }
}

TEST(StereokitPlugin, ReportsLatencyOnlyWhenItChanges)
{
    Harness h(48000);
    h.post(Id::DelayLink, 0.0f);
    settle(h);
    const struct {
        float left, right;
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
        h.post(Id::DelayL, s.left);
        h.post(Id::DelayR, s.right);
        h.run(constant(16, 0, 0));
        EXPECT_EQ(h.host.latencies, s.calls) << s.left << " " << s.right;
    }
}

TEST(StereokitPlugin, DelayComingBackIntoUsePlaysOnlyRecentAudio)
{
    Harness h(44100);
    h.post(Id::DelayL, 10.0f);
    settle(h);
    h.run(constant(4410, 1.0, 1.0)); // loud while delayed
    h.post(Id::DelayL, 0.0f);
    h.run(constant(8000, 0.0, 0.0)); // silent while undelayed
    h.post(Id::DelayL, 10.0f);
    const Stereo out = h.run(constant(4410, 0.0, 0.0));
    EXPECT_EQ(firstNonZero(left(out)), -1);
    EXPECT_EQ(firstNonZero(right(out)), -1);
}

TEST(StereokitPlugin, ResetSilencesTheLine)
{
    Harness h(44100);
    h.post(Id::DelayL, 10.0f);
    settle(h);
    h.run(constant(441, 1.0, 1.0));
    h.effect().reset();
    const Stereo out = h.run(constant(441, 0.0, 0.0));
    EXPECT_EQ(firstNonZero(left(out)), -1);
}

TEST(StereokitPlugin, SampleRateChangeRecomputesDelaysAndLatency)
{
    Harness h(44100);
    h.post(Id::DelayL, 100.0f);
    h.post(Id::DelayR, -100.0f);
    h.post(Id::DelayLink, 0.0f);
    settle(h);
    EXPECT_EQ(h.host.latencies, (std::vector<std::uint32_t>{4410}));

    h.effect().setSampleRate(192000);
    h.effect().reset();
    EXPECT_EQ(h.host.latencies, (std::vector<std::uint32_t>{4410, 19200}));
    EXPECT_EQ(h.effect().delayLine.size(), 65536u);
    settle(h);
    Stereo out = h.run(impulse(40000));
    EXPECT_EQ(firstNonZero(left(out)), 38400);
    EXPECT_EQ(firstNonZero(right(out)), 0);

    // Down again: the delay must not wrap in the smaller line.
    h.effect().setSampleRate(48000);
    h.effect().reset();
    EXPECT_EQ(h.host.latencies.back(), 4800u);
    out = h.run(impulse(12000));
    EXPECT_EQ(firstNonZero(left(out)), 9600);
    EXPECT_EQ(firstNonZero(right(out)), 0);

    // A rate change that leaves the latency alone reports nothing.
    h.host.latencies.clear();
    h.effect().setSampleRate(48000);
    EXPECT_TRUE(h.host.latencies.empty());
}

TEST(StereokitPlugin, MeaninglessSampleRatesAreRefusedOrClamped)
{
    Harness h(48000);
    h.post(Id::DelayL, -10.0f);
    settle(h);
    for (std::int32_t rate : {0, -44100}) {
        h.effect().setSampleRate(rate);
        EXPECT_EQ(h.effect().sampleRate, 48000u);
        EXPECT_EQ(h.effect().latency, 480);
    }
    h.effect().setSampleRate(2000000000);
    EXPECT_EQ(h.effect().sampleRate, static_cast<std::uint32_t>(Plugin::maxSampleRate));
    EXPECT_EQ(h.effect().delayLine.size(), Stereokit::DelayLine::sizeFor(Plugin::maxSampleRate));
}

TEST(StereokitPlugin, MatrixRampsOverTheNextBlock)
{
    Harness h(44100);
    // The first block fades in from silence.
    const std::size_t n = 64;
    Stereo out = h.run(constant(n, 1.0, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(left(out)[i], static_cast<double>(i + 1) / n, 1e-14) << i;
    EXPECT_NEAR(left(out)[n - 1], 1.0, 1e-15);

    // Width 100 % to 0 %: linear over one block, mono sum 0.7 at its last frame.
    h.post(Id::Width, 0.0f);
    out = h.run(constant(n, 1.0, 0.0));
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i + 1) / n;
        ASSERT_NEAR(left(out)[i], 1.0 - 0.3 * t, 1e-14) << i;
        ASSERT_NEAR(right(out)[i], 0.7 * t, 1e-14) << i;
    }
    out = h.run(constant(8, 1.0, 0.0));
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_NEAR(left(out)[i], 0.7, 1e-14);
        EXPECT_NEAR(right(out)[i], 0.7, 1e-14);
    }
}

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
        Harness h(44100);
        h.post(Id::Width, c.width);
        h.post(Id::Pan, c.pan);
        h.post(Id::Gain, c.gain);
        h.post(Id::InvertL, c.invL);
        h.post(Id::InvertR, c.invR);
        h.post(Id::Flip, c.flip);
        settle(h);
        const Stereo out = h.run(constant(4, 0.5, -0.25));
        EXPECT_NEAR(left(out)[3], c.left, c.tolerance) << c.what;
        EXPECT_NEAR(right(out)[3], c.right, c.tolerance) << c.what;
    }
}

TEST(StereokitPlugin, ModulationReachesDelaysWidthAndGainButNotPan)
{
    Harness h(48000);
    h.effect().delayL.modulate(-10.0f);
    h.effect().width.modulate(-100.0f);
    h.effect().pan.modulate(-100.0f);
    settle(h);
    EXPECT_EQ(h.effect().latency, 480);
    const Stereo out = h.run(constant(4, 1.0, 0.0));
    EXPECT_NEAR(left(out)[3], 0.7, 1e-15); // width 0 %, pan still centred
    EXPECT_NEAR(right(out)[3], 0.7, 1e-15);
}

TEST(StereokitPlugin, EmptyBlockLeavesOutputsAndClearsSteps)
{
    Harness h(44100);
    h.post(Id::Gain, -6.0f);
    h.handOver();
    const Stereo out = runWithoutHandOver<double>(h, constant(0, 0.0, 0.0));
    EXPECT_TRUE(left(out).empty());
    EXPECT_EQ(h.effect().gains.same.step.left, 0.0);
    EXPECT_EQ(h.effect().gains.same.current.left, 0.0);
}

TEST(StereokitPlugin, FloatAndDoubleBusesAgree)
{
    Harness a(44100), b(44100);
    for (Harness* h : {&a, &b}) {
        h->post(Id::DelayR, 2.0f);
        h->post(Id::DelayLink, 0.0f);
        h->post(Id::Width, 37.0f);
        h->post(Id::Pan, 20.0f);
        h->post(Id::Gain, -3.0f);
        h->handOver();
    }
    Stereo in = constant(300, 0.0, 0.0);
    for (std::size_t i = 0; i < 300; ++i) {
        in[0][0][i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
        in[0][1][i] = static_cast<float>(std::cos(0.37 * static_cast<double>(i)));
    }
    const Stereo wide = runWithoutHandOver<double>(a, in);
    const Stereo narrow = runWithoutHandOver<float>(b, in);
    for (std::size_t i = 0; i < 300; ++i) {
        ASSERT_EQ(left(narrow)[i], static_cast<double>(static_cast<float>(left(wide)[i]))) << i;
        ASSERT_EQ(right(narrow)[i], static_cast<double>(static_cast<float>(right(wide)[i]))) << i;
    }
}

TEST(StereokitPlugin, ProcessesInPlace)
{
    Harness h(44100);
    h.post(Id::Flip, 1.0f);
    settle(h);
    std::vector<double> l{1, 2, 3}, r{4, 5, 6};
    double* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<double> in{false, channels, 2};
    kiv::AudioBus<double> out{false, channels, 2};
    h.effect().process(&in, &out, 3);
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
    EXPECT_EQ(ol, std::vector<float>(32, 0.0f));
    EXPECT_EQ(orr, std::vector<float>(32, 0.0f));
    EXPECT_TRUE(host.latencies.empty());
    p->~Plugin();
}

} // namespace
