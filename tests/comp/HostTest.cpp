// The built twComp library in both test hosts: pass-through at the defaults,
// look-ahead latency and delay, the static curve, the limiter ceiling, the
// gain-reduction meter and extreme settings.

#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/comp/HostDriver.h"
#include "tests/comp/StaticCurve.h"

namespace {

using namespace CompHost;

// Used by sine() below.
constexpr double pi = 3.14159265358979323846;

// A typed fixture: every TYPED_TEST below runs once per driver in Drivers, with TypeParam as the
// driver type.
template <class Driver>
class TwComp : public ::testing::Test {};

// Each instantiation is named by the driver's static name instead of its index.
struct DriverNames {
    template <class Driver>
    static std::string GetName(int)
    {
        return Driver::name;
    }
};

using Drivers = ::testing::Types<ClapDriver, Vst3Driver>;
TYPED_TEST_SUITE(TwComp, Drivers, DriverNames);

// cyclesPerFrame is frequency divided by sample rate, e.g. 1000.0 / 44100.0 for 1 kHz at 44100 Hz.
std::vector<float> sine(std::size_t frames, float amplitude, double cyclesPerFrame)
{
    std::vector<float> s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s[i] = amplitude * static_cast<float>(std::sin(2.0 * pi * cyclesPerFrame * static_cast<double>(i)));
    return s;
}

std::vector<float> impulse(std::size_t frames, float value)
{
    // frames must be at least 1, because the first element is written without a check.
    std::vector<float> s(frames, 0.0f);
    s[0] = value;
    return s;
}

float dbToAmplitude(float db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
float amplitudeToDb(float a) { return static_cast<float>(20.0 * std::log10(std::fabs(a))); }

TYPED_TEST(TwComp, DefaultsPassAudioUnchangedWithoutLatency)
{
    TypeParam host;
    host.activate(44100.0);
    // Every third sample is cut by a factor of 1000, so the level jumps sharply between frames;
    // the exact equality below shows that no gain acts at the defaults.
    std::vector<float> in = sine(4000, 1.5f, 0.013);
    for (std::size_t i = 0; i < in.size(); i += 3)
        in[i] *= 0.001f;
    // 333-frame blocks do not divide 4000, so the run ends with a short block of 4 frames.
    EXPECT_EQ(host.run(in, 333), in);
    EXPECT_EQ(host.latency(), 0u);
    EXPECT_EQ(host.restartRequests(), 0);
}

struct RateLatencies {
    double rate;
    std::uint32_t frames[6]; // Limiter Attack "Off", "0 ms", "1 ms", "2 ms", "4 ms", "8 ms"
};

// Each entry is the look-ahead rounded to whole frames, e.g. 8 ms at 44100 Hz is 352.8, giving
// 353.
constexpr RateLatencies latencyTable[] = {
    {44100.0, {0, 0, 44, 88, 176, 353}},
    {48000.0, {0, 0, 48, 96, 192, 384}},
    {96000.0, {0, 0, 96, 192, 384, 768}},
};

TYPED_TEST(TwComp, ReportsEachLookaheadAsLatencyAndDelaysByExactlyThat)
{
    for (const RateLatencies& row : latencyTable) {
        TypeParam host;
        host.activate(row.rate);
        for (int setting = 0; setting < 6; ++setting) {
            SCOPED_TRACE(::testing::Message() << row.rate << " Hz, setting " << setting);
            // The stored value is the list index: 0 for Off, up to 5 for 8 ms.
            host.set(LimiterAttack, static_cast<float>(setting));
            // A short silent run delivers the pending value before the latency is read.
            host.run(std::vector<float>(64, 0.0f));
            const std::uint32_t latency = host.latency();
            EXPECT_EQ(latency, row.frames[setting]);

            // Ratio 1: the signal passes unchanged, only delayed.
            const std::vector<float> out = host.run(impulse(1024, 0.75f), 100);
            // The impulse ran in 100-frame blocks, so the longer delays carry it across block
            // boundaries.
            for (std::size_t i = 0; i < out.size(); ++i)
                ASSERT_EQ(out[i], i == latency ? 0.75f : 0.0f) << "frame " << i;
        }
    }
}

TYPED_TEST(TwComp, ANewSampleRateReportsTheNewLatency)
{
    TypeParam host;
    host.activate(44100.0);
    host.set(LimiterAttack, 5.0f); // 8 ms
    host.run(std::vector<float>(64, 0.0f));
    EXPECT_EQ(host.latency(), 353u);

    // No parameter changes: the rate alone changes the look-ahead in frames.
    host.activate(96000.0);
    // 8 ms at 96000 Hz is exactly 768 frames.
    EXPECT_EQ(host.latency(), 768u);
    const std::vector<float> out = host.run(impulse(1024, 0.5f));
    EXPECT_EQ(out[768], 0.5f);
}

TYPED_TEST(TwComp, SteadyLevelsFollowTheStaticCurve)
{
    for (const CompCurve::Setting* s : {&CompCurve::downward, &CompCurve::upward}) {
        SCOPED_TRACE(s->label);
        TypeParam host;
        host.activate(44100.0);
        host.set(ThreshDown, s->threshDownDb);
        host.set(ThreshUp, s->threshUpDb);
        // Ratio and Release are stored as base-2 logarithms, so ratio r is sent as log2(r);
        // log2(40) is about 5.32, the lowest stored Release.
        host.set(Ratio, std::log2(s->ratio));
        host.set(Attack, 0.0f);
        host.set(Release, std::log2(40.0f));
        for (const CompCurve::Point& point : s->points) {
            SCOPED_TRACE(::testing::Message() << "input " << point.inDb << " dB");
            host.meter(); // restart the measurement
            // 8820 frames (0.2 s at 44100 Hz) let the level settle before the last frame is read.
            const std::vector<float> out = host.run(std::vector<float>(8820, dbToAmplitude(point.inDb)));
            EXPECT_NEAR(amplitudeToDb(out.back()), point.outDb, CompCurve::toleranceDb);
            EXPECT_NEAR(host.meter(), point.meterDb, CompCurve::toleranceDb);
        }
    }
}

TYPED_TEST(TwComp, MetersASteadyCompressionOnceThenZero)
{
    TypeParam host;
    host.activate(48000.0);
    host.set(ThreshDown, -20.0f);
    host.set(Ratio, 2.0f); // ratio 4
    // 9600 frames (0.2 s at 48000 Hz) at -6 dB, which is 14 dB over threshDown: the same case as
    // the core meter tests.
    host.run(std::vector<float>(9600, dbToAmplitude(-6.0f)));
    EXPECT_NEAR(host.meter(), -14.1716, CompCurve::toleranceDb);
    // Reading the meter clears it, so the second read gives exactly zero.
    EXPECT_EQ(host.meter(), 0.0);
}

TYPED_TEST(TwComp, LimiterHoldsALoudSineNearFullScale)
{
    for (const float setting : {1.0f, 3.0f, 5.0f}) { // 0, 2 and 8 ms
        SCOPED_TRACE(::testing::Message() << "setting " << setting);
        TypeParam host;
        host.activate(44100.0);
        host.set(ThreshDown, -12.0f);
        // A stored 2.0 is ratio 4; with threshDown -12, a sine of amplitude 4.0 leaves the limiter
        // to hold the peaks.
        host.set(Ratio, 2.0f);
        host.set(LimiterAttack, setting);
        float highest = 0.0f;
        for (const float y : host.run(sine(22050, 4.0f, 1000.0 / 44100.0)))
            highest = std::fmax(highest, std::fabs(y));
        EXPECT_GT(highest, 0.98f);
        EXPECT_LT(highest, 1.01f);
    }
}

struct ExtremeCase {
    const char* label;
    // The pairs are sent in order and take effect with the block that starts the loud phase.
    std::vector<std::pair<std::uint32_t, float>> settings;
    float input; // alternating in sign
};

// Every output stays finite, and once ordinary settings and input return, so
// does the static curve's level.
TYPED_TEST(TwComp, ExtremeSettingsStayFiniteAndRecover)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A stored ratio of 1e-4 is 2^0.0001, just above 1, and 4.321928 is the top of the stored
    // range; "every bound" puts each parameter at one end of its range.
    const ExtremeCase cases[] = {
        {"lowest ratio above 1, 8 ms", {{Ratio, 1e-4f}, {LimiterAttack, 5.0f}, {ThreshDown, -36.0f}}, 16.0f},
        {"highest ratio, 0 ms", {{Ratio, 4.321928f}, {LimiterAttack, 1.0f}, {Attack, 0.0f}}, 16.0f},
        {"every bound", {{ThreshDown, -36.0f}, {ThreshUp, -6.0f}, {Ratio, 4.321928f}, {Attack, 2.7144177f},
                         {Release, 9.965784f}, {Output, -24.0f}, {LimiterAttack, 5.0f}}, 1.0f},
        {"limiter off, huge input", {{Ratio, 1e-3f}}, 1e30f},
        {"infinite input", {{Ratio, 2.0f}, {LimiterAttack, 4.0f}}, inf},
        {"NaN input", {{Ratio, 2.0f}, {LimiterAttack, 4.0f}}, nan},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.label);
        TypeParam host;
        host.activate(44100.0);
        for (const auto& [id, value] : c.settings)
            host.set(id, value);
        // Negating every other frame below alternates the sign; NaN stays NaN.
        std::vector<float> loud(8820, c.input);
        for (std::size_t i = 0; i < loud.size(); i += 2)
            loud[i] = -loud[i];
        for (const float y : host.run(loud))
            ASSERT_TRUE(std::isfinite(y));

        // Output and Release are reset too, because "every bound" moved them; the limiter attack
        // stays as the case left it.
        host.set(ThreshDown, -20.0f);
        host.set(ThreshUp, -36.0f);
        host.set(Ratio, 2.0f);
        host.set(Release, std::log2(40.0f));
        host.set(Output, 0.0f);
        // Six seconds in 1024-frame blocks; -30 dB through threshDown -20 and ratio 4 settles at
        // -15 dB.
        const std::vector<float> out = host.run(std::vector<float>(6 * 44100, dbToAmplitude(-30.0f)), 1024);
        for (const float y : out)
            ASSERT_TRUE(std::isfinite(y));
        EXPECT_NEAR(amplitudeToDb(out.back()), -15.0f, CompCurve::toleranceDb);
    }
}

