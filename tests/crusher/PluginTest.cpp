#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "kiv/Text.h"

namespace {

using namespace CrusherTest;
using Crusher::Plugin;

std::string text(const kiv::Parameter& p, float shown)
{
    std::ostringstream out;
    p.format(out, shown);
    return out.str();
}

TEST(CrusherPlugin, ParameterTable)
{
    NullHost host;
    Plugin p(host);
    ASSERT_EQ(p.params.size(), 2u);
    const kiv::Parameter& reso = *p.params[0];
    const kiv::Parameter& deci = *p.params[1];
    EXPECT_EQ(reso.id, 0u);
    EXPECT_STREQ(reso.name, "Resolution");
    EXPECT_STREQ(reso.unit, "bits");
    EXPECT_EQ(reso.kind, kiv::Continuous);
    EXPECT_TRUE(reso.automatable);
    EXPECT_EQ(reso.min, 1.0f);
    EXPECT_EQ(reso.max, 17.0f);
    EXPECT_EQ(reso.get(), 17.0f);
    EXPECT_EQ(deci.id, 1u);
    EXPECT_STREQ(deci.name, "Decimate");
    EXPECT_STREQ(deci.unit, "Hz");
    EXPECT_EQ(deci.kind, kiv::Continuous);
    EXPECT_TRUE(deci.automatable);
    EXPECT_EQ(deci.min, 6.64385605f);
    EXPECT_EQ(deci.max, 15.2877121f);
    EXPECT_EQ(deci.get(), 15.2877121f);
    EXPECT_EQ(deci.min, std::log2(100.0f));
    EXPECT_EQ(deci.max, std::log2(40000.0f));
}

TEST(CrusherPlugin, ResolutionTextIsOffWhereTheQuantiserIsBypassed)
{
    NullHost host;
    Plugin p(host);
    const struct {
        float shown;
        const char* text;
    } cases[] = {
        {17.0f, "<off>"}, {16.5f, "<off>"}, {std::nextafter(16.0f, 17.0f), "<off>"}, {16.0f, "16.0"},
        {1.0f, "1.0"},    {8.25f, "8.3"},   {std::numeric_limits<float>::quiet_NaN(), "?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(p.resolution, c.shown), c.text) << c.shown;
    EXPECT_EQ(p.resolution.fromExternal(12.5f), 12.5f);
    EXPECT_EQ(p.resolution.toExternal(12.5f), 12.5f);
    EXPECT_EQ(text(p.decimate, p.decimate.toExternal(p.decimate.get())), "40000.0");
}

TEST(CrusherPlugin, DefaultsDelayByOneFrame)
{
    Harness h;
    const Stereo in = ramp(16);
    const Stereo out = h.run(in);
    EXPECT_EQ(out.left[0], 0.0);
    EXPECT_EQ(out.right[0], 0.0);
    for (std::size_t i = 1; i < 16; ++i) {
        EXPECT_EQ(out.left[i], in.left[i - 1]);
        EXPECT_EQ(out.right[i], in.right[i - 1]);
    }
}

// The adapters construct the effect in memory they do not clear and may run a
// block before the first hand-over: the constructor defines what it reads.
TEST(CrusherPlugin, FirstBlockBeforeHandOverIsAlreadyRight)
{
    for (unsigned char fill : {0x00, 0xa5, 0xff}) {
        NullHost host;
        alignas(Plugin) unsigned char storage[sizeof(Plugin)];
        std::memset(storage, fill, sizeof storage);
        Plugin* p = new (storage) Plugin(host);
        p->setSampleRate(44100);
        p->reset();
        std::vector<double> l{0.1, 0.2, 0.3, 0.4}, r{-0.1, -0.2, -0.3, -0.4}, ol(4), orr(4);
        processBlock<double>(*p, l.data(), r.data(), ol.data(), orr.data(), 4);
        EXPECT_EQ(ol, (std::vector<double>{0.0, 0.1, 0.2, 0.3})) << int(fill);
        EXPECT_EQ(orr, (std::vector<double>{0.0, -0.1, -0.2, -0.3})) << int(fill);
        EXPECT_EQ(host.latencyCalls, 0);
        p->~Plugin();
    }
}

TEST(CrusherPlugin, QuantisesAtSeveralDepths)
{
    const struct {
        float bits;
        std::vector<double> in, out;
    } cases[] = {
        {1, {0.25, -0.25, 0.75, 0.3, -0.8}, {0.0, 0.0, 1.0, 0.5, -1.0}},
        {4, {0.03125, 0.09375, 0.5, -0.46}, {0.0, 0.125, 0.5, -0.4375}},
        {8, {1.0 / 512, 3.0 / 512, -5.0 / 512}, {0.0, 2.0 / 256, -2.0 / 256}},
        {16, {1.0 / 131072, 3.0 / 131072}, {0.0, 2.0 / 65536}},
        {16.5f, {0.3, -0.123}, {0.3, -0.123}},
    };
    for (const auto& c : cases) {
        Harness h;
        h.set(h.effect.resolution, c.bits);
        Stereo in{c.in, c.in};
        in.left.push_back(0.0); // one more frame to see the last value through the hold
        in.right.push_back(0.0);
        const Stereo out = h.run(in);
        for (std::size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(out.left[i + 1], c.out[i]) << c.bits << " " << c.in[i];
            EXPECT_EQ(out.right[i + 1], c.out[i]) << c.bits << " " << c.in[i];
        }
    }
}

TEST(CrusherPlugin, ModulatedResolutionIsClamped)
{
    Harness h;
    h.effect.resolution.modulate(-30.0f); // 17 - 30, clamped to 1 bit
    const Stereo out = h.run(Stereo{{0.3, 0.0}, {0.8, 0.0}});
    EXPECT_EQ(out.left[1], 0.5);
    EXPECT_EQ(out.right[1], 1.0);
}

TEST(CrusherPlugin, QuantiserIgnoresTheHostRoundingMode)
{
    Stereo in{{0.25, -0.25, 0.75, -0.75, 0.3, 0.0}, {1.25, -1.75, 0.5, -0.5, 0.125, 0.0}};
    Harness reference;
    reference.set(reference.effect.resolution, 1.0f);
    const Stereo expected = reference.run(in);
    EXPECT_EQ(expected.left, (std::vector<double>{0, 0, 0, 1, -1, 0.5}));
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        Harness h;
        h.set(h.effect.resolution, 1.0f);
        h.effect.dispatchPendingChanges(h.effect);
        Stereo out{std::vector<double>(6), std::vector<double>(6)};
        const int saved = std::fegetround();
        std::fesetround(mode);
        processBlock<float>(h.effect, in.left.data(), in.right.data(), out.left.data(), out.right.data(), 6);
        std::fesetround(saved);
        EXPECT_EQ(out.left, expected.left) << mode;
        EXPECT_EQ(out.right, expected.right) << mode;
    }
}

TEST(CrusherPlugin, HoldPatternsFromTheDecimateRate)
{
    const struct {
        std::int32_t rate;
        float hz;
        std::int32_t period;
        std::vector<double> out; // for the input 1, 2, 3, ...
    } cases[] = {
        {44100, 40000, 2, {0, 1, 2, 3, 4, 5}},
        {44100, 30000, 3, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 36000, 3, {0, 1.5, 1.5, 3, 4.5, 4.5, 6}},
        {44100, 10000, 9, {0, 0, 0, 0, 4.5, 4.5, 4.5, 4.5, 4.5, 9, 9, 9, 9, 13.5}},
        {96000, 40000, 5, {0, 0, 2.5, 2.5, 2.5, 5, 5}},
        {48000, 24000, 4, {0, 0, 2, 2, 4, 4}},
    };
    for (const auto& c : cases) {
        Harness h(c.rate);
        h.set(h.effect.decimate, c.hz);
        const Stereo out = h.run(ramp(c.out.size()));
        EXPECT_EQ(h.effect.sampleHold.period, c.period) << c.hz;
        EXPECT_EQ(out.left, c.out) << c.rate << " " << c.hz;
        for (std::size_t i = 0; i < c.out.size(); ++i)
            EXPECT_EQ(out.right[i], -c.out[i]);
    }
}

TEST(CrusherPlugin, HundredHertzHoldsEachValueFor441Frames)
{
    Harness h;
    h.set(h.effect.decimate, 100.0f);
    const Stereo out = h.run(ramp(2000));
    for (std::size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(out.left[i], static_cast<double>(i / 441 * 441)) << i;
}

TEST(CrusherPlugin, SampleRateSetsTheHoldPeriod)
{
    Harness h(96000);
    EXPECT_EQ(h.effect.sampleHold.period, 5);
    h.effect.setSampleRate(0); // refused
    EXPECT_EQ(h.effect.sampleRate, 96000.0);
    h.effect.setSampleRate(48000);
    EXPECT_EQ(h.effect.sampleHold.period, 2);
}

Stereo noise(std::size_t frames)
{
    Stereo s{std::vector<double>(frames), std::vector<double>(frames)};
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        s.left[i] = static_cast<float>((state >> 8) * (2.0 / 16777216.0) - 1.0);
        s.right[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    }
    return s;
}

TEST(CrusherPlugin, OutputDoesNotDependOnTheBlockSize)
{
    const struct {
        float bits, hz;
    } settings[] = {{17, 30000}, {8, 10000}, {5.5f, 7777}, {12, 1000}};
    const Stereo in = noise(3000);
    for (const auto& s : settings) {
        Stereo first;
        for (std::size_t block : {1, 7, 512}) {
            Harness h;
            h.set(h.effect.resolution, s.bits);
            h.set(h.effect.decimate, s.hz);
            const Stereo out = h.run(in, block);
            if (block == 1) {
                first = out;
                continue;
            }
            EXPECT_EQ(out.left, first.left) << s.bits << " " << s.hz << " block " << block;
            EXPECT_EQ(out.right, first.right) << s.bits << " " << s.hz << " block " << block;
        }
    }
}

TEST(CrusherPlugin, EmptyBlocksChangeNothing)
{
    const Stereo in = noise(100);
    Harness a, b;
    a.set(a.effect.decimate, 30000.0f);
    b.set(b.effect.decimate, 30000.0f);
    const Stereo whole = a.run(in);
    b.effect.dispatchPendingChanges(b.effect);
    Stereo parts{std::vector<double>(100), std::vector<double>(100)};
    processBlock<double>(b.effect, in.left.data(), in.right.data(), parts.left.data(), parts.right.data(), 37);
    for (int i = 0; i < 3; ++i)
        processBlock<double>(b.effect, nullptr, nullptr, nullptr, nullptr, 0);
    processBlock<double>(b.effect, &in.left[37], &in.right[37], &parts.left[37], &parts.right[37], 63);
    EXPECT_EQ(parts.left, whole.left);
    EXPECT_EQ(parts.right, whole.right);
}

TEST(CrusherPlugin, FloatBusesNarrowTheDoubleResult)
{
    const Stereo in = noise(500);
    Harness a, b;
    for (Harness* h : {&a, &b}) {
        h->set(h->effect.resolution, 6.3f);
        h->set(h->effect.decimate, 13000.0f);
    }
    const Stereo wide = a.run<double>(in);
    const Stereo narrow = b.run<float>(in);
    for (std::size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(narrow.left[i], static_cast<double>(static_cast<float>(wide.left[i]))) << i;
        ASSERT_EQ(narrow.right[i], static_cast<double>(static_cast<float>(wide.right[i]))) << i;
    }
}

TEST(CrusherPlugin, ResetStartsANewHoldPeriodFromZero)
{
    Harness h;
    h.set(h.effect.decimate, 30000.0f);
    h.run(ramp(4));
    h.effect.reset();
    const Stereo out = h.run(ramp(3));
    EXPECT_EQ(out.left, (std::vector<double>{0, 1.5, 1.5}));
}

TEST(CrusherPlugin, ProcessesInPlace)
{
    Harness h;
    h.set(h.effect.resolution, 1.0f);
    h.effect.dispatchPendingChanges(h.effect);
    std::vector<float> l{0.3f, 0.8f, 0.0f}, r{-0.3f, -0.8f, 0.0f};
    float* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    h.effect.process(&in, &out, 3);
    EXPECT_EQ(l, (std::vector<float>{0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(r, (std::vector<float>{0.0f, -0.5f, -1.0f}));
}

} // namespace
