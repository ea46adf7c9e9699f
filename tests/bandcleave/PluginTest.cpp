// Bandcleave::Plugin driven directly (tests/support/EffectHarness.h): its
// split bounds, bus names, band-count rule and block processing. The
// parameter table and texts, block splits, in-place buffers and allocation
// are checked for every deliverable by the shared suites (tests/deliverables,
// rows/twBandcleave.h).

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <xmmintrin.h>

#include "effects/bandcleave/Plugin.h"
#include "kiv/EffectTraits.h"
#include "tests/support/EffectHarness.h"

namespace {

using Bandcleave::Plugin;
using Harness = kivtest::EffectHarness<Plugin>;
using kivtest::Buses;
using Id = Plugin::Id;

static_assert(kiv::Effect<Plugin>);
static_assert(kiv::outputBusCount<Plugin> == 3 && kiv::inputBusCount<Plugin> == 1);

// A sine on the left and a cosine on the right.
template <class Sample>
Buses<Sample> signal(std::size_t frames)
{
    Buses<Sample> in = kivtest::filledBuses<Sample>(1, frames);
    for (std::size_t i = 0; i < frames; ++i) {
        in[0][0][i] = Sample(std::sin(0.05 * double(i)) * 0.5);
        in[0][1][i] = Sample(std::cos(0.31 * double(i)) * 0.25);
    }
    return in;
}

// Prepared as the adapters prepare it (rate, reset), with the first block's
// hand-over of every parameter done.
using Prepared = kivtest::HandedOver<Plugin>;

// One block without the hand-over.
template <class Sample>
Buses<Sample> runBlock(Harness& h, const Buses<Sample>& in)
{
    Buses<Sample> out = kivtest::filledBuses<Sample>(3, in[0][0].size());
    h.process(in, out, 0, static_cast<std::uint32_t>(in[0][0].size()));
    return out;
}

// The split bounds are single-precision logarithms of 20 and 22000 Hz, to the bit.
TEST(BandcleavePlugin, SplitBoundsAreSinglePrecisionLogarithms)
{
    Harness h(48000);
    for (const kiv::Parameter* q : {&h.parameter(Id::SplitFreq1), &h.parameter(Id::SplitFreq2)}) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q->min), 0x408a4d3cu) << q->name;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q->max), 0x4166cdafu) << q->name;
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(h.parameter(Id::SplitFreq1).get()), 0x4103a93eu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(h.parameter(Id::SplitFreq2).get()), 0x4166cdafu);
}

TEST(BandcleavePlugin, DeclaresOneInputAndThreeOutputs)
{
    EXPECT_STREQ(kiv::inputBusNames<Plugin>()[0], "Main In");
    const auto outs = kiv::outputBusNames<Plugin>();
    EXPECT_STREQ(outs[0], "Low Out");
    EXPECT_STREQ(outs[1], "Mid Out");
    EXPECT_STREQ(outs[2], "High Out");
}

// Two bands from a normalised "Split Freq 2" of 0.999 up (about 21846 Hz);
// modulation moves the split but never the band count.
TEST(BandcleavePlugin, BandCountFollowsTheStoredSecondSplit)
{
    struct Case {
        float shownHz;
        float modulation;
        bool threeBand;
    };
    const Case cases[] = {
        {22000.0f, 0.0f, false}, {21900.0f, 0.0f, false}, {21800.0f, 0.0f, true}, {1000.0f, 0.0f, true},
        {22000.0f, -6.0f, false}, {1000.0f, 10.0f, true},
    };
    for (const Case& c : cases) {
        Prepared h(48000);
        Plugin& p = h.effect();
        p.splitFreq2.store(std::log2(c.shownHz));
        p.splitFreq2.modulate(c.modulation);
        p.parameterChanged(1);
        p.updateDerived();
        EXPECT_EQ(p.dsp().isThreeBand(), c.threeBand) << c.shownHz << " Hz, modulation " << c.modulation;
    }
}

TEST(BandcleavePlugin, FilterOrderSelectsFourthOrder)
{
    Prepared h(48000);
    Plugin& p = h.effect();
    EXPECT_FALSE(p.dsp().isOrder4());
    p.filterOrder.store(1.0f);
    p.parameterChanged(2);
    p.updateDerived();
    EXPECT_TRUE(p.dsp().isOrder4());
    p.filterOrder.store(0.4f);
    p.parameterChanged(2);
    p.updateDerived();
    EXPECT_FALSE(p.dsp().isOrder4());
    p.parameterChanged(7); // unknown ids are ignored
    p.updateDerived();
    EXPECT_EQ(h.host.requests() + h.host.transportReads, 0u);
}

