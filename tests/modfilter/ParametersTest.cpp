#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/MemoryStreams.h"
#include "effects/modfilter/Plugin.h"
#include "tests/support/EffectHarness.h"
#include "kiv/Text.h"

namespace {

using Fixture = kivtest::HandedOver<ModFilter::Plugin>;

// The digits each number parameter shows after the point, by id (-1: a list).
// The rest of the table (names, units, kinds, ranges, initial values) is the
// row's: tests/deliverables/rows/twTwinsweep.h.
const int decimals[] = {-1, -1, -1, 1, 1, 1, 1, 2, 1, 2, 1, -1, -1, -1, 1, 1, 1};

int decimalsOf(const kiv::Parameter& p)
{
    if (auto* linear = dynamic_cast<const kiv::ParameterLinear*>(&p))
        return linear->decimals;
    if (auto* log = dynamic_cast<const kiv::ParameterLog*>(&p))
        return log->decimals;
    return -1;
}

std::string text(const kiv::Parameter& p, float stored)
{
    std::ostringstream out;
    p.format(out, p.toExternal(stored));
    return out.str();
}

TEST(ModFilterParameters, DecimalsInIdOrder)
{
    Fixture f(44100);
    ASSERT_EQ(f.effect().params.size(), std::size(decimals));
    for (std::size_t i = 0; i < std::size(decimals); ++i) {
        const kiv::Parameter& p = *f.effect().params[i];
        EXPECT_EQ(p.id, i);
        EXPECT_EQ(decimalsOf(p), decimals[i]) << p.name;
    }
}

TEST(ModFilterParameters, LogBoundsAreSinglePrecisionLogarithms)
{
    Fixture f(44100);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.effect().filterCutoff.min), 0x40549a78u);
    EXPECT_NEAR(f.effect().filterCutoff.max, 14.425216f, 1e-6f);
    EXPECT_NEAR(f.effect().lfoRate.min, -5.643856f, 1e-6f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.effect().lfoRate.max), 0x408a4d3cu);
}

TEST(ModFilterParameters, PhaseUnitIsTheUtf8DegreeSign)
{
    Fixture f(44100);
    const char* unit = f.effect().lfoPhase.unit;
    ASSERT_EQ(std::strlen(unit), 2u);
    EXPECT_EQ(static_cast<unsigned char>(unit[0]), 0xC2);
    EXPECT_EQ(static_cast<unsigned char>(unit[1]), 0xB0);
}

TEST(ModFilterParameters, ListTexts)
{
    Fixture f(44100);
    const char* types[] = {"Off", "LP2", "LP4", "HP2", "HP4", "BP2", "BP4", "Notch2", "AP4+", "AP4-", "Comb+", "Comb-"};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(text(f.effect().filterType1, float(i)), types[i]);
        EXPECT_EQ(text(f.effect().filterType2, float(i)), types[i]);
    }
    const char* sync[] = {"Off",   "1/32",  "1/16",  "1/8",  "1/4",  "1/2",  "1/1",  "2/1",  "4/1",  "8/1",
                          "1/32T", "1/16T", "1/8T",  "1/4T", "1/2T", "1/1T", "2/1T", "4/1T", "8/1T", "1/32.",
                          "1/16.", "1/8.",  "1/4.",  "1/2.", "1/1.", "2/1.", "4/1.", "8/1."};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(text(f.effect().lfoSync, float(i)), sync[i]);
    const char* routings[] = {"Serial", "Parallel", "Diff"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(text(f.effect().filterRouting, float(i)), routings[i]);
    const char* waves[] = {"Triangle", "Sine", "Square", "Ramp Up", "Ramp Dn"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(f.effect().lfoWave, float(i)), waves[i]);
    EXPECT_EQ(text(f.effect().lfoStereo, 0.0f), "Off");
    EXPECT_EQ(text(f.effect().lfoStereo, 1.0f), "On");
    EXPECT_EQ(text(f.effect().filterType1, 11.4f), "Comb-");
}

TEST(ModFilterParameters, NumberTexts)
{
    Fixture f(44100);
    auto& p = f.effect();
    struct Case {
        kiv::Parameter& param;
        float stored;
        const char* expected;
    };
    const Case cases[] = {
        {p.filterBalance, 100.0f, "100.0"},
        {p.filterCutoff, p.filterCutoff.max, "22000.0"},
        {p.filterCutoff, p.filterCutoff.min, "10.0"},
        {p.filterCutoff, std::log2(1000.0f), "1000.0"},
        {p.filterOffset, -36.0f, "-36.0"},
        {p.filterQ, 50.0f, "50.0"},
        {p.filterMod, 8.0f, "8.00"},
        {p.ampMod, 12.34f, "12.3"},
        {p.lfoRate, p.lfoRate.min, "0.02"},
        {p.lfoRate, 0.0f, "1.00"},
        {p.lfoRate, p.lfoRate.max, "20.00"},
        {p.lfoPhase, 360.0f, "360.0"},
        {p.panLaw, -6.0f, "-6.0"},
        {p.mix, 55.5f, "55.5"},
        {p.output, -12.0f, "-12.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.param, c.stored), c.expected) << c.param.name;

    // Text back to a stored value goes through the log.
    EXPECT_NEAR(p.filterCutoff.fromExternal(kiv::parseFloat("1000", 4)), 9.965784f, 1e-6f);
}

TEST(ModFilterParameters, StateRoundTrip)
{
    Fixture f(44100);
    f.effect().filterType1.store(10.0f);
    f.effect().filterCutoff.store(std::log2(440.0f));
    f.effect().lfoPhase.store(90.0f);
    f.effect().panLaw.store(-3.0f);
    kivtest::MemoryOut saved;
    kiv::saveState(f.effect(), saved, 0xb493fa0c);

    Fixture g(44100);
    kivtest::MemoryIn in(saved.bytes);
    ASSERT_TRUE(kiv::loadState(g.effect(), in, 0xb493fa0c));
    for (std::size_t i = 0; i < f.effect().params.size(); ++i)
        EXPECT_EQ(g.effect().params[i]->get(), f.effect().params[i]->get()) << f.effect().params[i]->name;
    EXPECT_EQ(g.effect().pendingChanges.size(), 17u);

    kivtest::MemoryIn other(saved.bytes);
    EXPECT_FALSE(kiv::loadState(g.effect(), other, 0x12345678));
}

} // namespace
