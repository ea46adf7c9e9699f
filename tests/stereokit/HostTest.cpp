// The built twStereokit library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): where an impulse comes out and the latency the host is
// told, restarts only when the latency changes, a new sample rate, the matrix
// and its ramp, and the latency a loaded state brings. Parameter texts, state
// bytes and output against the effect class are checked for every deliverable
// by the shared suites (tests/deliverables, rows/twStereokit.h).

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twStereokit.h"

namespace {

using namespace kivtest;
using Id = Stereokit::Plugin::Id;

template <class Host>
class TwStereokit : public ::testing::Test {};
TYPED_TEST_SUITE(TwStereokit, HostsOf<Stereokit::Plugin>, HostNames);

template <class Host>
constexpr bool isVst3 = requires(Host& h) { h.handler; };

template <class Sample>
long firstNonZero(const std::vector<Sample>& v)
{
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] != Sample(0))
            return static_cast<long>(i);
    return -1;
}

template <class Sample>
Buses<Sample> impulse(std::size_t frames)
{
    Buses<Sample> in = filledBuses<Sample>(1, frames);
    in[0][0][0] = in[0][1][0] = Sample(1);
    return in;
}

template <class Sample>
Buses<Sample> constant(std::size_t frames, Sample left, Sample right)
{
    return stereo(std::vector<Sample>(frames, left), std::vector<Sample>(frames, right));
}

// Restart requests so far, and what each standard records with them: VST3
// one latency restart per request and no other handler call; CLAP one
// latency.changed per request, plus one per activate that changed it.
template <class Host>
void expectRestarts(Host& host, int restarts, int activations = 0)
{
    EXPECT_EQ(host.restartRequests(), restarts);
    if constexpr (isVst3<Host>) {
        const std::string restart = "restartComponent " + std::to_string(Steinberg::Vst::kLatencyChanged);
        EXPECT_EQ(host.handler.calls(), std::vector<std::string>(static_cast<std::size_t>(restarts), restart));
    } else {
        EXPECT_EQ(host.host.calls.latencyChanged, restarts + activations);
    }
}

TYPED_TEST(TwStereokit, ImpulseDelaysAndLatency)
{
    using Sample = typename TypeParam::Sample;
    const struct {
        const char* what;
        float left, right;
        bool link;
        long atLeft, atRight;
        std::uint32_t latency;
    } cases[] = {
        {"linked", 10, -50, true, 480, 480, 0},
        {"linked negative", -10, 50, true, 0, 0, 480},
        {"unlinked", 10, 20, false, 480, 960, 0},
        {"mixed sign", 100, -100, false, 9600, 0, 4800},
        {"one negative", -10, 0, false, 0, 480, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeParam host;
        host.activate(48000.0);
        host.set(Id::DelayL, c.left);
        host.set(Id::DelayR, c.right);
        host.set(Id::DelayLink, c.link ? 1.0f : 0.0f);
        host.process(constant<Sample>(64, 0, 0), 64);
        EXPECT_EQ(host.latency(), c.latency);
        expectRestarts(host, c.latency ? 1 : 0);

        const Buses<Sample> out = host.process(impulse<Sample>(12000), 12000);
        EXPECT_EQ(firstNonZero(out[0][0]), c.atLeft);
        EXPECT_EQ(firstNonZero(out[0][1]), c.atRight);
        EXPECT_NEAR(out[0][0][static_cast<std::size_t>(c.atLeft)], 1.0, 1e-6);
        EXPECT_NEAR(out[0][1][static_cast<std::size_t>(c.atRight)], 1.0, 1e-6);
    }
}

TYPED_TEST(TwStereokit, RestartsOnlyWhenTheLatencyChanges)
{
    using Sample = typename TypeParam::Sample;
    TypeParam host;
    host.activate(48000.0);
    host.process(constant<Sample>(64, 0, 0), 64);
    const struct {
        Id id;
        float value;
        std::uint32_t latency;
        int restarts; // in total so far
    } steps[] = {
        {Id::DelayL, 10, 0, 0},   {Id::DelayL, -10, 480, 1}, {Id::DelayR, 40, 480, 1},  {Id::DelayLink, 0, 480, 1},
        {Id::DelayR, -5, 480, 1}, {Id::DelayR, -20, 960, 2}, {Id::DelayLink, 1, 480, 3}, {Id::Width, 30, 480, 3},
        {Id::DelayL, 0, 0, 4},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.id << " " << step.value);
        host.set(step.id, step.value);
        host.process(constant<Sample>(32, 0, 0), 32);
        EXPECT_EQ(host.latency(), step.latency);
        expectRestarts(host, step.restarts);
    }
    // A state load dispatches the same values again: no restart.
    ASSERT_TRUE(host.load(host.save()));
    host.process(constant<Sample>(32, 0, 0), 32);
    expectRestarts(host, 4);
}

