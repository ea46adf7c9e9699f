// The effect class driven directly: its output to the bit against a plain
// model, the line and the tail it reports, and recovery from bad input.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/chorus/Plugin.h"
#include "tests/chorus/Reference.h"
#include "tests/chorus/Signals.h"
#include "tests/support/EffectHarness.h"

namespace {

using namespace ChorusTest;
using Harness = kivtest::EffectHarness<Chorus::Plugin>;
using Chorus::Plugin;

// Stored values of one setting, by id (Type, Offset, Depth, Rate, Width, Mix,
// Invert); shown values converted where the parameter stores log2.
struct Setting {
    float type, offsetMs, depthMs, rateHz, width, mix, invert;
    std::vector<float> stored() const
    {
        return {type, offsetMs, std::log2(depthMs), std::log2(rateHz), width, mix, invert};
    }
};

// Applies a setting to the effect (posting every id that changes) and to the
// model (changing the same ids in ascending order, as the hand-over does).
void apply(Harness& h, Reference& ref, const Setting& s)
{
    const std::vector<float> values = s.stored();
    std::vector<std::uint32_t> changed;
    for (std::uint32_t id = 0; id < 7; ++id)
        if (ref.stored[id] != values[id]) {
            ref.stored[id] = values[id];
            h.post(h.parameter(id), values[id]);
            changed.push_back(id);
        }
    for (const std::uint32_t id : changed)
        ref.change(id);
}

template <class Sample>
void expectModelOutput(std::uint32_t rate, const std::vector<Setting>& settings, const char* what)
{
    Harness h(static_cast<std::int32_t>(rate));
    Reference ref;
    ref.setSampleRate(rate);
    for (std::uint32_t id = 0; id < 7; ++id)
        ref.change(id); // the first block hands every parameter over

    const std::size_t blocks[] = {1, 333, 512, 0, 64, 1024, 7, 2048};
    std::uint32_t seed = 1;
    for (const Setting& s : settings) {
        apply(h, ref, s);
        for (const std::size_t n : blocks) {
            Stereo in = noise(n, 0.8, seed++);
            for (std::size_t i = 0; i < n; ++i) { // what the host's samples hold
                in.left[i] = static_cast<double>(static_cast<Sample>(in.left[i]));
                in.right[i] = static_cast<double>(static_cast<Sample>(in.right[i]));
            }
            const Stereo out = h.run<Sample>(in, 0);
            ref.process(in.left, in.right, 0, n);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(out.left[i], static_cast<double>(static_cast<Sample>(in.left[i])))
                    << what << " frame " << i << " of a block of " << n;
                ASSERT_EQ(out.right[i], static_cast<double>(static_cast<Sample>(in.right[i])))
                    << what << " frame " << i << " of a block of " << n;
            }
        }
    }
}

// Each type from a fresh instance, then with every continuous parameter moved
// (rate changes keep the LFO phases), then through "Chorus" (which restarts
// the triangles) and back.
TEST(ChorusPlugin, OutputMatchesTheModelToTheBit)
{
    const struct {
        const char* what;
        float type;
    } types[] = {{"Chorus", 0}, {"Chorus+", 1}, {"Ensemble", 2}, {"Dim", 3}, {"Dim+", 4}, {"Wobble", 5}};
    for (const auto& t : types) {
        const std::vector<Setting> settings = {
            {t.type, 7.0f, 3.5f, 2.3f, 100.0f, 50.0f, 0.0f},
            {t.type, 40.0f, 40.0f, 10.0f, 170.0f, 100.0f, 1.0f},
            {t.type, 0.0f, 1.0f, 0.1f, 0.0f, 30.0f, 0.0f},
            {0.0f, 12.5f, 8.0f, 0.7f, 60.0f, 80.0f, 1.0f},
            {t.type, 12.5f, 8.0f, 0.7f, 60.0f, 80.0f, 1.0f},
        };
        expectModelOutput<double>(48000, settings, t.what);
        expectModelOutput<float>(44100, settings, t.what);
    }
    expectModelOutput<double>(96000, {{2.0f, 3.0f, 20.0f, 4.0f, 130.0f, 75.0f, 0.0f}}, "Ensemble at 96 kHz");
    expectModelOutput<double>(22050, {{4.0f, 40.0f, 40.0f, 6.0f, 200.0f, 90.0f, 0.0f}}, "Dim+ at 22.05 kHz");
}