TEST(TwCompIdentity, BothStandardsNameTheDeliverable)
{
    ClapDriver clap;
    // The descriptor must exist before its fields are read.
    const clap_plugin_descriptor* d = clap.host.descriptor();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->id, "com.trellwick.twcomp");
    EXPECT_STREQ(d->name, "twComp");
    // The CLAP side must offer the gain-adjustment metering extension, and the VST3 side the
    // IGainReductionInfo interface.
    EXPECT_NE(clap.host.extension("clap.gain-adjustment-metering/0"), nullptr);

    Vst3Driver vst3;
    EXPECT_STREQ(vst3.module.classInfo().name, "twComp");
    EXPECT_TRUE(vst3.plugin->query<Presonus::IGainReductionInfo>());
}

// Both standards save the same chunk, headed by the magic and twComp's id.
TEST(TwCompIdentity, BothStandardsSaveTheSameState)
{
    ClapDriver clap;
    Vst3Driver vst3;
    const std::optional<std::vector<std::uint8_t>> a = clap.host.saveState();
    const std::optional<std::vector<std::uint8_t>> b = vst3.plugin->saveState();
    // Both saves must succeed before either result is dereferenced.
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a, *b);
    const std::vector<std::uint8_t> header{0x62, 0x60, 0x43, 0x2a, 0x0f, 0xfa, 0x93, 0xc4, 0, 0, 0, 0};
    // The size check keeps std::equal from reading past the end of a short chunk.
    ASSERT_GE(a->size(), header.size());
    EXPECT_TRUE(std::equal(header.begin(), header.end(), a->begin()));
}

