// twCrusher loaded from its built bundle by the VST3 test host.
#include <cfenv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/vst3/Vst3Host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// These ids assume Resolution is parameter 0 and Decimate is parameter 1. `ClassAndParameterText`
// checks that order through the titles.
constexpr ParamID Resolution = 0;
constexpr ParamID Decimate = 1;

// Maps 1 to 17 bits linearly onto the normalized range 0 to 1, so 8.5 bits becomes 0.46875.
double bits(double b) { return (b - 1.0) / 16.0; }
// Normalizes log2 of the frequency between the plugin's single-precision bounds, so 100 Hz maps to
// 0 and 40000 Hz maps to 1.
double hz(float f)
{
    const float lo = std::log2(100.0f), hi = std::log2(40000.0f);
    return (std::log2(f) - lo) / (hi - lo);
}

// `module` is declared before `plugin` because the instance is created from it during member
// initialisation.
struct Crusher {
    explicit Crusher(double rate = 44100.0, int32 sampleSize = kSample32)
    {
        plugin->prepare({rate, sampleSize, 4096, &handler});
    }
    vst3host::Module module{TW_CRUSHER_BUNDLE};
    std::unique_ptr<vst3host::Instance> plugin = module.createInstance();
    vst3host::RecordingHandler handler;
};

TEST(CrusherVst3, ClassAndParameterText)
{
    Crusher c;
    EXPECT_STREQ(c.module.classInfo2().name, "twCrusher");
    ASSERT_EQ(c.plugin->controller->getParameterCount(), 2);
    EXPECT_EQ(vst3host::narrow(c.plugin->parameterInfo(0).title), "Resolution");
    EXPECT_EQ(vst3host::narrow(c.plugin->parameterInfo(0).units), "bits");
    EXPECT_EQ(vst3host::narrow(c.plugin->parameterInfo(1).title), "Decimate");
    EXPECT_EQ(vst3host::narrow(c.plugin->parameterInfo(1).units), "Hz");
    // Normalized 1.0 is 17 bits and 0.0 is 1 bit, both of which read through the parameter's text.
    EXPECT_EQ(c.plugin->text(Resolution, 1.0), "<off>");
    EXPECT_EQ(c.plugin->text(Resolution, bits(16.5)), "<off>");
    EXPECT_EQ(c.plugin->text(Resolution, bits(16.0)), "16.0");
    EXPECT_EQ(c.plugin->text(Resolution, 0.0), "1.0");
    EXPECT_EQ(c.plugin->text(Decimate, 1.0), "40000.0");
    EXPECT_NEAR(*c.plugin->valueOf(Resolution, "8.5"), bits(8.5), 1e-7);
    EXPECT_NEAR(*c.plugin->valueOf(Decimate, "1000"), hz(1000.0f), 1e-6);
}

TEST(CrusherVst3, DefaultsAreAOneFrameDelayWithoutLatency)
{
    Crusher c;
    auto block = c.plugin->block<float>(32);
    block.fillInputs([](int i) { return 0.01 * (i + 1); });
    c.plugin->process(block);
    EXPECT_EQ(block.out(0, 0)[0], 0.0f);
    for (int i = 1; i < 32; ++i)
        EXPECT_EQ(block.out(0, 0)[i], block.in(0, 0)[i - 1]) << i;
    // There must be no latency, and the handler must record no calls during this block.
    EXPECT_EQ(c.plugin->processor->getLatencySamples(), 0u);
    EXPECT_TRUE(c.handler.calls().empty());
}

TEST(CrusherVst3, QuantisesAtSeveralDepths)
{
    const struct {
        double bits;
        std::vector<float> in, out;
    } cases[] = {
        {1, {0.25f, -0.25f, 0.75f, 0.3f}, {0.0f, 0.0f, 1.0f, 0.5f}},
        {3, {0.0625f, 0.1875f, -0.3f, 0.99f}, {0.0f, 0.25f, -0.25f, 1.0f}},
        {8, {1.0f / 512, 3.0f / 512, 0.123f}, {0.0f, 2.0f / 256, 31.0f / 256}},
        {16, {1.0f / 131072, 3.0f / 131072}, {0.0f, 2.0f / 65536}},
        {17, {0.3f, 1.0f / 131072}, {0.3f, 1.0f / 131072}},
    };
    // Each case gets one extra frame, because the default hold delays every value by one frame.
    for (const auto& q : cases) {
        Crusher c;
        c.plugin->setNormalized(Resolution, bits(q.bits));
        const int n = static_cast<int>(q.in.size()) + 1;
        auto block = c.plugin->block<float>(n);
        for (int i = 0; i + 1 < n; ++i)
            block.in(0, 0)[i] = block.in(0, 1)[i] = q.in[i];
        c.plugin->process(block);
        for (int i = 0; i + 1 < n; ++i) {
            EXPECT_EQ(block.out(0, 0)[i + 1], q.out[i]) << q.bits << " " << q.in[i];
            EXPECT_EQ(block.out(0, 1)[i + 1], q.out[i]) << q.bits << " " << q.in[i];
        }
    }
}

