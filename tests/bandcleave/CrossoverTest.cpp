// The crossover DSP on its own: band shapes against their closed forms, the
// allpass sum, signs, exact short responses, state handling and stability.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "effects/bandcleave/Crossover.h"
#include "effects/bandcleave/LinkwitzRiley.h"
#include "kiv/dsp/FlushToZero.h"
#include "tests/bandcleave/Response.h"

namespace {

using Bandcleave::Crossover;
using Bandcleave::warpedCutoff;
using BandcleaveTest::Mode;
using BandcleaveTest::Response;
using BandcleaveTest::transfer;

constexpr double rate = 48000.0;
constexpr double period = 1.0 / rate;

template <class Sample>
struct Block {
    explicit Block(std::size_t frames, Sample fill = 0) : in{}, out{}
    {
        for (auto& c : in)
            c.assign(frames, 0);
        for (auto& bus : out)
            for (auto& c : bus)
                c.assign(frames, fill);
    }
    void run(Crossover& x, std::size_t from, std::size_t frames)
    {
        Sample* const ptr[3][2] = {{out[0][0].data() + from, out[0][1].data() + from},
                                   {out[1][0].data() + from, out[1][1].data() + from},
                                   {out[2][0].data() + from, out[2][1].data() + from}};
        x.process(in[0].data() + from, in[1].data() + from, ptr, static_cast<std::uint32_t>(frames));
    }
    void run(Crossover& x) { run(x, 0, in[0].size()); }