// Modulating a split by one octave sounds like storing the split an octave up.
TEST(BandcleavePlugin, ModulationMovesTheSplits)
{
    Prepared modulated(48000), stored(48000);
    for (Prepared* h : {&modulated, &stored}) {
        h->set(Id::FilterOrder, 1.0f);
        h->set(Id::SplitFreq1, std::log2(250.0f));
        h->set(Id::SplitFreq2, std::log2(1000.0f));
    }
    modulated.effect().splitFreq1.modulate(1.0f);
    modulated.effect().splitFreq2.modulate(1.0f);
    modulated.effect().parameterChanged(0);
    modulated.effect().parameterChanged(1);
    modulated.effect().updateDerived();
    stored.set(Id::SplitFreq1, std::log2(500.0f));
    stored.set(Id::SplitFreq2, std::log2(2000.0f));
    EXPECT_EQ(runBlock(modulated, signal<float>(512)), runBlock(stored, signal<float>(512)));
}

TEST(BandcleavePlugin, TwoBandModeWritesZerosToTheHighOutput)
{
    for (const float order : {0.0f, 1.0f}) {
        Prepared h(44100);
        h.set(Id::FilterOrder, order);
        Buses<double> out = kivtest::filledBuses<double>(3, 256, 9.0);
        h.process(signal<double>(256), out, 0, 256);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(out[2][c], std::vector<double>(256, 0.0));
            EXPECT_NE(out[1][c], std::vector<double>(256, 0.0));
        }
    }
}

TEST(BandcleavePlugin, FloatAndDoubleBlocksAgreeUpToRounding)
{
    Prepared narrow(96000), wide(96000);
    for (Prepared* h : {&narrow, &wide})
        h->set(Id::SplitFreq2, std::log2(4000.0f));
    const Buses<float> in = signal<float>(700);
    const Buses<float> f = runBlock(narrow, in);
    const Buses<double> d = runBlock(wide, kivtest::convertBuses<double>(in));
    for (std::size_t bus = 0; bus < 3; ++bus)
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < 700; ++i)
                ASSERT_EQ(f[bus][c][i], static_cast<float>(d[bus][c][i]));
}

TEST(BandcleavePlugin, MissingChannelsAndBadRatesLeaveEverythingAlone)
{
    Prepared h(48000), reference(48000);
    Plugin& p = h.effect();
    p.setSampleRate(0);
    p.setSampleRate(-44100);

    // The high output with one channel only; an absent input.
    std::array<std::vector<float>, 8> data;
    data.fill(std::vector<float>(64, 5.0f));
    std::array<std::array<float*, 2>, 4> pointers;
    std::array<kiv::AudioBus<float>, 4> views;
    for (std::size_t bus = 0; bus < 4; ++bus) {
        pointers[bus] = {data[2 * bus].data(), data[2 * bus + 1].data()};
        views[bus] = {false, pointers[bus].data(), 2};
    }
    views[3].channelCount = 1;
    const auto before = data;
    p.process(&views[0], &views[1], 64);
    EXPECT_EQ(data, before);
    p.process<float>(nullptr, &views[1], 64);
    EXPECT_EQ(data, before);

    EXPECT_EQ(runBlock(h, signal<float>(256)), runBlock(reference, signal<float>(256)));
}

// The block runs with flush-to-zero: a decaying tail ends in exact zeros
// instead of subnormal numbers, and the caller's MXCSR is restored afterwards.
TEST(BandcleavePlugin, TailsFlushToZeroInsideTheBlockOnly)
{
    Prepared h(48000);
    Buses<double> in = kivtest::filledBuses<double>(1, 1 << 15);
    in[0][0][0] = in[0][1][0] = 1.0;
    const unsigned int csr = _mm_getcsr() & ~0x8040u;
    _mm_setcsr(csr);
    const Buses<double> out = runBlock(h, in);
    EXPECT_EQ(_mm_getcsr(), csr);
    for (const auto& bus : out)
        for (const std::vector<double>& channel : bus) {
            for (const double s : channel)
                ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL);
            EXPECT_EQ(channel.back(), 0.0);
        }
}

// At 22.05 and 44.1 kHz the top of the split range reaches or passes the
// Nyquist frequency; the splits are designed just below it and stay stable.
TEST(BandcleavePlugin, HighSplitsStayFiniteAtLowRates)
{
    for (const std::int32_t rate : {22050, 44100})
        for (const float order : {0.0f, 1.0f})
            for (const float split2 : {22000.0f, 21800.0f, 12000.0f}) {
                Prepared h(rate);
                h.set(Id::FilterOrder, order);
                h.set(Id::SplitFreq1, std::log2(22000.0f));
                h.set(Id::SplitFreq2, std::log2(split2));
                Buses<float> in = kivtest::filledBuses<float>(1, 1 << 15);
                for (std::size_t i = 0; i < in[0][0].size(); ++i)
                    in[0][0][i] = in[0][1][i] = (i & 1) ? 1.0f : -1.0f;
                for (const auto& bus : runBlock(h, in))
                    for (const std::vector<float>& channel : bus)
                        for (const float s : channel)
                            ASSERT_TRUE(std::isfinite(s) && std::abs(s) < 4.0f)
                                << rate << " Hz, order " << order << ", split 2 " << split2;
            }
}

} // namespace
