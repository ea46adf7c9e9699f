// twStereokit loaded from its built bundle by the VST3 test host.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/hosts/vst3/Vst3Host.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

// These ids follow the controller's parameter order, so index i has id i, which ClassAndParameters
// checks.
enum Id : ParamID { DelayL = 0, DelayR, Link, InvertL, InvertR, Flip, Width, Pan, Gain };

// Stored value to the normalised value a VST3 host sends.
double norm(Id id, double v)
{
    // This maps a stored value to the normalised one. Delay and Pan span -100..100, so -12.5
    // becomes 0.4375; Width spans 0..200, so 50 becomes 0.25; Gain spans -36..24 dB, so 24 becomes
    // 1.0.
    switch (id) {
    case DelayL:
    case DelayR:
    case Pan:
        return (v + 100.0) / 200.0;
    case Width:
        return v / 200.0;
    case Gain:
        return (v + 36.0) / 60.0;
    // Link, the inverts and Flip are switches whose stored 0 or 1 is already normalised.
    default:
        return v;
    }
}

// This returns the index of the first sample that is not exactly zero, or -1 when there is none;
// it is how the tests find where a delayed impulse lands.
long firstNonZero(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (v[i] != 0.0f)
            return i;
    return -1;
}

// `module` comes before `plugin` because the default initialiser of `plugin` calls into it.
// `handler` is built before the constructor body hands its address to prepare().
struct Stereokit {
    explicit Stereokit(double rate = 48000.0, int32 sampleSize = kSample32)
    {
        plugin->prepare({rate, sampleSize, 4096, &handler});
    }

    // ASSERT_EQ inside a void helper only returns from set(); the test goes on and shows the
    // failure.
    void set(Id id, double value) { ASSERT_EQ(plugin->setNormalized(id, norm(id, value)), kResultOk); }

    // A block with no input, so the matrix reaches its targets.
    void settle()
    {
        // With silent input, one 64-frame block still lets the ramped matrix reach its target
        // values.
        auto block = plugin->block<float>(64);
        plugin->process(block);
    }

    vst3host::Module module{TW_STEREOKIT_BUNDLE};
    std::unique_ptr<vst3host::Instance> plugin = module.createInstance();
    vst3host::RecordingHandler handler;
};

// This is the call the recording handler logs when the plug-in reports a latency change.
const std::string restart = "restartComponent " + std::to_string(kLatencyChanged);

TEST(StereokitVst3, ClassAndParameters)
{
    vst3host::Module module(TW_STEREOKIT_BUNDLE);
    EXPECT_STREQ(module.classInfo2().name, "twStereokit");
    auto plugin = module.createInstance();
    ASSERT_EQ(plugin->controller->getParameterCount(), 9);
    const char* names[] = {"Delay L", "Delay R", "Delay Link", "Invert L", "Invert R",
                           "Flip L-R", "Width", "Pan", "Gain"};
    for (int32 i = 0; i < 9; ++i) {
        const ParameterInfo info = plugin->parameterInfo(i);
        EXPECT_EQ(info.id, static_cast<ParamID>(i));
        EXPECT_EQ(vst3host::narrow(info.title), names[i]);
    }
    EXPECT_EQ(plugin->text(DelayL, norm(DelayL, -12.5)), "-12.5");
    EXPECT_EQ(plugin->text(Flip, 1.0), "On");
    EXPECT_EQ(plugin->text(Gain, norm(Gain, 24.0)), "24.0");
    EXPECT_NEAR(*plugin->valueOf(Width, "50"), 0.25, 1e-7);
}