    std::array<std::vector<Sample>, 2> in;
    std::array<std::array<std::vector<Sample>, 2>, 3> out;
};

// Left gets a unit impulse, right the same scaled by -0.5; a power-of-two
// scale is exact for normal numbers, so the right lane must be exactly -0.5
// times the left until the tail decays into the subnormal range.
std::array<Response, 3> impulseResponses(Crossover& x, std::size_t frames = 1 << 15)
{
    Block<double> b(frames);
    b.in[0][0] = 1.0;
    b.in[1][0] = -0.5;
    b.run(x);
    for (int bus = 0; bus < 3; ++bus)
        for (std::size_t i = 0; i < frames; ++i)
            if (std::abs(b.out[bus][0][i]) > 1e-280 &&
                b.out[bus][1][i] != -0.5 * b.out[bus][0][i]) {
                ADD_FAILURE() << "lanes differ on bus " << bus << " at frame " << i;
                break;
            }
    return {b.out[0][0], b.out[1][0], b.out[2][0]};
}

Crossover makeCrossover(bool order4, bool threeBand, double split1, double split2)
{
    Crossover x;
    x.setSplit1(warpedCutoff(static_cast<float>(split1), period));
    x.setSplit2(warpedCutoff(static_cast<float>(split2), period));
    x.setOrder4(order4);
    x.setThreeBand(threeBand);
    return x;
}

std::vector<double> noise(std::size_t frames, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    std::vector<double> v(frames);
    for (double& s : v)
        s = dist(gen);
    return v;
}

class CrossoverModes : public ::testing::TestWithParam<Mode> {};

TEST_P(CrossoverModes, OutputsSumToAnAllpass)
{
    const Mode m = GetParam();
    Crossover x = makeCrossover(m.order4, m.threeBand, m.split1, m.split2);
    const auto h = impulseResponses(x);
    const Response sum = BandcleaveTest::add(BandcleaveTest::add(h[0], h[1]), h[2]);
    for (double f = 10.0; f < rate / 2; f *= 1.25)
        EXPECT_NEAR(std::abs(transfer(sum, f, rate)), 1.0, 1e-9) << "at " << f << " Hz";
}

TEST_P(CrossoverModes, BandMagnitudesFollowTheirClosedForms)
{
    const Mode m = GetParam();
    Crossover x = makeCrossover(m.order4, m.threeBand, m.split1, m.split2);
    const auto h = impulseResponses(x);
    const int order = m.order4 ? 4 : 2;
    const double g1 = warpedCutoff(static_cast<float>(m.split1), period);
    const double g2 = warpedCutoff(static_cast<float>(m.split2), period);
    for (const double f : {50.0, 300.0, 1000.0, 2500.0, 7000.0, 16000.0}) {
        const auto b1 = BandcleaveTest::lrMagnitudes(order, g1, f, rate);
        const auto b2 = BandcleaveTest::lrMagnitudes(order, g2, f, rate);
        // Three bands: the low band's allpass leaves its magnitude alone.
        const std::array<double, 3> expected = m.threeBand
            ? std::array<double, 3>{b1.low, b2.low * b1.high, b2.high * b1.high}
            : std::array<double, 3>{b1.low, b1.high, 0.0};
        for (int bus = 0; bus < 3; ++bus)
            EXPECT_NEAR(std::abs(transfer(h[bus], f, rate)), expected[bus], 1e-9) << "bus " << bus << " at " << f;
    }
    if (!m.threeBand) {
        for (const double s : h[2])
            ASSERT_EQ(s, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bandcleave, CrossoverModes,
                         ::testing::Values(Mode{false, false, 300, 3000}, Mode{false, true, 300, 3000},
                                           Mode{true, false, 300, 3000}, Mode{true, true, 300, 3000},
                                           Mode{false, true, 150, 12000}, Mode{true, true, 150, 12000},
                                           // split 2 below split 1 is not reordered
                                           Mode{false, true, 3000, 300}, Mode{true, true, 3000, 300}));

// Second order inverts the upper band, fourth order does not. Values are the
// real part of the response at DC, at the Nyquist frequency, or well between
// the splits (100 Hz and 10 kHz) where the mid band is nearly flat.
TEST(Crossover, BandSigns)
{
    struct Case {
        bool order4;
        bool threeBand;
        int bus;
        double freq;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {false, false, 0, 0.0, 1.0, 1e-9},       {false, false, 1, rate / 2, -1.0, 1e-9},
        {false, true, 0, 0.0, 1.0, 1e-9},        {false, true, 1, 1000.0, -1.0, 0.05},
        {false, true, 2, rate / 2, 1.0, 1e-9},   {true, false, 0, 0.0, 1.0, 1e-9},
        {true, false, 1, rate / 2, 1.0, 1e-9},   {true, true, 0, 0.0, 1.0, 1e-9},
        {true, true, 1, 1000.0, 1.0, 0.05},      {true, true, 2, rate / 2, 1.0, 1e-9},
    };
    for (const Case& c : cases) {
        Crossover x = makeCrossover(c.order4, c.threeBand, 100.0, 10000.0);
        const auto h = impulseResponses(x);
        EXPECT_NEAR(transfer(h[c.bus], c.freq, rate).real(), c.expected, c.tolerance)
            << "order " << (c.order4 ? 4 : 2) << (c.threeBand ? " three" : " two") << " bands, bus " << c.bus;
    }
}

// At g = 1 (a split at a quarter of the sample rate) the first-order sections
// become FIR: LP1 = (1 + z^-1)/2, HP1 = (1 - z^-1)/2, the allpass a pure delay,
// and the second-order responses are short and exact in binary.
TEST(Crossover, SecondOrderResponsesAtAQuarterOfTheRateAreExact)
{
    struct Case {
        bool threeBand;
        std::array<std::array<double, 6>, 3> expected;
    };
    const Case cases[] = {
        {false,
         {{{0.25, 0.5, 0.25, 0, 0, 0}, {-0.25, 0.5, -0.25, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}}},
        {true,
         {{{0, 0.25, 0.5, 0.25, 0, 0},
           {-0.0625, 0, 0.125, 0, -0.0625, 0},
           {0.0625, -0.25, 0.375, -0.25, 0.0625, 0}}}},
    };
    for (const Case& c : cases) {
        Crossover x;
        x.setSplit1(1.0);
        x.setSplit2(1.0);
        x.setThreeBand(c.threeBand);
        const auto h = impulseResponses(x, 64);
        for (int bus = 0; bus < 3; ++bus)
            for (std::size_t i = 0; i < 64; ++i)
                EXPECT_EQ(h[bus][i], i < 6 ? c.expected[bus][i] : 0.0) << "bus " << bus << " frame " << i;
    }
}

TEST(Crossover, SplitBlocksEqualOneBlockAndFloatRoundsTheDoublePath)
{
    for (const bool order4 : {false, true})
        for (const bool threeBand : {false, true}) {
            constexpr std::size_t frames = 1000;
            const auto left = noise(frames, 1);
            const auto right = noise(frames, 2);
            Block<double> whole(frames), parts(frames);
            Block<float> narrow(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                // float-representable inputs, so both paths see the same numbers
                narrow.in[0][i] = static_cast<float>(left[i]);
                narrow.in[1][i] = static_cast<float>(right[i]);
                whole.in[0][i] = parts.in[0][i] = narrow.in[0][i];
                whole.in[1][i] = parts.in[1][i] = narrow.in[1][i];
            }
            Crossover a = makeCrossover(order4, threeBand, 400, 4000);
            Crossover b = a;
            Crossover c = a;
            whole.run(a);
            std::size_t from = 0;
            for (const std::size_t n : {1, 0, 127, 256, 616}) {
                parts.run(b, from, n);
                from += n;
            }
            narrow.run(c);
            for (int bus = 0; bus < 3; ++bus)
                for (int ch = 0; ch < 2; ++ch) {
                    ASSERT_EQ(whole.out[bus][ch], parts.out[bus][ch]);
                    for (std::size_t i = 0; i < frames; ++i)
                        ASSERT_EQ(narrow.out[bus][ch][i], static_cast<float>(whole.out[bus][ch][i]));
                }
        }
}

TEST(Crossover, BusZeroMayShareTheInputBuffers)
{
    constexpr std::size_t frames = 512;
    Block<double> apart(frames);
    apart.in[0] = noise(frames, 3);
    apart.in[1] = noise(frames, 4);
    Block<double> shared = apart;
    Crossover a = makeCrossover(true, true, 500, 5000);
    Crossover b = a;
    apart.run(a);
    double* const ptr[3][2] = {{shared.in[0].data(), shared.in[1].data()},
                               {shared.out[1][0].data(), shared.out[1][1].data()},
                               {shared.out[2][0].data(), shared.out[2][1].data()}};
    b.process(shared.in[0].data(), shared.in[1].data(), ptr, frames);
    EXPECT_EQ(shared.in[0], apart.out[0][0]);
    EXPECT_EQ(shared.in[1], apart.out[0][1]);
    EXPECT_EQ(shared.out[1][0], apart.out[1][0]);
    EXPECT_EQ(shared.out[2][1], apart.out[2][1]);
}

// A mode change keeps every state: the filters the new mode uses continue
// where they stopped, and those it leaves are untouched until they return.
TEST(Crossover, ModeChangesKeepFilterStates)
{
    constexpr std::size_t frames = 300;
    Block<double> first(frames), other(frames), last(frames), refLast(frames);
    first.in = {noise(frames, 5), noise(frames, 6)};
    other.in = {noise(frames, 7), noise(frames, 8)};
    last.in = refLast.in = {noise(frames, 9), noise(frames, 10)};

    for (const bool order4 : {false, true}) {
        Crossover switched = makeCrossover(order4, true, 700, 6000);
        Crossover steady = switched;
        first.run(switched);
        first.run(steady);
        switched.setOrder4(!order4); // only the other order's filters run here
        other.run(switched);
        switched.setOrder4(order4);
        last.run(switched);
        refLast.run(steady);
        for (int bus = 0; bus < 3; ++bus)
            EXPECT_EQ(last.out[bus][0], refLast.out[bus][0]) << "order " << (order4 ? 4 : 2) << " bus " << bus;
    }
}

TEST(Crossover, ResetClearsEveryStateAndZeroFramesChangeNothing)
{
    const Crossover fresh = makeCrossover(false, true, 250, 2500);
    Block<double> busy(400);
    busy.in = {noise(400, 11), noise(400, 12)};
    Crossover used = fresh;
    for (const bool order4 : {false, true})
        for (const bool threeBand : {false, true}) {
            used.setOrder4(order4);
            used.setThreeBand(threeBand);
            busy.run(used);
        }
    used.reset();

    // Nothing is written and no state moves in a block of zero frames.
    Block<double> empty(4, 7.0);
    empty.in[0][0] = 1.0;
    empty.run(used, 0, 0);
    for (const auto& bus : empty.out)
        for (const auto& c : bus)
            EXPECT_EQ(c, std::vector<double>(4, 7.0));

    for (const bool order4 : {false, true})
        for (const bool threeBand : {false, true}) {
            Crossover a = used;
            Crossover b = fresh;
            a.setOrder4(order4);
            a.setThreeBand(threeBand);
            b.setOrder4(order4);
            b.setThreeBand(threeBand);
            EXPECT_EQ(impulseResponses(a, 256), impulseResponses(b, 256));
        }
}

// A moved split ends on its target's design exactly: second order at once,
// fourth order after its glide. A long silence afterwards flushes the states
// to zero, so that the impulse responses show the coefficients alone.
TEST(Crossover, MovedSplitsEndOnTheTargetDesign)
{
    for (const bool order4 : {false, true}) {
        Crossover moved = makeCrossover(order4, true, 20000, 40);
        Block<double> sound(256);
        sound.in = {noise(256, 15), noise(256, 16)};
        sound.run(moved);
        moved.setSplit1(warpedCutoff(150.0f, period));
        moved.setSplit2(warpedCutoff(9000.0f, period));
        {
            const kiv::ScopedFlushToZero flushToZero;
            Block<double> silence(1 << 16);
            silence.run(moved);
        }
        Crossover direct = makeCrossover(order4, true, 150, 9000);
        EXPECT_EQ(impulseResponses(moved, 512), impulseResponses(direct, 512)) << "order " << (order4 ? 4 : 2);
    }
}

// Fourth-order filters left with signal keep it while second order plays;
// a split moved meanwhile reaches them as a glide once they play again, not
// as a jump under their old states, which cracked well above either split
// held steady.
TEST(Crossover, FourthOrderResumesAfterASplitMovedWithoutACrack)
{
    constexpr std::size_t frames = 8192, paused = 4096, resumed = 4160;
    Block<double> b(frames);
    b.in = {noise(frames, 17), noise(frames, 18)};
    double steadyPeak = 0.0;
    for (const double split : {22000.0, 20.0}) {
        Crossover steady = makeCrossover(true, false, split, 22000);
        Block<double> s = b;
        s.run(steady);
        for (std::size_t i = resumed; i < frames; ++i)
            steadyPeak = std::max({steadyPeak, std::abs(s.out[0][0][i]), std::abs(s.out[1][0][i])});
    }
    Crossover x = makeCrossover(true, false, 22000, 22000);
    b.run(x, 0, paused);
    x.setOrder4(false);
    x.setSplit1(warpedCutoff(20.0f, period));
    b.run(x, paused, resumed - paused);
    x.setOrder4(true);
    b.run(x, resumed, frames - resumed);
    double peak = 0.0;
    for (std::size_t i = resumed; i < frames; ++i)
        peak = std::max({peak, std::abs(b.out[0][0][i]), std::abs(b.out[1][0][i])});
    EXPECT_LE(peak, 2.0 * steadyPeak);
}

// Setting a split to the value it has changes nothing, mid-stream or not.
TEST(Crossover, ASplitSetToItsOwnValuePlaysOnUnchanged)
{
    for (const bool order4 : {false, true}) {
        constexpr std::size_t frames = 600;
        Block<double> a(frames), b(frames);
        a.in = b.in = {noise(frames, 13), noise(frames, 14)};
        Crossover again = makeCrossover(order4, true, 350, 3500);
        Crossover steady = again;
        a.run(again, 0, 200);
        b.run(steady, 0, 200);
        again.setSplit1(warpedCutoff(350.0f, period));
        again.setSplit2(warpedCutoff(3500.0f, period));
        a.run(again, 200, 400);
        b.run(steady, 200, 400);
        EXPECT_EQ(a.out, b.out) << "order " << (order4 ? 4 : 2);
    }
}

// Splits at or above the Nyquist frequency are designed at 0.49 of the rate;
// below that the design point is untouched.
TEST(Crossover, WarpedCutoffStaysBelowTheNyquistFrequency)
{
    const double limit = std::tan(0.49 * static_cast<double>(3.14159265358979f));
    EXPECT_EQ(warpedCutoff(1000.0f, period), std::tan((1000.0 * period) * 3.1415927410125732));
    EXPECT_EQ(warpedCutoff(21000.0f, 1.0 / 44100.0), std::tan((21000.0 * (1.0 / 44100.0)) * 3.1415927410125732));
    EXPECT_EQ(warpedCutoff(22000.0f, 1.0 / 44100.0), limit);
    EXPECT_EQ(warpedCutoff(22000.0f, 1.0 / 22050.0), limit);
    EXPECT_EQ(warpedCutoff(22000.0f, 1.0), limit);
    EXPECT_EQ(warpedCutoff(std::numeric_limits<float>::quiet_NaN(), period), limit);
    EXPECT_GT(limit, 0.0);
}

TEST(Crossover, SplitsAtTheNyquistFrequencyStayFinite)
{
    for (const double sampleRate : {22050.0, 44100.0})
        for (const bool order4 : {false, true})
            for (const bool threeBand : {false, true}) {
                Crossover x;
                x.setSplit1(warpedCutoff(22000.0f, 1.0 / sampleRate));
                x.setSplit2(warpedCutoff(sampleRate == 22050.0 ? 11025.0f : 22050.0f, 1.0 / sampleRate));
                x.setOrder4(order4);
                x.setThreeBand(threeBand);
                constexpr std::size_t frames = 1 << 16;
                Block<float> b(frames);
                for (std::size_t i = 0; i < frames; ++i)
                    b.in[0][i] = b.in[1][i] = (i & 1) ? 1.0f : -1.0f; // Nyquist at full scale
                b.run(x);
                for (const auto& bus : b.out)
                    for (const auto& c : bus)
                        for (const float s : c)
                            ASSERT_TRUE(std::isfinite(s) && std::abs(s) < 4.0f)
                                << sampleRate << " Hz, order " << (order4 ? 4 : 2) << ", three bands " << threeBand;
            }
}

} // namespace
