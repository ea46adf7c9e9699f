// What twStaticut sounds like, through the built library in the CLAP test host
// (32-bit samples) and the VST3 test host (32- and 64-bit samples).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Response.h"
#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twStaticut.h"
#include "tests/support/Tone.h"

namespace {

using kivtest::Stereo;

enum Id : std::uint32_t { Type = 0, Order = 1, Cutoff = 2, Edge = 3 };

template <class Host>
class StaticutHost : public ::testing::Test {};
TYPED_TEST_SUITE(StaticutHost, kivtest::HostsOf<Staticut::Plugin>, kivtest::HostNames);

struct Design {
    const char *type, *order, *edge;
};
const Design designs[] = {
    {"0", "0", "0"}, {"0", "1", "0"}, {"0", "1", "1"}, {"0", "2", "0"}, {"0", "2", "1"},
    {"1", "0", "0"}, {"1", "1", "0"}, {"1", "1", "1"}, {"1", "2", "0"}, {"1", "2", "1"},
};

// The analogue prototype's magnitude at x times the cutoff.
double prototype(const Design& d, double x)
{
    const bool hp = d.type[0] == '1', sharp = d.edge[0] == '1';
    using namespace StaticutTest;
    switch (d.order[0]) {
    case '0':
        return hp ? onePoleHighpass(x) : onePoleLowpass(x);
    case '1': {
        const double damping = sharp ? 1.4142135623730951 : 2.0;
        return hp ? prototypeHighpass(x, damping) : prototypeLowpass(x, damping);
    }
    default: {
        const double d1 = sharp ? 0.7654 : 2.0, d2 = sharp ? 1.8478 : 2.0;
        return hp ? prototypeHighpass(x, d1) * prototypeHighpass(x, d2)
                  : prototypeLowpass(x, d1) * prototypeLowpass(x, d2);
    }
    }
}

Stereo noise(std::size_t frames, double amplitude = 1.0)
{
    Stereo s(frames);
    std::uint32_t state = 4242;
    for (std::size_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        s.left[i] = amplitude * ((state >> 8) * (2.0 / 16777216.0) - 1.0);
        state = state * 1664525u + 1013904223u;
        s.right[i] = amplitude * ((state >> 8) * (2.0 / 16777216.0) - 1.0);
    }
    return s;
}

// Five tones at once, two octaves either side of a 960 Hz cutoff, each read
// from the output by its own frequency.
TYPED_TEST(StaticutHost, ResponseAtTheCutoffAndOctavesAwayForEveryDesign)
{
    const double rate = 48000.0, cutoff = 960.0;
    const double ratios[] = {0.25, 0.5, 1.0, 2.0, 4.0};
    const std::size_t settle = 9600, span = 4800; // whole cycles of every tone
    Stereo in(settle + span);
    for (double x : ratios) {
        const std::vector<double> s = kivtest::sineWave(in.frames(), cutoff * x / rate, 0.15);
        for (std::size_t i = 0; i < in.frames(); ++i) {
            in.left[i] += s[i];
            in.right[i] -= s[i];
        }
    }
    for (const Design& d : designs) {
        TypeParam host(rate);
        host.set(Type, d.type);
        host.set(Order, d.order);
        host.set(Edge, d.edge);
        host.set(Cutoff, "960");
        const Stereo out = host.run(in);
        for (double x : ratios) {
            const double f = cutoff * x / rate;
            const double expected = 0.15 * prototype(d, x);
            for (const std::vector<double>* channel : {&out.left, &out.right}) {
                const double got = kivtest::toneAmplitude(*channel, f, settle, span);
                EXPECT_NEAR(got, expected, expected * 0.02 + 2e-6)
                    << "type " << d.type << " order " << d.order << " edge " << d.edge << " at " << x;
            }
        }
    }
}

// With Cutoff at 20 kHz, at or above half of 22.05 or 44.1 kHz, the
// high-pass stays finite; lowered, it is an ordinary high-pass again.
TYPED_TEST(StaticutHost, HighpassAtMaximumCutoffStaysFiniteAndRecovers)
{
    for (double rate : {22050.0, 44100.0})
        for (const Design& d : designs) {
            if (d.type[0] != '1')
                continue;
            TypeParam host(rate);
            host.set(Type, d.type);
            host.set(Order, d.order);
            host.set(Edge, d.edge);
            host.set(Cutoff, "20000");
            const Stereo loud = host.run(noise(static_cast<std::size_t>(rate)));
            for (std::size_t i = 0; i < loud.frames(); ++i)
                ASSERT_TRUE(std::isfinite(loud.left[i]) && std::fabs(loud.left[i]) < 4.0)
                    << rate << " order " << d.order << " edge " << d.edge << " frame " << i;

            host.set(Cutoff, "1000");
            const std::size_t frames = 2 * static_cast<std::size_t>(rate);
            const double low = 50.0 / rate, high = 5000.0 / rate;
            const std::vector<double> a = kivtest::sineWave(frames, low, 0.4), b = kivtest::sineWave(frames, high, 0.4);
            Stereo in(frames);
            for (std::size_t i = 0; i < frames; ++i)
                in.left[i] = in.right[i] = a[i] + b[i];
            const Stereo out = host.run(in);
            const std::size_t from = frames / 2, span = static_cast<std::size_t>(rate); // whole cycles of both
            EXPECT_LT(kivtest::toneAmplitude(out.left, low, from, span), 0.4 * 0.06)
                << rate << " order " << d.order << " edge " << d.edge;
            // The bilinear transform's prewarped frequency axis.
            const double x = std::tan(3.141592653589793 * high) / std::tan(3.141592653589793 * 1000.0 / rate);
            const double expected = 0.4 * prototype(d, x);
            EXPECT_NEAR(kivtest::toneAmplitude(out.left, high, from, span), expected, expected * 0.01)
                << rate << " order " << d.order << " edge " << d.edge;
        }
}

// A change of Cutoff lets the filter ring on; Type, Order and Edge restart it
// from silence, so a silent input is silent at once.
TYPED_TEST(StaticutHost, CutoffKeepsTheStatesTypeOrderAndEdgeClearThem)
{
    const struct {
        Id id;
        const char* value;
        bool clears;
    } changes[] = {{Cutoff, "300", false}, {Type, "1", true}, {Order, "1", true}, {Edge, "0", true}};
    for (const auto& c : changes) {
        TypeParam host(48000.0);
        host.set(Order, "2");
        host.set(Edge, "1");
        host.set(Cutoff, "200");
        host.run(noise(4096));
        host.set(c.id, c.value);
        const Stereo out = host.run(Stereo(256));
        const double first = std::fabs(out.left[0]) + std::fabs(out.right[0]);
        double largest = 0.0;
        for (double y : out.left)
            largest = std::max(largest, std::fabs(y));
        if (c.clears) {
            EXPECT_EQ(largest, 0.0) << c.id;
        } else {
            EXPECT_GT(first, 1e-4) << c.id;
        }
    }
}

} // namespace