TEST(StereokitVst3, ImpulseDelaysAndLatency)
{
    // Delays are in milliseconds and positive delays count from the most negative one, whose
    // magnitude is the latency. With mixed signs (100, -100) the latency is 4800 samples at 48
    // kHz, the right channel lands at 0, and the left at (100 + 100) ms = 9600.
    const struct {
        const char* what;
        double left, right;
        bool link;
        long atLeft, atRight;
        uint32 latency;
    } cases[] = {
        {"linked", 10, -50, true, 480, 480, 0},
        {"linked negative", -10, 50, true, 0, 0, 480},
        {"unlinked", 10, 20, false, 480, 960, 0},
        {"mixed sign", 100, -100, false, 9600, 0, 4800},
        {"one negative", -10, 0, false, 0, 480, 480},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh instance, so the logged calls come from that case alone.
        Stereokit s;
        s.settle();
        s.set(DelayL, c.left);
        s.set(DelayR, c.right);
        s.set(Link, c.link ? 1.0 : 0.0);
        // 12000 frames leave room for the largest delay, 9600.
        auto block = s.plugin->block<float>(12000);
        block.in(0, 0)[0] = block.in(0, 1)[0] = 1.0f;
        s.plugin->process(block);
        EXPECT_EQ(firstNonZero(block.out(0, 0), 12000), c.atLeft) << c.what;
        EXPECT_EQ(firstNonZero(block.out(0, 1), 12000), c.atRight) << c.what;
        // The impulse has to come through at unit gain, not only in the right place.
        EXPECT_NEAR(block.out(0, 0)[c.atLeft], 1.0f, 1e-6f) << c.what;
        EXPECT_NEAR(block.out(0, 1)[c.atRight], 1.0f, 1e-6f) << c.what;
        EXPECT_EQ(s.plugin->processor->getLatencySamples(), c.latency) << c.what;
        // The latency starts at 0, so exactly one restart is logged when it becomes nonzero.
        EXPECT_EQ(s.handler.calls(), c.latency ? std::vector<std::string>{restart} : std::vector<std::string>{})
            << c.what;
    }
}

TEST(StereokitVst3, RestartsOnlyWhenTheLatencyChanges)
{
    Stereokit s;
    s.settle();
    auto block = s.plugin->block<float>(32);
    const struct {
        Id id;
        double value;
        uint32 latency;
        int restarts; // in total so far
    } steps[] = {
        {DelayL, 10, 0, 0},  {DelayL, -10, 480, 1}, {DelayR, 40, 480, 1}, {Link, 0, 480, 1},
        {DelayR, -5, 480, 1}, {DelayR, -20, 960, 2}, {Link, 1, 480, 3},   {Width, 30, 480, 3},
    };
    for (const auto& step : steps) {
        s.set(step.id, step.value);
        s.plugin->process(block);
        EXPECT_EQ(s.plugin->processor->getLatencySamples(), step.latency) << step.id << " " << step.value;
        EXPECT_EQ(s.handler.calls().size(), static_cast<std::size_t>(step.restarts)) << step.id << " " << step.value;
    }
    // A state load dispatches the same values again: no restart.
    s.plugin->loadState(*s.plugin->saveState());
    s.plugin->process(block);
    // The count is still 3 from the steps above.
    EXPECT_EQ(s.handler.calls().size(), 3u);
}

TEST(StereokitVst3, NewSampleRateRecomputesDelaysAndLatency)
{
    Stereokit s(48000.0);
    s.set(DelayL, 100);
    s.set(DelayR, -100);
    s.set(Link, 0);
    s.settle();
    // Latency is the 100 ms negative delay, 4800 samples at 48 kHz.
    EXPECT_EQ(s.plugin->processor->getLatencySamples(), 4800u);

    ASSERT_EQ(s.plugin->setActive(false), kResultOk);
    ASSERT_EQ(s.plugin->setupProcessing(96000.0), kResultOk);
    ASSERT_EQ(s.plugin->setActive(true), kResultOk);
    // The same 100 ms comes to 9600 samples at 96 kHz.
    EXPECT_EQ(s.plugin->processor->getLatencySamples(), 9600u);
    // The first restart comes from the change from 0 to 4800, the second from 4800 to 9600.
    EXPECT_EQ(s.handler.calls(), (std::vector<std::string>{restart, restart}));

    auto block = s.plugin->block<float>(20000);
    block.in(0, 0)[0] = block.in(0, 1)[0] = 1.0f;
    s.plugin->process(block);
    // 200 ms at 96 kHz is 19200 samples.
    EXPECT_EQ(firstNonZero(block.out(0, 0), 20000), 19200);
    EXPECT_EQ(firstNonZero(block.out(0, 1), 20000), 0);
}