TYPED_TEST(TwStereokit, NewSampleRateRecomputesDelaysAndLatency)
{
    using Sample = typename TypeParam::Sample;
    TypeParam host;
    host.activate(48000.0);
    host.set(Id::DelayL, 100);
    host.set(Id::DelayR, -100);
    host.set(Id::DelayLink, 0);
    host.process(constant<Sample>(64, 0, 0), 64);
    EXPECT_EQ(host.latency(), 4800u);

    host.activate(96000.0);
    EXPECT_EQ(host.latency(), 9600u);
    // CLAP: announced in the activate that changed the rate, without a second
    // restart request; VST3: a second latency restart.
    if constexpr (isVst3<TypeParam>)
        expectRestarts(host, 2);
    else
        expectRestarts(host, 1, 1);

    const Buses<Sample> out = host.process(impulse<Sample>(20000), 20000);
    EXPECT_EQ(firstNonZero(out[0][0]), 19200);
    EXPECT_EQ(firstNonZero(out[0][1]), 0);
}

// Steady matrix settings, for the input (0.5, -0.25).
TYPED_TEST(TwStereokit, MatrixSettings)
{
    using Sample = typename TypeParam::Sample;
    const struct {
        const char* what;
        Id id;
        float value;
        float left, right;
        float tolerance;
    } cases[] = {
        {"width 0", Id::Width, 0, 0.175f, 0.175f, 1e-7f},
        {"width 200", Id::Width, 200, 0.525f, -0.525f, 1e-7f},
        {"pan hard left", Id::Pan, -100, 0.5f * 1.4144271570014144f, 0.0f, 1e-7f},
        {"pan hard right", Id::Pan, 100, 0.0f, -0.25f * 1.4144271570014144f, 1e-7f},
        {"gain -36 dB", Id::Gain, -36, 0.5f * 0.0158485f, -0.25f * 0.0158485f, 1e-8f},
        {"gain +24 dB", Id::Gain, 24, 0.5f * 15.849216f, -0.25f * 15.849216f, 1e-5f},
        {"invert L", Id::InvertL, 1, -0.5f, -0.25f, 1e-7f},
        {"invert R", Id::InvertR, 1, 0.5f, 0.25f, 1e-7f},
        {"swap", Id::Flip, 1, -0.25f, 0.5f, 1e-7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TypeParam host;
        host.activate(48000.0);
        host.set(c.id, c.value);
        host.process(constant<Sample>(64, 0, 0), 64);
        const Buses<Sample> out = host.process(constant<Sample>(4, Sample(0.5), Sample(-0.25)), 4);
        EXPECT_NEAR(out[0][0][3], c.left, c.tolerance);
        EXPECT_NEAR(out[0][1][3], c.right, c.tolerance);
    }
}

// A change ramps linearly over the block that follows it; the first block
// fades in from silence.
TYPED_TEST(TwStereokit, MatrixRampsOverOneBlock)
{
    using Sample = typename TypeParam::Sample;
    // Double precision holds the ramp to its rounding; single to its samples'.
    const double exact = std::is_same_v<Sample, double> ? 1e-14 : 1e-6;
    const Buses<Sample> in = constant<Sample>(100, 1, 0);
    for (const bool widen : {true, false}) {
        SCOPED_TRACE(widen ? "width 200, left inverted, -6 dB" : "width 0, flipped");
        TypeParam host;
        host.activate(48000.0);
        Buses<Sample> out = host.process(in, 100);
        for (std::size_t i = 0; i < 100; ++i)
            ASSERT_NEAR(out[0][0][i], (static_cast<double>(i) + 1) / 100.0, exact) << i;

        if (widen) {
            host.set(Id::Width, 200);
            host.set(Id::InvertL, 1);
            host.set(Id::Gain, -6);
        } else {
            host.set(Id::Width, 0);
            host.set(Id::Flip, 1);
        }
        out = host.process(in, 100);
        // With R = 0 and L inverted: left moves from L to g × 0.7 × (-L), right
        // from 0 to g × -0.7 × (-L). Width 0 and flipped: left moves from L to
        // 0.7 × (L + R), right from 0 to 0.7 × (L + R).
        const double g = 0.5011872;
        for (std::size_t i = 0; i < 100; ++i) {
            const double t = (static_cast<double>(i) + 1) / 100.0;
            if (widen) {
                ASSERT_NEAR(out[0][0][i], 1.0 + (-0.7 * g - 1.0) * t, 2e-6) << i;
                ASSERT_NEAR(out[0][1][i], 0.7 * g * t, 2e-6) << i;
            } else {
                ASSERT_NEAR(out[0][0][i], 1.0 - 0.3 * t, exact) << i;
                ASSERT_NEAR(out[0][1][i], 0.7 * t, exact) << i;
            }
        }
    }
}

// A loaded state brings its values and the latency they make.
TYPED_TEST(TwStereokit, ALoadedStateBringsItsLatency)
{
    using Sample = typename TypeParam::Sample;
    const struct {
        Id delayed, other;
        float otherValue;
    } cases[] = {{Id::DelayR, Id::Pan, 40}, {Id::DelayL, Id::Width, 150}};
    for (const auto& c : cases) {
        TypeParam source;
        source.activate(48000.0);
        source.set(c.delayed, -37.5f);
        source.set(Id::DelayLink, 0);
        source.set(c.other, c.otherValue);
        source.set(Id::Flip, 1);
        source.process(constant<Sample>(16, 0, 0), 16);
        const std::vector<std::uint8_t> bytes = source.save();

        TypeParam target;
        target.activate(48000.0);
        ASSERT_TRUE(target.load(bytes));
        EXPECT_NEAR(target.storedValue(c.delayed), -37.5, 1e-4);
        EXPECT_NEAR(target.storedValue(c.other), c.otherValue, 1e-4);
        EXPECT_EQ(target.storedValue(Id::Flip), 1.0);
        target.process(constant<Sample>(16, 0, 0), 16);
        EXPECT_EQ(target.latency(), 1800u);
    }
}

// CLAP modulation moves the delays and the width, not the pan.
TEST(TwStereokitClap, ModulationMovesDelaysAndWidthButNotPan)
{
    HostOf<ClapDriver, Stereokit::Plugin> clap;
    clap.activate(48000.0);
    EventList events;
    events.paramMod(Id::DelayL, -10.0).paramMod(Id::Width, -100.0).paramMod(Id::Pan, -100.0);
    clap.host.processBlock(64, events);
    EXPECT_EQ(clap.latency(), 480u);
    const Buses<float> out = clap.process(constant<float>(4, 1, 0), 4);
    EXPECT_NEAR(out[0][0][3], 0.7f, 1e-7f);
    EXPECT_NEAR(out[0][1][3], 0.7f, 1e-7f);
}

} // namespace
