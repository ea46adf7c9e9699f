// Bandcleave::Plugin through the effect contract, without an adapter: its
// parameter table, bus declaration, band-count rule and block processing.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

#include <xmmintrin.h>

#include "effects/bandcleave/Plugin.h"
#include "kiv/EffectTraits.h"
#include "tests/support/EffectHost.h"

namespace {

static_assert(kiv::Effect<Bandcleave::Plugin>);
static_assert(kiv::outputBusCount<Bandcleave::Plugin> == 3 && kiv::inputBusCount<Bandcleave::Plugin> == 1);

// One input and three output buses of two channels, as the adapters pass them.
template <class Sample>
struct Buses {
    explicit Buses(std::size_t frames)
    {
        for (auto& c : data)
            c.assign(frames, Sample(0));
        for (int bus = 0; bus < 4; ++bus) {
            pointers[bus] = {data[2 * bus].data(), data[2 * bus + 1].data()};
            views[bus] = {false, pointers[bus].data(), 2};
        }
        for (std::size_t i = 0; i < frames; ++i) {
            data[0][i] = Sample(std::sin(0.05 * double(i)) * 0.5);
            data[1][i] = Sample(std::cos(0.31 * double(i)) * 0.25);
        }
    }
    void run(Bandcleave::Plugin& p) { p.process(&views[0], &views[1], static_cast<std::uint32_t>(data[0].size())); }
    const std::vector<Sample>& out(int bus, int channel) const { return data[2 + 2 * bus + channel]; }

    std::array<std::vector<Sample>, 8> data;
    std::array<std::array<Sample*, 2>, 4> pointers;
    std::array<kiv::AudioBus<Sample>, 4> views;
};

void prepare(Bandcleave::Plugin& p, std::int32_t rate)
{
    p.setSampleRate(rate);
    p.reset();
    for (std::uint32_t id = 0; id < 3; ++id)
        p.parameterChanged(id);
}

TEST(BandcleavePlugin, ParameterTable)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin p(host);
    struct Row {
        std::uint32_t id;
        const char* name;
        const char* unit;
        std::int32_t kind;
        bool automatable;
        std::uint32_t min, max, initial; // float bit patterns
    };
    const Row rows[] = {
        {2, "Filter Order", "", kiv::List, true, std::bit_cast<std::uint32_t>(0.0f),
         std::bit_cast<std::uint32_t>(1.0f), std::bit_cast<std::uint32_t>(0.0f)},
        {0, "Split Freq 1", "Hz", kiv::Continuous, true, 0x408a4d3c, 0x4166cdaf, 0x4103a93e},
        {1, "Split Freq 2", "Hz", kiv::Continuous, true, 0x408a4d3c, 0x4166cdaf, 0x4166cdaf},
    };
    ASSERT_EQ(p.params.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const kiv::Parameter& q = *p.params[i];
        const Row& r = rows[i];
        EXPECT_EQ(q.id, r.id);
        EXPECT_STREQ(q.name, r.name);
        EXPECT_STREQ(q.unit, r.unit);
        EXPECT_EQ(q.kind, r.kind);
        EXPECT_EQ(q.automatable, r.automatable);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q.min), r.min) << q.name;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q.max), r.max) << q.name;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(q.get()), r.initial) << q.name;
    }
    std::ostringstream text;
    p.filterOrder.format(text, 0.0f);
    p.filterOrder.format(text, 1.0f);
    p.splitFreq1.format(text, p.splitFreq1.toExternal(p.splitFreq1.get()));
    EXPECT_EQ(text.str(), "24300.0");
}

TEST(BandcleavePlugin, DeclaresOneInputAndThreeOutputs)
{
    EXPECT_STREQ(kiv::inputBusNames<Bandcleave::Plugin>()[0], "Main In");
    const auto outs = kiv::outputBusNames<Bandcleave::Plugin>();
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
        kivtest::EffectHost host;
        Bandcleave::Plugin p(host);
        prepare(p, 48000);
        p.splitFreq2.store(std::log2(c.shownHz));
        p.splitFreq2.modulate(c.modulation);
        p.parameterChanged(1);
        EXPECT_EQ(p.dsp().isThreeBand(), c.threeBand) << c.shownHz << " Hz, modulation " << c.modulation;
    }
}

TEST(BandcleavePlugin, FilterOrderSelectsFourthOrder)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin p(host);
    prepare(p, 48000);
    EXPECT_FALSE(p.dsp().isOrder4());
    p.filterOrder.store(1.0f);
    p.parameterChanged(2);
    EXPECT_TRUE(p.dsp().isOrder4());
    p.filterOrder.store(0.4f);
    p.parameterChanged(2);
    EXPECT_FALSE(p.dsp().isOrder4());
    p.parameterChanged(7); // unknown ids are ignored
    EXPECT_EQ(host.requests() + host.transportReads, 0u);
}

