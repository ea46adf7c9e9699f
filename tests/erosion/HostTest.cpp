// The built twErosion library in both test hosts (CLAP, VST3 with 32- and
// 64-bit samples): what it sounds like at the settings a user hears first,
// its output against the plain model of its arithmetic, and what each
// standard shows of its parameters and state.
#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HostDrivers.h"
#include "Reference.h"

namespace {

using namespace ErosionHost;
using ErosionTest::constant;
using ErosionTest::noiseSignal;

// Empty fixture: each typed test below runs once per driver in Drivers, with TypeParam naming the
// driver.
template <class Driver>
class TwErosion : public ::testing::Test {};

// Name generator for the typed suite, so each test is labelled by the driver's own name rather
// than by its index in the type list.
struct DriverNames {
    template <class Driver>
    static std::string GetName(int)
    {
        return Driver::name;
    }
};

using Drivers = ::testing::Types<ClapDriver, Vst3Driver<float>, Vst3Driver<double>>;
TYPED_TEST_SUITE(TwErosion, Drivers, DriverNames);

// Kept in double: the model's phasor angle uses a float-rounded 2π instead, which is why the
// expected angles below spell that value out.
constexpr double pi = 3.14159265358979323846;

// Amplitude of the component at `cyclesPerFrame` in v[from, to).
double amplitude(const std::vector<double>& v, double cyclesPerFrame, std::size_t from, std::size_t to)
{
    // A single-bin DFT: the input is correlated with a sine and a cosine at the one frequency, so
    // the phase of the component does not matter.
    double s = 0.0, c = 0.0;
    for (std::size_t i = from; i < to; ++i) {
        s += v[i] * std::sin(2.0 * pi * cyclesPerFrame * static_cast<double>(i));
        c += v[i] * std::cos(2.0 * pi * cyclesPerFrame * static_cast<double>(i));
    }
    // Scaling by 2/N turns the correlation into a peak amplitude when the window holds whole
    // cycles; e.g. amplitude A over 48000 frames at 1000/48000 (1000 cycles) gives sqrt(s² + c²) =
    // 24000 A.
    return 2.0 / static_cast<double>(to - from) * std::sqrt(s * s + c * c);
}

// In ring mode the output is (m x - x) * depth + x, so at depth 0 every source returns the input
// itself, sample for sample, across 300-frame blocks.
TYPED_TEST(TwErosion, RingModAtDepthZeroPassesTheInput)
{
    const Stereo in = noiseSignal(2000, 11);
    for (const float source : {0.0f, 1.0f, 2.0f}) {
        TypeParam d;
        d.set(Mode, 1);
        d.set(Source, source);
        d.set(Depth, 0);
        const Stereo out = d.run(in, 300);
        for (std::size_t i = 0; i < in.left.size(); ++i) {
            ASSERT_EQ(out.left[i], static_cast<float>(in.left[i])) << source << " frame " << i;
            ASSERT_EQ(out.right[i], static_cast<float>(in.right[i])) << source << " frame " << i;
        }
    }
}

TYPED_TEST(TwErosion, RingModWithTheSineAtFullDepthIsTheModulator)
{
    // A constant 0.5 times the sine: (m x - x) x 1 + x = m x. The phasor's
    // radius is renormalised once a block by a one-step reciprocal square
    // root, which holds it within 0.2 % of 1 (at 0.99833); the phase is exact.
    TypeParam d(48000.0);
    d.set(Mode, 1);
    d.set(Source, 2);
    d.set(Depth, 100);
    // Frequency is stored as log2 Hz, so 1000 Hz is posted as its logarithm.
    d.set(Frequency, std::log2(1000.0f));
    const Stereo out = d.run(constant(48000, 0.5, 0.5));
    // The angle per frame uses the same float-rounded 2π that the model and the plug-in use, so
    // the expected phase matches theirs.
    const double theta = 6.2831854820251465 * (1000.0 / 48000.0);
    for (std::size_t i = 0; i < out.left.size(); ++i) {
        // The tolerance is 0.2 % of the amplitude, the most the once-per-block radius
        // renormalisation can leave.
        ASSERT_NEAR(out.left[i], 0.5 * std::sin(theta * static_cast<double>(i)), 0.5 * 0.002) << i;
        // The sine is one value shared by both lanes, so equal inputs give equal channels exactly.
        ASSERT_EQ(out.right[i], out.left[i]) << i;
    }
    // 48000 frames at 1000 Hz are exactly 1000 cycles, so the single-bin measure is not smeared by
    // a partial cycle.
    EXPECT_NEAR(amplitude(out.left, 1000.0 / 48000.0, 0, 48000), 0.5, 0.5 * 0.002);
    // All of it at the modulator's frequency.
    double power = 0.0;
    for (const double v : out.left)
        power += v * v;
    // sqrt(2 × mean power) is the amplitude of a pure sine; equality to 1e-6 shows no power lies
    // at any other frequency.
    EXPECT_NEAR(std::sqrt(2.0 * power / 48000.0), amplitude(out.left, 1000.0 / 48000.0, 0, 48000), 1e-6);
}

// At depth 0 the read delay is always 0, so the output is the difference of the leaky integrator:
// (1 - z^-1) / (1 - 0.9999 z^-1), whatever the source.
TYPED_TEST(TwErosion, NormalAtDepthZeroIsAGentleHighPass)
{
    for (const float source : {0.0f, 2.0f}) {
        // A step decays as 0.9999^n...
        TypeParam step;
        step.set(Source, source);
        step.set(Depth, 0);
        // A step of +1 on the left and -1 on the right; the right must mirror the left exactly.
        const Stereo out = step.run(constant(30000, 1.0, -1.0));
        for (std::size_t i = 0; i < out.left.size(); ++i) {
            // The integrator holds 1 + 0.9999 + … + 0.9999^n, and the difference of two successive
            // sums is 0.9999^n; frame 0 gives 1.
            ASSERT_NEAR(out.left[i], std::pow(0.9999, static_cast<double>(i)), 2e-6) << source << " " << i;
            ASSERT_EQ(out.right[i], -out.left[i]) << source << " " << i;
        }
        // ...and a 1 kHz sine passes at unit gain: |1 - z^-1| / |1 - 0.9999 z^-1|,
        // 1.00005 there (the leak lifts high frequencies by 2 / 1.9999).
        TypeParam sine;
        sine.set(Source, source);
        sine.set(Depth, 0);
        Stereo in = constant(48000, 0.0, 0.0);
        for (std::size_t i = 0; i < in.left.size(); ++i)
            in.left[i] = in.right[i] = 0.5 * std::sin(2.0 * pi * 1000.0 / 48000.0 * static_cast<double>(i));
        const Stereo y = sine.run(in);
        const double w = 2.0 * pi * 1000.0 / 48000.0;
        // |1 - e^-iw|² = 2 - 2 cos w and |1 - 0.9999 e^-iw|² = 1 - 2 × 0.9999 cos w + 0.9999²,
        // evaluated at 1 kHz and 48 kHz.
        const double gain = std::sqrt((2.0 - 2.0 * std::cos(w)) / (1.0 - 2.0 * 0.9999 * std::cos(w) + 0.9999 * 0.9999));
        EXPECT_NEAR(gain, 1.00005, 1e-6);
        // Measured from frame 4800 to the end: 43200 frames, 900 whole cycles.
        EXPECT_NEAR(amplitude(y.left, 1000.0 / 48000.0, 4800, 48000), 0.5 * gain, 1e-7) << source;
    }
}

// The plug-in and the model through the same blocks: bit for bit.
template <class Driver>
void expectModel(Driver& d, ErosionTest::Reference& model, const Stereo& in, std::size_t blockFrames,
                 const char* what)
{
    using Sample = typename Driver::Sample;
    // The plug-in processes the signal in blocks of blockFrames; the model below uses the same
    // boundaries, because the phasor is renormalised once per block.
    const Stereo out = d.run(in, blockFrames);
    // Sized like the input so the model can write each block at its own offset.
    Stereo want = in;
    for (std::size_t start = 0; start < in.left.size(); start += blockFrames) {
        const std::size_t n = std::min(blockFrames, in.left.size() - start);
        std::vector<double> l(n), r(n);
        for (std::size_t i = 0; i < n; ++i) {
            // The input is rounded through the driver's sample type, so the model sees the samples
            // the plug-in actually received.
            l[i] = static_cast<Sample>(in.left[start + i]);
            r[i] = static_cast<Sample>(in.right[start + i]);
        }
        model.block(l.data(), r.data(), want.left.data() + start, want.right.data() + start,
                    static_cast<std::uint32_t>(n));
    }
    for (std::size_t i = 0; i < in.left.size(); ++i) {
        // The model works in double; its output is rounded to the driver's sample type before the
        // exact comparison.
        ASSERT_EQ(out.left[i], static_cast<Sample>(want.left[i])) << what << " frame " << i;
        ASSERT_EQ(out.right[i], static_cast<Sample>(want.right[i])) << what << " frame " << i;
    }
}

TYPED_TEST(TwErosion, FollowsTheModelInEveryModeAndSource)
{
    // Each case is a label and the settings shared by the plug-in and the model.
    const struct {
        const char* what;
        ErosionTest::Settings s;
    } cases[] = {
        {"normal noise", {48000, 0, 0, 9.6438560f, 0, 50}},
        {"normal wide noise", {48000, 0, 1, std::log2(2000.0f), 80, 100}},
        {"normal sine", {44100, 0, 2, std::log2(3000.0f), 0, 100}},
        {"ring noise", {48000, 1, 0, std::log2(300.0f), 50, 100}},
        {"ring wide noise", {96000, 1, 1, 9.6438560f, 100, 70}},
        {"ring sine", {48000, 1, 2, std::log2(440.0f), 0, 100}},
    };
    Stereo in = noiseSignal(6000, 4);
    in.right = in.left; // the same input on both channels shows the modulation apart
    for (const auto& c : cases) {
        // Built at the case's sample rate, so the delay line and coefficients match the model's.
        TypeParam d(c.s.rate);
        d.set(Mode, static_cast<float>(c.s.mode));
        d.set(Source, static_cast<float>(c.s.source));
        d.set(Frequency, c.s.frequency);
        d.set(Q, c.s.q);
        d.set(Depth, c.s.depth);
        ErosionTest::Reference model(c.s);
        expectModel(d, model, in, 512, c.what);
        // The continuous parameters must still hold their values after processing; each failure
        // names the case and the id.
        for (const std::uint32_t id : {Frequency, Q, Depth})
            EXPECT_TRUE(d.holds(id, id == Frequency ? c.s.frequency : id == Q ? c.s.q : c.s.depth)) << c.what << id;

        // Mono noise and the sine modulate both channels alike, wide noise does not.
        TypeParam again(c.s.rate);
        again.set(Mode, static_cast<float>(c.s.mode));
        again.set(Source, static_cast<float>(c.s.source));
        again.set(Frequency, c.s.frequency);
        again.set(Q, c.s.q);
        again.set(Depth, c.s.depth);
        const Stereo out = again.run(in);
        // With identical input channels, the outputs can differ only through different modulation
        // per lane, which only wide noise (source 1) gives.
        EXPECT_EQ(out.left == out.right, c.s.source != 1) << c.what;
    }
}

// Only the noise sources are tested: the sine is renormalised once per block, so its output can
// depend on block size, while noise must not.
TYPED_TEST(TwErosion, NoiseIsReproducibleAcrossFreshInstances)
{
    const Stereo in = noiseSignal(5000, 9);
    for (const float source : {0.0f, 1.0f}) {
        TypeParam a, b;
        for (TypeParam* d : {&a, &b}) {
            d->set(Source, source);
            d->set(Depth, 100);
            d->set(Q, 50);
        }
        // One instance runs the whole input at once, the other in blocks of 97 frames; the noise
        // must give identical output either way.
        const Stereo first = a.run(in), second = b.run(in, 97);
        EXPECT_EQ(first.left, second.left) << source;
        EXPECT_EQ(first.right, second.right) << source;
    }
}

TYPED_TEST(TwErosion, AStandingReadStaysFinite)
{
    // At 44100 Hz this depth makes the largest delay exactly 2 samples; the
    // sine starts at 0, so the first frame reads at a delay of exactly 1 after
    // the reset's 0 and the read position stands still.
    const float depth = std::bit_cast<float>(0x410b1aa9u);
    // The comment above holds only at 44100 Hz.
    TypeParam d(44100.0);
    d.set(Source, 2);
    d.set(Depth, depth);
    ErosionTest::Settings s;
    s.source = 2;
    s.depth = depth;
    ErosionTest::Reference model(s);
    // Guards the premise: this bit pattern must give a depth of exactly 2 samples; there the first
    // frame's delay is (0 + 1) × 2 / 2 = 1, so the read position does not move.
    ASSERT_EQ(model.depthAmount, 2.0f);
    const Stereo in = noiseSignal(4096, 2);
    expectModel(d, model, in, 256, "standing read");
    ASSERT_TRUE(d.holds(Depth, depth));
    // A second run on the same instance continues from the state left by the model comparison.
    const Stereo out = d.run(in);
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
}

TYPED_TEST(TwErosion, StateRoundTrip)
{
    TypeParam a;
    a.set(Mode, 1);
    a.set(Source, 1);
    a.set(Frequency, std::log2(5000.0f));
    a.set(Q, 75);
    a.set(Depth, 25);
    // Audio is run before saving, so the state comes from an instance that has processed audio.
    a.run(noiseSignal(100));
    const std::vector<std::uint8_t> bytes = a.save();

    TypeParam b;
    // The fresh instance must accept the bytes and show the saved parameter values.
    ASSERT_TRUE(b.load(bytes));
    EXPECT_TRUE(b.holds(Mode, 1));
    EXPECT_TRUE(b.holds(Source, 1));
    EXPECT_TRUE(b.holds(Q, 75));
    EXPECT_TRUE(b.holds(Depth, 25));
    // Saving the loaded instance again must give the same bytes.
    EXPECT_EQ(b.save(), bytes);

    // The loaded instance sounds as one set to the same values.
    TypeParam c;
    c.set(Mode, 1);
    c.set(Source, 1);
    c.set(Frequency, std::log2(5000.0f));
    c.set(Q, 75);
    c.set(Depth, 25);
    const Stereo in = noiseSignal(3000, 6);
    // Both instances are fresh apart from their parameters, so matching output shows that the load
    // leaves the noise and filters where setting the values directly does.
    const Stereo fromState = b.run(in), fromSet = c.run(in);
    EXPECT_EQ(fromState.left, fromSet.left);
    EXPECT_EQ(fromState.right, fromSet.right);
}

TEST(TwErosionClap, DescriptorParametersAndTexts)
{
    ClapDriver d;
    EXPECT_STREQ(d.host.descriptor()->id, "twErosion");
    EXPECT_STREQ(d.host.descriptor()->name, "twErosion");
    // Five parameters with ids 0 to 4, in the order of names below.
    ASSERT_EQ(d.host.paramCount(), 5u);
    const char* names[] = {"Mode", "Source", "Frequency", "Q", "Depth"};
    for (std::uint32_t i = 0; i < 5; ++i) {
        const clap_param_info info = *d.host.paramInfo(i);
        EXPECT_EQ(info.id, i);
        EXPECT_STREQ(info.name, names[i]);
        EXPECT_EQ(info.min_value, static_cast<double>(storedRange(i).min)) << names[i];
        EXPECT_EQ(info.max_value, static_cast<double>(storedRange(i).max)) << names[i];
        // Only Mode and Source, ids 0 and 1, are stepped.
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, i < 2) << names[i];
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << names[i];
    }
    // CLAP texts carry their unit: list entries end in a space after the name, and Frequency and
    // the percentages show one decimal place, so Q 12.25 reads "12.3 %".
    const struct {
        Id id;
        double value;
        const char* text;
    } texts[] = {
        {Mode, 0, "Normal "},          {Mode, 1, "Ring Mod "},         {Source, 1, "Wide Noise "},
        {Source, 2, "Sine "},          {Frequency, std::log2(800.0f), "800.0 Hz"},
        {Frequency, std::log2(40.0f), "40.0 Hz"}, {Q, 12.25, "12.3 %"}, {Depth, 50, "50.0 %"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(*d.host.valueToText(t.id, t.value), t.text) << t.id << " " << t.value;
    // Defaults as seen by the host: 800 Hz posted as log2, and Depth at 50.
    EXPECT_EQ(*d.host.paramValue(Frequency), static_cast<double>(std::log2(800.0f)));
    EXPECT_EQ(*d.host.paramValue(Depth), 50.0);
    // Parsing takes Hz text back to the stored log2 value; a list parameter parses its index.
    EXPECT_EQ(*d.host.textToValue(Frequency, "2000 Hz"), static_cast<double>(std::log2(2000.0f)));
    EXPECT_EQ(*d.host.textToValue(Source, "2"), 2.0);
    EXPECT_EQ(d.host.latency(), 0u);
}

TEST(TwErosionVst3, ClassParametersAndTexts)
{
    // The module is loaded from its built path only to read its class name.
    vst3host::Module module(kivtest::vst3Path("twErosion"));
    EXPECT_STREQ(module.classInfo2().name, "twErosion");
    Vst3Driver<float> d;
    auto& plugin = *d.plugin;
    ASSERT_EQ(plugin.controller->getParameterCount(), 5);
    const struct {
        const char* title;
        const char* unit;
        bool list;
    } expected[] = {{"Mode", "", true}, {"Source", "", true}, {"Frequency", "Hz", false}, {"Q", "%", false},
                    {"Depth", "%", false}};
    for (Steinberg::int32 i = 0; i < 5; ++i) {
        const Steinberg::Vst::ParameterInfo info = plugin.parameterInfo(i);
        EXPECT_EQ(info.id, static_cast<Steinberg::Vst::ParamID>(i));
        EXPECT_EQ(vst3host::narrow(info.title), expected[i].title);
        EXPECT_EQ(vst3host::narrow(info.units), expected[i].unit);
        // Only Mode and Source are list parameters.
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0, expected[i].list) << expected[i].title;
    }
    // VST3 texts take normalised values and carry no unit, which lives in info.units; Source 0.5
    // is the middle of its three entries.
    EXPECT_EQ(plugin.text(Mode, 1.0), "Ring Mod");
    EXPECT_EQ(plugin.text(Source, 0.5), "Wide Noise");
    EXPECT_EQ(plugin.text(Depth, 0.5), "50.0");
    EXPECT_EQ(plugin.text(Frequency, 0.0), "40.0");
    EXPECT_EQ(plugin.text(Frequency, 1.0), "16000.0");
    // Normalised Frequency is linear in octaves between 40 Hz and 16000 Hz; 800 Hz sits 20× above
    // the bottom and 20× below the top, so the expected default is 0.5.
    const double octaves = std::log2(16000.0) - std::log2(40.0);
    EXPECT_NEAR(plugin.normalized(Frequency), (std::log2(800.0) - std::log2(40.0)) / octaves, 1e-6);
    EXPECT_EQ(plugin.processor->getLatencySamples(), 0u);
}

} // namespace