TEST(ChorusPlugin, LineHoldsAFifthOfASecondAndTheLongestDelay)
{
    const struct {
        std::int32_t rate;
        std::uint32_t frames;
    } cases[] = {
        {44100, 16384}, {48000, 16384}, {96000, 32768}, {192000, 65536}, {768000, 262144},
        {8000, 2048},   {100, 32},      {40, 16},       {5, 4},          {1, 4},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        EXPECT_EQ(h.effect().delayLine.frames(), c.frames) << c.rate;
    }
}

// The longest delay at 48 kHz with Offset and Depth at 40 ms: 2 (1920 + 1920)
// frames for the "Dim" types, 1920 + 1.5154 1920 for "Chorus+", 1920 + 1920
// for "Chorus" and "Wobble", (1920 + 1.5 1920) / 5 for "Ensemble"; then the
// interpolation neighbour and about 670 frames of filter ring.
TEST(ChorusPlugin, TailCoversTheLongestDelayAndTheFilterRing)
{
    const struct {
        float type;
        std::uint32_t longest;
    } cases[] = {{0, 3840}, {1, 4829}, {2, 960}, {3, 7680}, {4, 7680}, {5, 3840}};
    for (const auto& c : cases) {
        Harness h(48000);
        h.post(h.effect().type, c.type);
        h.post(h.effect().offset, 40.0f);
        h.post(h.effect().depth, std::log2(40.0f));
        h.post(h.effect().rate, std::log2(3.0f));
        h.post(h.effect().mix, 100.0f);
        const Stereo loud = h.run(noise(48000));
        const std::uint32_t tail = h.effect().tailFrames();
        EXPECT_GE(tail, c.longest + 2 + 600) << c.type;
        EXPECT_LE(tail, c.longest + 2 + 800) << c.type;

        double peak = 0.0;
        for (std::size_t i = 0; i < loud.size(); ++i)
            peak = std::max({peak, std::fabs(loud.left[i]), std::fabs(loud.right[i])});
        const Stereo after = h.run(silence(tail + 2000));
        double late = 0.0;
        for (std::size_t i = tail; i < after.size(); ++i)
            late = std::max({late, std::fabs(after.left[i]), std::fabs(after.right[i])});
        EXPECT_LT(late, peak * 1e-4) << c.type;
    }
}

TEST(ChorusPlugin, TailFollowsTheRate)
{
    Harness a(44100), b(96000);
    a.run(silence(0), 0);
    b.run(silence(0), 0);
    // Defaults: "Chorus", 0 + 4 ms.
    EXPECT_NEAR(a.effect().tailFrames(), 176 + 2 + 620, 20);
    EXPECT_NEAR(b.effect().tailFrames(), 384 + 2 + 1330, 30);
}

// A block with NaN or infinities leaves nothing behind: the next block of
// finite input gives finite output, for every type and wherever the bad
// sample falls.
TEST(ChorusPlugin, RecoversFromNonFiniteInputWithinOneBlock)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    const std::size_t where[] = {0, 100, 255};
    for (float type = 0; type <= 5; ++type)
        for (const double value : bad)
            for (const std::size_t at : where) {
                Harness h(48000);
                h.post(h.effect().type, type);
                h.post(h.effect().offset, 1.0f);
                h.post(h.effect().depth, std::log2(2.0f));
                h.run(noise(4096));
                Stereo poisoned = noise(256, 0.5, 7);
                poisoned.left[at] = value;
                poisoned.right[std::min<std::size_t>(at + 3, 255)] = value;
                h.run(poisoned, 0);
                for (int b = 0; b < 40; ++b) {
                    const Stereo out = h.run<float>(noise(256, 0.5, 100 + b), 0);
                    for (std::size_t i = 0; i < out.size(); ++i)
                        ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i]))
                            << "type " << type << ", " << value << " at " << at << ", block " << b << " frame " << i;
                }
            }
}

TEST(ChorusPlugin, UnknownIdsChangeNothing)
{
    Harness a, b;
    a.run(silence(16), 0);
    b.run(silence(16), 0);
    for (const std::uint32_t id : {7u, 8u, 100u, 0xffffffffu})
        b.effect().parameterChanged(id);
    const Stereo in = noise(4000);
    const Stereo x = a.run(in), y = b.run(in);
    EXPECT_EQ(x.left, y.left);
    EXPECT_EQ(x.right, y.right);
}

TEST(ChorusPlugin, ResetClearsTheLineAndFiltersButKeepsThePhases)
{
    Harness h;
    h.post(h.effect().type, 5.0f);
    h.run(noise(10000));
    const double x = h.effect().lfos.unitLfo.x;
    h.effect().reset();
    EXPECT_EQ(h.effect().lfos.unitLfo.x, x);
    const Stereo out = h.run(silence(5000));
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_TRUE(out.left[i] == 0.0 && out.right[i] == 0.0) << i;
}

} // namespace
