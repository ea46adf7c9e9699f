// The built twReverb library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): what it passes dry, where an impulse first comes out and
// how the pre-delay moves it, the decay time against Time, silence after a
// reset, and a state round trip.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twReverb.h"
#include "tests/reverb/Signals.h"
#include "tests/support/ListingChecks.h"

namespace {

using ReverbTest::silence;
using ReverbTest::Stereo;

using enum Reverb::Plugin::Id;
// Lets the settings below use the short name PreDelay alongside the other ids brought in by the
// using-enum.
constexpr Reverb::Plugin::Id PreDelay = PreDelayTime;

template <class Host>
class TwReverb : public ::testing::Test {};
// Each type in the list is one host driver, so every TYPED_TEST below runs once per host, named
// through HostNames.
TYPED_TEST_SUITE(TwReverb, kivtest::HostsOf<Reverb::Plugin>, kivtest::HostNames);

// Fixed seeds 11 and 12 give the two channels different noise, repeated on every run.
Stereo noise(std::size_t frames) { return {ReverbTest::noise(frames, 11), ReverbTest::noise(frames, 12)}; }

Stereo impulse(std::size_t frames, float left, float right)
{
    Stereo s = silence(frames);
    s.left[0] = left;
    s.right[0] = right;
    return s;
}

// Returns x.size() when no sample is non-zero, so comparing the result with the length tests for
// exact silence.
std::size_t firstNonZero(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return i;
    return x.size();
}

// Pre-delay and damping are set to show that they leave the dry path alone; the block size 333
// does not divide 20000, so the last block is 20 frames (20000 = 60 × 333 + 20).
TYPED_TEST(TwReverb, MixZeroPassesTheInputUnchanged)
{
    TypeParam host;
    host.activate(44100.0);
    host.setShown(Mix, 0.0f);
    host.setShown(PreDelay, 40.0f);
    host.setShown(Damp, 60.0f);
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
    // Long enough to hold the latest arrival, 680 + 4800 frames, plus the tail that the shifted
    // comparison checks.
    const std::size_t frames = 12000;
    // A fresh host per render, so the direct and delayed runs start from the same state and can be
    // compared sample by sample.
    auto render = [&](float preDelayMs) {
        TypeParam host;
        host.activate(48000.0);
        host.setShown(Diffusion, 0.0f);
        host.setShown(Mix, 100.0f);
        host.setShown(PreDelay, preDelayMs);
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
        // Only frames whose shifted position still fits in the buffer are compared; ASSERT stops
        // at the first mismatch instead of reporting thousands.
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
        host.setShown(Time, ms);
        host.setShown(Mix, 100.0f);
        // The signal is the decay length plus half a second at 48 kHz, e.g. 1500 ms gives 72000 +
        // 24000 = 96000 frames.
        const auto frames = static_cast<std::size_t>(48.0f * ms) + 24000;
        const Stereo response = host.run(impulse(frames, 1.0f, 1.0f), 1024);
        const double t30 = ReverbTest::t30Seconds(response.left, 48000.0);
        // The tolerance is 12 % of Time, e.g. ±0.18 s for 1500 ms.
        EXPECT_NEAR(t30, ms / 1000.0, 0.12 * ms / 1000.0) << ms << " ms";
    }
}

TYPED_TEST(TwReverb, AfterResetSilentInputGivesExactSilence)
{
    TypeParam host;
    host.activate(48000.0);
    host.setShown(Mod, 80.0f);
    host.setShown(Damp, 50.0f);
    host.setShown(PreDelay, 30.0f);
    // The long Time leaves plenty of energy in the tank, so silence afterwards shows the reset
    // cleared it rather than the decay.
    host.setShown(Time, 20000.0f);
    host.run(noise(30000));
    host.pause();
    // Two seconds at 48 kHz, well past the pre-delay and the tap lengths.
    const Stereo out = host.run(silence(96000));
    EXPECT_EQ(firstNonZero(out.left), out.size());
    EXPECT_EQ(firstNonZero(out.right), out.size());
}

TYPED_TEST(TwReverb, StateRoundTrip)
{
    const struct {
        std::uint32_t id;
        float shown;
    } settings[] = {{PreDelay, 12.5f}, {Size, 100.0f}, {Time, 7000.0f}, {Diffusion, 2.0f}, {Mod, 35.0f},
                    {Damp, 20.0f},     {LowCut, 150.0f}, {HighCut, 6000.0f}, {Mix, 45.0f}};
    TypeParam a;
    a.activate(48000.0);
    for (const auto& c : settings)
        a.setShown(c.id, c.shown);
    // One short block hands the posted values over to the plugin before the state is saved.
    a.run(silence(64));
    const std::vector<std::uint8_t> bytes = a.save();

    TypeParam b;
    b.activate(48000.0);
    ASSERT_TRUE(b.load(bytes));
    for (const auto& c : settings)
        EXPECT_NEAR(b.storedValue(c.id), kivtest::storedOf<Reverb::Plugin>(c.id, c.shown), 1e-5) << c.id;
    b.run(silence(64));
    // Processing after the load must leave the state unchanged, so the second save gives the same
    // bytes.
    EXPECT_EQ(b.save(), bytes);
}

TEST(TwReverbClap, ParametersInListOrderWithTheirTexts)
{
    kivtest::Player<kivtest::ClapDriver> d("twReverb");
    EXPECT_STREQ(d.host.descriptor()->name, "twReverb");
    // Stored ranges and the defaults as the host reads them.
    const kivtest::ClapParam expected[] = {
        {PreDelay, "Pre Delay", 0, 100, 0, false},
        {Size, "Size", std::log2(10.0f), std::log2(160.0f), std::log2(40.0f), false},
        {Time, "Time", std::log2(100.0f), std::log2(40000.0f), std::log2(2000.0f), false},
        {Diffusion, "Diffusion", 0, 4, 4, true},
        {Mod, "Mod", 0, 100, 0, false},
        {Damp, "Damp", 0, 100, 0, false},
        {LowCut, "Low Cut", std::log2(20.0f), std::log2(2000.0f), std::log2(20.0f), false},
        {HighCut, "High Cut", std::log2(200.0f), std::log2(20000.0f), std::log2(20000.0f), false},
        {Mix, "Mix", 0, 100, 30, false},
    };
    // The entries follow the published list order (Pre Delay first), not the numeric ids.
    kivtest::expectClapParameters(d.host, expected);
    // Values are given in stored units; Diffusion has an empty unit, so its text ends with the
    // separating space.
    const kivtest::ValueText texts[] = {
        {PreDelay, 12.5, "12.5 ms"},
        {Size, std::log2(40.0f), "40.0 m"},
        {Time, std::log2(2000.0f), "2000.0 ms"},
        {Diffusion, 3.0, "3 "},
        {Mod, 50.0, "50.0 %"},
        {Damp, 0.0, "0.0 %"},
        {LowCut, std::log2(20.0f), "20.0 Hz"},
        {HighCut, std::log2(20000.0f), "20000.0 Hz"},
        {Mix, 30.0, "30.0 %"},
    };
    kivtest::expectClapTexts(d.host, texts);
    // Parsing a shown text gives the stored log2 value exactly.
    EXPECT_EQ(*d.host.textToValue(Size, "160 m"), static_cast<double>(std::log2(160.0f)));
    EXPECT_EQ(*d.host.textToValue(Diffusion, "2"), 2.0);
    EXPECT_EQ(d.host.latency(), 0u);
}

TEST(TwReverbVst3, ParametersInListOrderWithTheirTexts)
{
    kivtest::HostOf<kivtest::Vst3Driver<float>, Reverb::Plugin> d(48000.0);
    EXPECT_STREQ(d.module.classInfo2().name, "twReverb");
    // VST3 reports the unit apart from the name, so the texts below carry no unit.
    const kivtest::Vst3Param expected[] = {
        {PreDelay, "Pre Delay", "ms", false}, {Size, "Size", "m", false},         {Time, "Time", "ms", false},
        {Diffusion, "Diffusion", "", false},  {Mod, "Mod", "%", false},           {Damp, "Damp", "%", false},
        {LowCut, "Low Cut", "Hz", false},     {HighCut, "High Cut", "Hz", false}, {Mix, "Mix", "%", false},
    };
    kivtest::expectVst3Parameters(*d.plugin, expected);
    const struct {
        std::uint32_t id;
        float shown;
        const char* text;
    } texts[] = {
        {PreDelay, 100.0f, "100.0"}, {Size, 10.0f, "10.0"},     {Time, 40000.0f, "40000.0"},
        {Diffusion, 1.0f, "1"},      {Mod, 25.0f, "25.0"},      {Damp, 75.0f, "75.0"},
        {LowCut, 2000.0f, "2000.0"}, {HighCut, 200.0f, "200.0"}, {Mix, 100.0f, "100.0"},
    };
    // Each shown value is turned into its stored value before the text is asked for.
    for (const auto& t : texts)
        EXPECT_EQ(d.text(t.id, kivtest::storedOf<Reverb::Plugin>(t.id, t.shown)), t.text) << t.id;
    // The controller parses "500" into a normalised value, which must equal log2(500) normalised
    // over the Time range.
    EXPECT_NEAR(*d.plugin->valueOf(Time, "500"),
                kivtest::normaliseStored(kivtest::storedRangesOf<Reverb::Plugin>(), Time, std::log2(500.0f)), 1e-7);
    EXPECT_EQ(d.plugin->processor->getLatencySamples(), 0u);
}

} // namespace
