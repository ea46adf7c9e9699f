// Comp::Plugin through the framework's effect interface: parameters and their
// text, latency reports, defaults, metering, both sample types and bad buses.

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/comp/Plugin.h"
#include "kiv/EffectTraits.h"
#include "tests/support/EffectHost.h"

namespace {

// The effect as an adapter drives it: created, rate set, reset, every
// parameter pending and dispatched by the first block.
class CompPlugin : public ::testing::Test {
protected:
    void SetUp() override { activate(44100); }

    void activate(std::int32_t rate)
    {
        effect.setSampleRate(rate);
        effect.reset();
        for (const kiv::Parameter* p : effect.params)
            effect.postParameterChange(p->id);
        effect.dispatchPendingChanges(effect);
    }

    void set(kiv::Parameter& p, float stored)
    {
        ASSERT_TRUE(p.store(stored));
        effect.postParameterChange(p.id);
        effect.dispatchPendingChanges(effect);
    }

    template <class Sample>
    std::vector<Sample> run(const std::vector<Sample>& in, std::uint32_t block = 128)
    {
        std::vector<Sample> left(in), right(in);
        for (std::size_t start = 0; start < in.size(); start += block) {
            const auto frames = static_cast<std::uint32_t>(std::min<std::size_t>(block, in.size() - start));
            Sample* channels[] = {left.data() + start, right.data() + start};
            kiv::AudioBus<Sample> bus{false, channels, 2};
            effect.process(&bus, &bus, frames); // in place, as hosts may do
        }
        EXPECT_EQ(left, right);
        return left;
    }

    static std::string text(const kiv::Parameter& p, float stored)
    {
        std::ostringstream out;
        p.format(out, p.toExternal(stored));
        return out.str();
    }

    kivtest::EffectHost host;
    Comp::Plugin effect{host};
};

static_assert(kiv::Effect<Comp::Plugin>);
static_assert(kiv::OffersGainReduction<Comp::Plugin>);
static_assert(kiv::inputBusCount<Comp::Plugin> == 1 && kiv::outputBusCount<Comp::Plugin> == 1);

// ---- parameters ----------------------------------------------------------------

TEST_F(CompPlugin, ListsItsParametersInOrder)
{
    struct Expected {
        std::uint32_t id;
        const char* name;
        const char* unit;
        float min, max, initial;
        bool automatable;
    };
    const Expected expected[] = {
        {0, "Thresh Down", "dB", -36.0f, 0.0f, 0.0f, true},
        {1, "Thresh Up", "dB", -36.0f, -6.0f, -36.0f, true},
        {2, "Ratio", "", 0.0f, std::log2(20.0f), 0.0f, true},
        {3, "Attack", "ms", 0.0f, std::cbrt(20.0f), 1.0f, true},
        {4, "Release", "ms", std::log2(40.0f), std::log2(1000.0f), std::log2(200.0f), true},
        {7, "Limiter Attack", "", 0.0f, 5.0f, 0.0f, true},
        {5, "Output", "dB", -24.0f, 0.0f, 0.0f, true},
    };
    ASSERT_EQ(effect.params.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const kiv::Parameter& p = *effect.params[i];
        const Expected& e = expected[i];
        EXPECT_EQ(p.id, e.id);
        EXPECT_STREQ(p.name, e.name);
        EXPECT_STREQ(p.unit, e.unit);
        EXPECT_EQ(p.min, e.min) << e.name;
        EXPECT_EQ(p.max, e.max) << e.name;
        EXPECT_EQ(p.get(), e.initial) << e.name;
        EXPECT_EQ(p.automatable, e.automatable) << e.name;
    }
    EXPECT_EQ(effect.ratio.max, 4.321928f);
    EXPECT_EQ(effect.release.get(), 7.643856f);
    EXPECT_EQ(effect.limiterAttack.kind, kiv::List);
}

TEST_F(CompPlugin, FormatsValuesAsTheUserSeesThem)
{
    EXPECT_EQ(text(effect.attack, effect.attack.get()), "1.00");
    EXPECT_EQ(text(effect.ratio, effect.ratio.fromExternal(4.0f)), "4.0");
    EXPECT_EQ(text(effect.release, effect.release.get()), "200.0");
    EXPECT_EQ(text(effect.threshDown, -12.5f), "-12.5");
    const char* const names[] = {"Off", "0 ms", "1 ms", "2 ms", "4 ms", "8 ms"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(text(effect.limiterAttack, static_cast<float>(i)), names[i]);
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
