// Comp::Plugin driven directly (tests/support/EffectHarness.h): the attack's
// cube-root storage, latency reports, defaults, metering, both sample types
// and bad buses. The parameter table and texts, block splits and allocation
// while processing are checked for every deliverable by the shared suites
// (tests/deliverables, rows/twComp.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/comp/Plugin.h"
#include "kiv/EffectTraits.h"
#include "kiv/State.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EffectHarness.h"

namespace {

// The effect as an adapter drives it: created, rate set, reset, every
// parameter pending and dispatched by the first block.
class CompPlugin : public ::testing::Test {
protected:
    // A new rate as a host applies it: rate, reset, every parameter again.
    void activate(std::int32_t rate)
    {
        effect.setSampleRate(rate);
        effect.reset();
        kiv::postAllParameters(effect);
        harness.handOver();
    }

    void set(kiv::Parameter& p, float stored)
    {
        ASSERT_TRUE(p.store(stored));
        effect.postParameterChange(p.id);
        harness.handOver();
    }

    // The same signal on both channels, in place as hosts may do.
    template <class Sample>
    std::vector<Sample> run(const std::vector<Sample>& in, std::uint32_t block = 128)
    {
        const kivtest::Buses<Sample> out = harness.runInPlace(kivtest::stereo(in, in), block);
        EXPECT_EQ(out[0][0], out[0][1]);
        return out[0][0];
    }