TEST(CrusherVst3, HoldPatterns)
{
    const struct {
        double rate;
        float hz;
        std::vector<double> out; // for the input 1, 2, 3, ... (doubles, 64-bit buses)
    } cases[] = {
        {44100, 40000, {0, 1, 2, 3, 4, 5}},
        {44100, 30000, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 10000, {0, 0, 0, 0, 4.5, 4.5, 4.5, 4.5, 4.5, 9, 9}},
        {96000, 40000, {0, 0, 2.5, 2.5, 2.5, 5, 5, 7.5}},
        {48000, 12000, {0, 0, 0, 0, 4, 4, 4, 4, 8}},
    };
    for (const auto& h : cases) {
        // These cases use 64-bit buses, so the held half-way values such as 4.5 stay exact. At
        // 44100 Hz, 10000 Hz holds each value for 4.5 frames.
        Crusher c(h.rate, kSample64);
        c.plugin->setNormalized(Decimate, hz(h.hz));
        const int n = static_cast<int>(h.out.size());
        auto block = c.plugin->block<double>(n);
        block.fillInputs([](int i) { return i + 1.0; });
        c.plugin->process(block);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(block.out(0, 0)[i], h.out[i]) << h.rate << " " << h.hz << " frame " << i;
    }

    // 100 Hz at 44100 Hz: each value lasts 441 frames.
    Crusher c;
    // Normalized 0 is the 100 Hz bottom of the range, so each value lasts 441 frames.
    c.plugin->setNormalized(Decimate, 0.0);
    auto block = c.plugin->block<float>(1400);
    block.fillInputs([](int i) { return (i + 1) / 2048.0; });
    c.plugin->process(block);
    for (int i = 0; i < 1400; ++i)
        ASSERT_EQ(block.out(0, 0)[i], (i / 441 * 441) / 2048.0f) << i;
}

// The same signal in blocks of 1, 7 and 512 frames gives the same output.
TEST(CrusherVst3, OutputDoesNotDependOnTheBlockSize)
{
    // The input is a sum of two sines. The settings cover the quantiser off, fractional bits and
    // several hold periods.
    const int total = 3000;
    std::vector<float> input(total);
    for (int i = 0; i < total; ++i)
        input[i] = static_cast<float>(std::sin(0.031 * i) * 0.8 + std::sin(0.37 * i) * 0.15);
    const struct {
        double bits;
        float hz;
    } settings[] = {{17, 30000}, {6.5, 7000}, {12, 1000}, {4, 36000}};
    for (const auto& s : settings) {
        std::vector<std::vector<float>> outputs;
        for (int blockSize : {1, 7, 512}) {
            // Each block size gets a fresh instance, and single-frame blocks serve as the
            // reference.
            Crusher c;
            c.plugin->setNormalized(Resolution, bits(s.bits));
            c.plugin->setNormalized(Decimate, hz(s.hz));
            std::vector<float> out;
            for (int at = 0; at < total; at += blockSize) {
                const int n = std::min(blockSize, total - at);
                auto block = c.plugin->block<float>(n);
                block.fillInputs([&](int i) { return input[at + i]; });
                c.plugin->process(block);
                out.insert(out.end(), block.out(0, 0), block.out(0, 0) + n);
            }
            outputs.push_back(out);
        }
        EXPECT_EQ(outputs[1], outputs[0]) << s.bits << " " << s.hz << ": 7 against 1";
        EXPECT_EQ(outputs[2], outputs[0]) << s.bits << " " << s.hz << ": 512 against 1";
    }
}

TEST(CrusherVst3, HostRoundingModeDoesNotChangeTheQuantiser)
{
    const std::vector<float> in{0.25f, -0.25f, 0.75f, -0.75f, 1.25f, -1.25f, 0.0f};
    // The expected outputs are delayed one frame. 1.25 times 2 is the tie 2.5, which rounds to 2
    // and gives 1.0, in every rounding mode. Vector equality treats -0.0f and 0.0f as equal.
    const std::vector<float> expected{0.0f, 0.0f, -0.0f, 1.0f, -1.0f, 1.0f, -1.0f};
    for (int mode : {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        Crusher c;
        c.plugin->setNormalized(Resolution, bits(1));
        auto block = c.plugin->block<float>(7);
        for (int i = 0; i < 7; ++i)
            block.in(0, 0)[i] = block.in(0, 1)[i] = in[i];
        const int saved = std::fegetround();
        std::fesetround(mode);
        c.plugin->process(block);
        std::fesetround(saved);
        EXPECT_EQ(std::vector<float>(block.out(0, 0), block.out(0, 0) + 7), expected) << mode;
    }
}

// The saved bytes restore both normalized values within float precision. Resolution's text must
// read back as "5.5".
TEST(CrusherVst3, StateRoundTrip)
{
    Crusher a;
    a.plugin->setNormalized(Resolution, bits(5.5));
    a.plugin->setNormalized(Decimate, hz(2000.0f));
    const std::vector<uint8_t> bytes = *a.plugin->saveState();
    Crusher b;
    ASSERT_EQ(b.plugin->loadState(bytes), kResultOk);
    EXPECT_NEAR(b.plugin->normalized(Resolution), bits(5.5), 1e-7);
    EXPECT_NEAR(b.plugin->normalized(Decimate), hz(2000.0f), 1e-6);
    EXPECT_EQ(b.plugin->text(Resolution, b.plugin->normalized(Resolution)), "5.5");
}

} // namespace