// Modulating a split by one octave sounds like storing the split an octave up.
TEST(BandcleavePlugin, ModulationMovesTheSplits)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin modulated(host), stored(host);
    for (Bandcleave::Plugin* p : {&modulated, &stored}) {
        p->filterOrder.store(1.0f);
        p->splitFreq1.store(std::log2(250.0f));
        p->splitFreq2.store(std::log2(1000.0f));
        prepare(*p, 48000);
    }
    modulated.splitFreq1.modulate(1.0f);
    modulated.splitFreq2.modulate(1.0f);
    modulated.parameterChanged(0);
    modulated.parameterChanged(1);
    stored.splitFreq1.store(std::log2(500.0f));
    stored.splitFreq2.store(std::log2(2000.0f));
    stored.parameterChanged(0);
    stored.parameterChanged(1);
    Buses<float> a(512), b(512);
    a.run(modulated);
    b.run(stored);
    EXPECT_EQ(a.data, b.data);
}

TEST(BandcleavePlugin, TwoBandModeWritesZerosToTheHighOutput)
{
    for (const float order : {0.0f, 1.0f}) {
        kivtest::EffectHost host;
        Bandcleave::Plugin p(host);
        p.filterOrder.store(order);
        prepare(p, 44100);
        Buses<double> b(256);
        for (int c = 0; c < 2; ++c)
            std::fill(b.data[6 + c].begin(), b.data[6 + c].end(), 9.0);
        b.run(p);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(b.out(2, c), std::vector<double>(256, 0.0));
            EXPECT_NE(b.out(1, c), std::vector<double>(256, 0.0));
        }
        EXPECT_FALSE(b.views[3].silent);
    }
}

TEST(BandcleavePlugin, FloatAndDoubleBlocksAgreeUpToRounding)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin narrow(host), wide(host);
    for (Bandcleave::Plugin* p : {&narrow, &wide}) {
        p->splitFreq2.store(std::log2(4000.0f));
        prepare(*p, 96000);
    }
    Buses<float> f(700);
    Buses<double> d(700);
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < 700; ++i)
            d.data[c][i] = f.data[c][i];
    f.run(narrow);
    d.run(wide);
    for (int k = 2; k < 8; ++k)
        for (std::size_t i = 0; i < 700; ++i)
            ASSERT_EQ(f.data[k][i], static_cast<float>(d.data[k][i]));
}

TEST(BandcleavePlugin, MissingChannelsAndBadRatesLeaveEverythingAlone)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin p(host), reference(host);
    prepare(p, 48000);
    prepare(reference, 48000);
    p.setSampleRate(0);
    p.setSampleRate(-44100);

    Buses<float> crippled(64);
    crippled.views[3].channelCount = 1;
    for (auto& c : crippled.data)
        std::fill(c.begin(), c.end(), 5.0f);
    const auto before = crippled.data;
    crippled.run(p);
    EXPECT_EQ(crippled.data, before);
    p.process<float>(nullptr, &crippled.views[1], 64);
    EXPECT_EQ(crippled.data, before);

    Buses<float> a(256), b(256);
    a.run(p);
    b.run(reference);
    EXPECT_EQ(a.data, b.data);
}

// The block runs with flush-to-zero: a decaying tail ends in exact zeros
// instead of subnormal numbers, and the caller's MXCSR is restored afterwards.
TEST(BandcleavePlugin, TailsFlushToZeroInsideTheBlockOnly)
{
    kivtest::EffectHost host;
    Bandcleave::Plugin p(host);
    prepare(p, 48000);
    Buses<double> b(1 << 15);
    for (int c = 0; c < 2; ++c)
        std::fill(b.data[c].begin(), b.data[c].end(), 0.0);
    b.data[0][0] = b.data[1][0] = 1.0;
    const unsigned int csr = _mm_getcsr() & ~0x8040u;
    _mm_setcsr(csr);
    b.run(p);
    EXPECT_EQ(_mm_getcsr(), csr);
    for (int k = 2; k < 8; ++k) {
        for (const double s : b.data[k])
            ASSERT_NE(std::fpclassify(s), FP_SUBNORMAL);
        EXPECT_EQ(b.data[k].back(), 0.0);
    }
}

// At 22.05 and 44.1 kHz the top of the split range reaches or passes the
// Nyquist frequency; the splits are designed just below it and stay stable.
TEST(BandcleavePlugin, HighSplitsStayFiniteAtLowRates)
{
    for (const std::int32_t rate : {22050, 44100})
        for (const float order : {0.0f, 1.0f})
            for (const float split2 : {22000.0f, 21800.0f, 12000.0f}) {
                kivtest::EffectHost host;
                Bandcleave::Plugin p(host);
                p.filterOrder.store(order);
                p.splitFreq1.store(std::log2(22000.0f));
                p.splitFreq2.store(std::log2(split2));
                prepare(p, rate);
                Buses<float> b(1 << 15);
                for (std::size_t i = 0; i < b.data[0].size(); ++i)
                    b.data[0][i] = b.data[1][i] = (i & 1) ? 1.0f : -1.0f;
                b.run(p);
                for (int k = 2; k < 8; ++k)
                    for (const float s : b.data[k])
                        ASSERT_TRUE(std::isfinite(s) && std::abs(s) < 4.0f)
                            << rate << " Hz, order " << order << ", split 2 " << split2;
            }
}

} // namespace