// A VST3 host may process in double precision: the effect rounds to single
// precision, so the output is the single-precision result widened.
template <class Sample>
void fillCompressedBlock(vst3host::Block<Sample>& block)
{
    // The lambda works in double and rounds to float, so the 32-bit and 64-bit blocks get the same
    // input values.
    block.fillInputs([](int i) {
        return static_cast<float>(1.7 * std::sin(0.031 * i) * std::sin(0.002 * i));
    });
    // Stored values are normalised over storedRanges: threshDown -24 dB, ratio 6 as log2(6), and
    // list entry 3, the 2 ms look-ahead.
    block.changes.add(ThreshDown, normalise(ThreshDown, -24.0f))
        .add(Ratio, normalise(Ratio, std::log2(6.0f)))
        .add(LimiterAttack, normalise(LimiterAttack, 3.0f));
}

TEST(TwCompVst3, DoublePrecisionRunsTheSinglePrecisionPath)
{
    Vst3Driver single;
    Vst3Driver wide;
    // Both get the same rate and 2048-frame maximum; only the sample size differs.
    single.plugin->prepare({48000.0, Steinberg::Vst::kSample32, 2048, &single.handler});
    wide.plugin->prepare({48000.0, Steinberg::Vst::kSample64, 2048, &wide.handler});
    auto a = single.plugin->block<float>(2048);
    auto b = wide.plugin->block<double>(2048);
    fillCompressedBlock(a);
    fillCompressedBlock(b);
    ASSERT_EQ(single.plugin->process(a), Steinberg::kResultOk);
    ASSERT_EQ(wide.plugin->process(b), Steinberg::kResultOk);
    // The comparison is exact: every double output must be the float output widened, with no extra
    // precision.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ(b.out(0, c)[i], static_cast<double>(a.out(0, c)[i])) << "channel " << c << " frame " << i;
}

} // namespace