    kivtest::HandedOver<Comp::Plugin> harness{44100};
    Comp::Plugin& effect = harness.effect();
    kivtest::EffectHost& host = harness.host;
};

static_assert(kiv::Effect<Comp::Plugin>);
static_assert(kiv::OffersGainReduction<Comp::Plugin>);
static_assert(kiv::inputBusCount<Comp::Plugin> == 1 && kiv::outputBusCount<Comp::Plugin> == 1);

// ---- parameters ----------------------------------------------------------------

// Ratio and Release keep their bounds and default as single-precision
// logarithms, to the last digit.
TEST_F(CompPlugin, LogarithmicValuesAreSinglePrecision)
{
    EXPECT_EQ(effect.ratio.max, 4.321928f);
    EXPECT_EQ(effect.release.get(), 7.643856f);
    EXPECT_EQ(effect.limiterAttack.kind, kiv::List);
}

TEST_F(CompPlugin, AttackStoresTheCubeRoot)
{
    EXPECT_EQ(effect.attack.fromExternal(20.0f), std::cbrt(20.0f));
    // The ends show exactly the shown ends; between them the cube, in float.
    EXPECT_EQ(effect.attack.toExternal(effect.attack.max), 20.0f);
    EXPECT_EQ(effect.attack.toExternal(effect.attack.min), 0.0f);
    const float s = 0.75f * effect.attack.max;
    EXPECT_EQ(effect.attack.toExternal(s), (s * s) * s);
    // Half of the host's normalised range is an eighth of 20 ms.
    EXPECT_NEAR(effect.attack.toExternal(0.5f * effect.attack.max), 2.5f, 1e-5f);
}

// ---- latency and delay -----------------------------------------------------------

TEST_F(CompPlugin, DefaultsPassAudioUnchangedWithoutLatency)
{
    EXPECT_EQ(host.latencies.back(), 0u);
    std::vector<float> in(1000);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = std::sin(0.05f * static_cast<float>(i)) * (i % 3 == 0 ? 1.5f : 0.01f);
    EXPECT_EQ(run(in), in);
}

struct LatencyCase {
    std::int32_t rate;
    std::uint32_t frames[6]; // Off, 0, 1, 2, 4, 8 ms
};

class CompLatency : public CompPlugin, public ::testing::WithParamInterface<LatencyCase> {};

TEST_P(CompLatency, ReportsEachLookaheadAndDelaysByIt)
{
    const LatencyCase& p = GetParam();
    activate(p.rate);
    for (int setting = 0; setting < 6; ++setting) {
        host.latencies.clear();
        set(effect.limiterAttack, static_cast<float>(setting));
        ASSERT_EQ(host.latencies.size(), 1u);
        const std::uint32_t latency = host.latencies.back();
        EXPECT_EQ(latency, p.frames[setting]) << "setting " << setting;

        std::vector<float> in(1024, 0.0f);
        in[0] = 0.75f;
        const std::vector<float> out = run(in, 100);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i == latency ? 0.75f : 0.0f) << "setting " << setting << " frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, CompLatency,
                         ::testing::Values(LatencyCase{44100, {0, 0, 44, 88, 176, 353}},
                                           LatencyCase{48000, {0, 0, 48, 96, 192, 384}},
                                           LatencyCase{96000, {0, 0, 96, 192, 384, 768}}),
                         [](const auto& info) { return std::to_string(info.param.rate) + "Hz"; });

TEST_F(CompPlugin, ANewSampleRateReportsTheNewDelay)
{
    set(effect.limiterAttack, 5.0f);
    EXPECT_EQ(host.latencies.back(), 353u);
    effect.setSampleRate(48000);
    EXPECT_EQ(host.latencies.back(), 384u);
    effect.setSampleRate(96000);
    EXPECT_EQ(host.latencies.back(), 768u);
}

TEST_F(CompPlugin, OddSampleRatesAreClamped)
{
    set(effect.limiterAttack, 5.0f);
    for (const std::int32_t rate : {0, -44100, std::numeric_limits<std::int32_t>::max()}) {
        effect.setSampleRate(rate);
        EXPECT_LE(host.latencies.back(), 12288u);
        for (const float y : run(std::vector<float>(256, 0.5f)))
            ASSERT_TRUE(std::isfinite(y));
    }
}

// ---- metering ------------------------------------------------------------------

TEST_F(CompPlugin, ReportsTheOvershootOnceThenZero)
{
    set(effect.threshDown, -20.0f);
    set(effect.ratio, std::log2(4.0f));
    run(std::vector<float>(8192, std::pow(10.0f, -6.0f / 20.0f)));
    EXPECT_NEAR(effect.gainReductionDb(), -14.1716f, 0.01f);
    const float second = effect.gainReductionDb();
    EXPECT_EQ(second, 0.0f);
    EXPECT_TRUE(std::signbit(second));
}

TEST_F(CompPlugin, ReadingTheMeterNeverAllocates)
{
    set(effect.threshDown, -20.0f);
    run(std::vector<float>(512, 0.9f));
    EXPECT_EQ(kivtest::allocationsDuring([&] { effect.gainReductionDb(); }), 0);
}

TEST_F(CompPlugin, DoesNotMeterUpwardGain)
{
    set(effect.threshUp, -20.0f);
    set(effect.ratio, std::log2(4.0f));
    run(std::vector<float>(8192, 0.001f));
    EXPECT_EQ(effect.gainReductionDb(), 0.0f);
}

// ---- sample types and buses ----------------------------------------------------

TEST_F(CompPlugin, DoubleBusesRunTheSameSinglePrecisionPath)
{
    set(effect.threshDown, -24.0f);
    set(effect.ratio, std::log2(6.0f));
    set(effect.limiterAttack, 3.0f);
    std::vector<float> in32(4096);
    std::vector<double> in64(in32.size());
    for (std::size_t i = 0; i < in32.size(); ++i) {
        in64[i] = 1.7 * std::sin(0.031 * static_cast<double>(i)) * std::sin(0.001 * static_cast<double>(i));
        in32[i] = static_cast<float>(in64[i]);
    }
    const std::vector<float> out32 = run(in32);
    activate(44100); // rings cleared and restarted
    const std::vector<double> out64 = run(in64);
    for (std::size_t i = 0; i < in32.size(); ++i)
        ASSERT_EQ(out64[i], static_cast<double>(out32[i])) << "frame " << i;
}

TEST_F(CompPlugin, MissingInputClearsTheOutput)
{
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    float* channels[] = {left.data(), right.data()};
    kiv::AudioBus<float> out{false, channels, 2};
    effect.process(nullptr, &out, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    EXPECT_EQ(right, std::vector<float>(64, 0.0f));

    kiv::AudioBus<float> mono{false, channels, 1};
    std::fill(left.begin(), left.end(), 1.0f);
    effect.process(&mono, &out, 64);
    EXPECT_EQ(left, std::vector<float>(64, 0.0f));
    effect.process(&out, &out, 0);
}

} // namespace