TEST(StereokitVst3, MatrixSettings)
{
    const struct {
        const char* what;
        Id id;
        double value;
        float left, right; // for the input (0.5, -0.25)
        float tolerance;
    } cases[] = {
        {"width 0", Width, 0, 0.175f, 0.175f, 1e-7f},
        {"width 200", Width, 200, 0.525f, -0.525f, 1e-7f},
        {"pan hard left", Pan, -100, 0.5f * 1.4144271570014144f, 0.0f, 1e-7f},
        {"pan hard right", Pan, 100, 0.0f, -0.25f * 1.4144271570014144f, 1e-7f},
        {"gain -36 dB", Gain, -36, 0.5f * 0.0158485f, -0.25f * 0.0158485f, 1e-8f},
        {"gain +24 dB", Gain, 24, 0.5f * 15.849216f, -0.25f * 15.849216f, 1e-5f},
        {"invert L", InvertL, 1, -0.5f, -0.25f, 1e-7f},
        {"invert R", InvertR, 1, 0.5f, 0.25f, 1e-7f},
        {"swap", Flip, 1, -0.25f, 0.5f, 1e-7f},
    };
    for (const auto& c : cases) {
        Stereokit s;
        s.set(c.id, c.value);
        // The ramp to the new setting finishes during settle(), so frame 3 of the next block is
        // already steady.
        s.settle();
        auto block = s.plugin->block<float>(4);
        for (int i = 0; i < 4; ++i) {
            block.in(0, 0)[i] = 0.5f;
            block.in(0, 1)[i] = -0.25f;
        }
        s.plugin->process(block);
        EXPECT_NEAR(block.out(0, 0)[3], c.left, c.tolerance) << c.what;
        EXPECT_NEAR(block.out(0, 1)[3], c.right, c.tolerance) << c.what;
    }
}

TEST(StereokitVst3, ChangeRampsOverOneBlockInDoublePrecision)
{
    Stereokit s(48000.0, kSample64);
    auto block = s.plugin->block<double>(100);
    // Left is 1 and right is 0 in both blocks; the input buffers are reused as they are.
    block.fillInputs([](int) { return 1.0; });
    for (int i = 0; i < 100; ++i)
        block.in(0, 1)[i] = 0.0;
    s.plugin->process(block); // fades in from silence
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(block.out(0, 0)[i], (i + 1) / 100.0, 1e-14) << i;

    s.set(Width, 0);
    s.set(Flip, 1);
    s.plugin->process(block);
    // Left moves from 1 × L to 0.7 × (L + R), right from 0 to 0.7 × (L + R).
    for (int i = 0; i < 100; ++i) {
        const double t = (i + 1) / 100.0;
        ASSERT_NEAR(block.out(0, 0)[i], 1.0 - 0.3 * t, 1e-14) << i;
        ASSERT_NEAR(block.out(0, 1)[i], 0.7 * t, 1e-14) << i;
    }
}

TEST(StereokitVst3, StateRoundTripAndForeignState)
{
    Stereokit a;
    a.set(DelayL, -37.5);
    a.set(Width, 150);
    a.set(Flip, 1);
    a.settle();
    const std::vector<uint8_t> bytes = *a.plugin->saveState();

    Stereokit b;
    ASSERT_EQ(b.plugin->loadState(bytes), kResultOk);
    EXPECT_NEAR(b.plugin->normalized(DelayL), norm(DelayL, -37.5), 1e-7);
    EXPECT_EQ(b.plugin->normalized(Flip), 1.0);
    b.settle();
    // The loaded -37.5 ms delay is 1800 samples of latency at 48 kHz.
    EXPECT_EQ(b.plugin->processor->getLatencySamples(), 1800u);

    vst3host::Module crusher(TW_CRUSHER_BUNDLE);
    auto other = crusher.createInstance();
    other->prepare();
    // Bytes saved by another plug-in have to be refused.
    EXPECT_NE(other->loadState(bytes), kResultOk) << "another plug-in's state";
}

} // namespace
