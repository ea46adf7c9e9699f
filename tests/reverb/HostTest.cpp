// The built twReverb library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): what it passes dry, where an impulse first comes out and
// how the pre-delay moves it, the decay time against Time, silence after a
// reset, and a state round trip.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reverb/HostDrivers.h"

namespace {

using namespace ReverbHost;
using ReverbTest::silence;

template <class Driver>
class TwReverb : public ::testing::Test {};

struct DriverNames {
    template <class Driver>
    static std::string GetName(int)
    {
        return Driver::name;
    }
};

using Drivers = ::testing::Types<ClapDriver, Vst3Driver<float>, Vst3Driver<double>>;
TYPED_TEST_SUITE(TwReverb, Drivers, DriverNames);

Stereo noise(std::size_t frames) { return {ReverbTest::noise(frames, 11), ReverbTest::noise(frames, 12)}; }

Stereo impulse(std::size_t frames, float left, float right)
{
    Stereo s = silence(frames);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

std::size_t firstNonZero(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

TYPED_TEST(TwReverb, MixZeroPassesTheInputUnchanged)
{
    TypeParam host;
    host.activate(44100.0);
    host.set(Mix, 0.0f);
    host.set(PreDelay, 40.0f);
    host.set(Damp, 60.0f);
    const Stereo in = noise(20000);
    const Stereo out = host.run(in, 333);
    EXPECT_EQ(out.left, in.left);
    EXPECT_EQ(out.right, in.right);
}

// With modulation, diffusion, damping and pre-delay at 0 the impulse reaches
// the wet output one frame after the shortest tap A (left) and tap B (right):
// 680 and 875 frames at 48 kHz and 40 m. A pre-delay moves the whole wet
// signal by exactly its length in frames.
TYPED_TEST(TwReverb, ImpulseArrivesAtTheTapLengthsAndPreDelayShiftsIt)
{
    const std::size_t frames = 12000;
    auto render = [&](float preDelayMs) {
        TypeParam host;
        host.activate(48000.0);
        host.set(Diffusion, 0.0f);
        host.set(Mix, 100.0f);
        host.set(PreDelay, preDelayMs);
        return host.run(impulse(frames, 1.0f, 0.0f));
    };
    const Stereo direct = render(0.0f);
    EXPECT_EQ(firstNonZero(direct.left), 680u);
    EXPECT_EQ(firstNonZero(direct.right), 875u); // the cross-feed's 30 % on the right
    const struct {
        float ms;
        std::size_t shift;
    } delays[] = {{10.0f, 480}, {2.5f, 120}, {100.0f, 4800}};
    for (const auto& d : delays) {
        const Stereo delayed = render(d.ms);
        EXPECT_EQ(firstNonZero(delayed.left), 680u + d.shift) << d.ms;
        for (std::size_t i = 0; i + d.shift < frames; ++i) {
            ASSERT_EQ(delayed.left[i + d.shift], direct.left[i]) << d.ms << " ms, frame " << i;
            ASSERT_EQ(delayed.right[i + d.shift], direct.right[i]) << d.ms << " ms, frame " << i;
        }
    }
}

// The reverberation time (T30 of the impulse response) follows Time.
TYPED_TEST(TwReverb, DecayTimeFollowsTime)
{
    for (const float ms : {400.0f, 1500.0f, 5000.0f}) {
        TypeParam host;
        host.activate(48000.0);
        host.set(Time, ms);
        host.set(Mix, 100.0f);
        const auto frames = static_cast<std::size_t>(48.0f * ms) + 24000;
        const Stereo response = host.run(impulse(frames, 1.0f, 1.0f), 1024);
        const double t30 = ReverbTest::t30Seconds(response.left, 48000.0);
        EXPECT_NEAR(t30, ms / 1000.0, 0.12 * ms / 1000.0) << ms << " ms";
    }
}

TYPED_TEST(TwReverb, AfterResetSilentInputGivesExactSilence)
{
    TypeParam host;
    host.activate(48000.0);
    host.set(Mod, 80.0f);
    host.set(Damp, 50.0f);
    host.set(PreDelay, 30.0f);
    host.set(Time, 20000.0f);
    host.run(noise(30000));
    host.reset();
    const Stereo out = host.run(silence(96000));
    EXPECT_EQ(firstNonZero(out.left), out.size());
    EXPECT_EQ(firstNonZero(out.right), out.size());
}

TYPED_TEST(TwReverb, StateRoundTrip)
{
    const Change settings[] = {{PreDelay, 12.5f}, {Size, 100.0f}, {Time, 7000.0f}, {Diffusion, 2.0f},
                               {Mod, 35.0f},      {Damp, 20.0f},  {LowCut, 150.0f}, {HighCut, 6000.0f},
                               {Mix, 45.0f}};
    TypeParam a;
    a.activate(48000.0);
    for (const Change& c : settings)
        a.set(c.id, c.stored);
    a.run(silence(64));
    const std::vector<std::uint8_t> bytes = a.saveState();

    TypeParam b;
    b.activate(48000.0);
    ASSERT_TRUE(b.loadState(bytes));
    for (const Change& c : settings)
        EXPECT_NEAR(b.value(c.id), stored(c.id, c.stored), 1e-5) << c.id;
    b.run(silence(64));
    EXPECT_EQ(b.saveState(), bytes);
}

TEST(TwReverbClap, ParametersInListOrderWithTheirTexts)
{
    ClapDriver d;
    EXPECT_STREQ(d.host.descriptor()->name, "twReverb");
    const struct {
        std::uint32_t id;
        const char* name;
        bool stepped;
        double value;     // stored
        const char* text; // of that value
    } expected[] = {
        {PreDelay, "Pre Delay", false, 12.5, "12.5 ms"},
        {Size, "Size", false, std::log2(40.0f), "40.0 m"},
        {Time, "Time", false, std::log2(2000.0f), "2000.0 ms"},
        {Diffusion, "Diffusion", true, 3.0, "3 "},
        {Mod, "Mod", false, 50.0, "50.0 %"},
        {Damp, "Damp", false, 0.0, "0.0 %"},
        {LowCut, "Low Cut", false, std::log2(20.0f), "20.0 Hz"},
        {HighCut, "High Cut", false, std::log2(20000.0f), "20000.0 Hz"},
        {Mix, "Mix", false, 30.0, "30.0 %"},
    };
    ASSERT_EQ(d.host.paramCount(), 9u);
    for (std::uint32_t i = 0; i < 9; ++i) {
        const clap_param_info info = *d.host.paramInfo(i);
        const auto& e = expected[i];
        EXPECT_EQ(info.id, e.id) << i;
        EXPECT_STREQ(info.name, e.name) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, e.stepped) << e.name;
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << e.name;
        const StoredRange& r = storedRanges[e.id];
        EXPECT_EQ(info.min_value, r.min) << e.name;
        EXPECT_EQ(info.max_value, r.max) << e.name;
        EXPECT_EQ(*d.host.valueToText(e.id, e.value), e.text) << e.name;
    }
    // The defaults as the host reads them.
    const double defaults[] = {std::log2(40.0f), std::log2(2000.0f), 0, 0, std::log2(20.0f), std::log2(20000.0f),
                               30, 4, 0};
    for (std::uint32_t id = 0; id < 9; ++id)
        EXPECT_EQ(*d.host.paramValue(id), defaults[id]) << id;
    EXPECT_EQ(*d.host.textToValue(Size, "160 m"), static_cast<double>(std::log2(160.0f)));
    EXPECT_EQ(*d.host.textToValue(Diffusion, "2"), 2.0);
    EXPECT_EQ(d.host.latency(), 0u);
}

TEST(TwReverbVst3, ParametersInListOrderWithTheirTexts)
{
    Vst3Driver<float> d;
    EXPECT_STREQ(d.module.classInfo2().name, "twReverb");
    const struct {
        std::uint32_t id;
        const char* title;
        const char* units;
        float shown;
        const char* text;
    } expected[] = {
        {PreDelay, "Pre Delay", "ms", 100.0f, "100.0"}, {Size, "Size", "m", 10.0f, "10.0"},
        {Time, "Time", "ms", 40000.0f, "40000.0"},      {Diffusion, "Diffusion", "", 1.0f, "1"},
        {Mod, "Mod", "%", 25.0f, "25.0"},               {Damp, "Damp", "%", 75.0f, "75.0"},
        {LowCut, "Low Cut", "Hz", 2000.0f, "2000.0"},   {HighCut, "High Cut", "Hz", 200.0f, "200.0"},
        {Mix, "Mix", "%", 100.0f, "100.0"},
    };
    ASSERT_EQ(d.plugin->controller->getParameterCount(), 9);
    for (Steinberg::int32 i = 0; i < 9; ++i) {
        const Steinberg::Vst::ParameterInfo info = d.plugin->parameterInfo(i);
        const auto& e = expected[i];
        EXPECT_EQ(info.id, e.id) << i;
        EXPECT_EQ(vst3host::narrow(info.title), e.title) << i;
        EXPECT_EQ(vst3host::narrow(info.units), e.units) << e.title;
        EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0) << e.title;
        EXPECT_EQ(info.flags & Steinberg::Vst::ParameterInfo::kIsList, 0) << e.title;
        EXPECT_EQ(d.plugin->text(e.id, normalise(e.id, stored(e.id, e.shown))), e.text) << e.title;
    }
    EXPECT_NEAR(*d.plugin->valueOf(Time, "500"), normalise(Time, std::log2(500.0f)), 1e-7);
    EXPECT_EQ(d.plugin->processor->getLatencySamples(), 0u);
}

} // namespace
