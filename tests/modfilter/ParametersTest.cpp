/*
 * Tests the ModFilter plug-in's parameter set against a reference table of id, name, unit, kind,
 * range, initial value, automation flag and decimals, which must match the plug-in's params vector
 * entry by entry in the same order. Further tests pin the exact logarithmic bounds, the
 * degree-sign unit bytes and the display text of every list item and sample numbers. The `text`
 * helper converts a stored value to its external form before formatting. A save/load round trip
 * checks that state restores every parameter and is refused under a different key.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/core/MemoryStreams.h"
#include "PluginHarness.h"
#include "kiv/Text.h"

namespace {

using modfiltertest::Fixture;

// One expected parameter description; the table holds one Row per id, in the order the plug-in
// lists its params.
struct Row {
    std::uint32_t id;
    const char* name;
    const char* unit;
    std::int32_t kind;
    float min, max, initial;
    bool automatable;
    // The -1 marker matches what decimalsOf returns for a parameter that is neither linear nor
    // logarithmic.
    int decimals; // -1: list
};

// clang-format off
const Row table[] = {
    { 0, "Filter Type 1",  "",         kiv::List,        0.0f,            11.0f,            0.0f,             true,  -1},
    { 1, "Filter Type 2",  "",         kiv::List,        0.0f,            11.0f,            0.0f,             true,  -1},
    { 2, "Filter Routing", "",         kiv::List,        0.0f,            2.0f,             0.0f,             true,  -1},
    { 3, "Filter Balance", "%",        kiv::Continuous,  0.0f,            100.0f,           100.0f,           true,  1},
    { 4, "Filter Cutoff",  "Hz",       kiv::Continuous,  std::log2(10.0f), std::log2(22000.0f), std::log2(22000.0f), true, 1},
    { 5, "Filter Offset",  "st",       kiv::Continuous, -36.0f,           36.0f,            0.0f,             true,  1},
    { 6, "Filter Q",       "%",        kiv::Continuous,  0.0f,            100.0f,           0.0f,             true,  1},
    { 7, "Filter Mod",     "oct",      kiv::Continuous,  0.0f,            8.0f,             0.0f,             true,  2},
    { 8, "Amp Mod",        "%",        kiv::Continuous,  0.0f,            100.0f,           0.0f,             true,  1},
    { 9, "LFO Rate",       "Hz",       kiv::Continuous,  std::log2(0.02f), std::log2(20.0f), 0.0f,             true,  2},
    {10, "LFO Phase",      "\xC2\xB0", kiv::Continuous,  0.0f,            360.0f,           0.0f,             true,  1},
    {11, "LFO Sync",       "",         kiv::List,        0.0f,            27.0f,            0.0f,             true,  -1},
    {12, "LFO Wave",       "",         kiv::List,        0.0f,            4.0f,             0.0f,             true,  -1},
    {13, "LFO Stereo",     "",         kiv::List,        0.0f,            1.0f,             0.0f,             true,  -1},
    {14, "Pan Law",        "dB",       kiv::Continuous, -9.0f,           -3.0f,            -6.0f,             true,  1},
    {15, "Mix",            "%",        kiv::Continuous,  0.0f,            100.0f,           100.0f,           true,  1},
    {16, "Output",         "dB",       kiv::Continuous, -12.0f,           12.0f,            0.0f,             true,  1},
};
// clang-format on

int decimalsOf(const kiv::Parameter& p)
{
    // Only ParameterLinear and ParameterLog carry a decimals field; any other parameter type falls
    // through to -1.
    if (auto* linear = dynamic_cast<const kiv::ParameterLinear*>(&p))
        return linear->decimals;
    if (auto* log = dynamic_cast<const kiv::ParameterLog*>(&p))
        return log->decimals;
    return -1;
}

// Stored values are internal (cutoff and LFO rate hold log2 of Hz), so toExternal must run before
// format; a cutoff stored as log2(1000) then prints as "1000.0".
std::string text(const kiv::Parameter& p, float stored)
{
    std::ostringstream out;
    p.format(out, p.toExternal(stored));
    return out.str();
}

TEST(ModFilterParameters, TableInIdOrder)
{
    Fixture f;
    // Asserting the size first stops the loop from indexing past the end of params when counts
    // differ.
    ASSERT_EQ(f.plugin.params.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const Row& row = table[i];
        const kiv::Parameter& p = *f.plugin.params[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(p.id, row.id);
        EXPECT_STREQ(p.name, row.name);
        EXPECT_STREQ(p.unit, row.unit);
        EXPECT_EQ(p.kind, row.kind);
        // Exact equality works because the table computes its log2 bounds in float, just as the
        // expected values must.
        EXPECT_EQ(p.min, row.min);
        EXPECT_EQ(p.max, row.max);
        // LFO Rate starts at stored 0, which is log2 of 1 Hz.
        EXPECT_EQ(p.get(), row.initial);
        EXPECT_EQ(p.automatable, row.automatable);
        EXPECT_EQ(decimalsOf(p), row.decimals);
    }
}

TEST(ModFilterParameters, LogBoundsAreSinglePrecisionLogarithms)
{
    Fixture f;
    // The cutoff minimum and LFO rate maximum are pinned to exact bit patterns, while the other
    // two bounds get a 1e-6 tolerance.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.plugin.filterCutoff.min), 0x40549a78u);
    EXPECT_NEAR(f.plugin.filterCutoff.max, 14.425216f, 1e-6f);
    EXPECT_NEAR(f.plugin.lfoRate.min, -5.643856f, 1e-6f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f.plugin.lfoRate.max), 0x408a4d3cu);
}

TEST(ModFilterParameters, PhaseUnitIsTheUtf8DegreeSign)
{
    Fixture f;
    const char* unit = f.plugin.lfoPhase.unit;
    // A length of exactly 2 rules out extra bytes around the two-byte sequence.
    ASSERT_EQ(std::strlen(unit), 2u);
    EXPECT_EQ(static_cast<unsigned char>(unit[0]), 0xC2);
    EXPECT_EQ(static_cast<unsigned char>(unit[1]), 0xB0);
}

TEST(ModFilterParameters, ListTexts)
{
    Fixture f;
    const char* types[] = {"Off", "LP2", "LP4", "HP2", "HP4", "BP2", "BP4", "Notch2", "AP4+", "AP4-", "Comb+", "Comb-"};
    for (int i = 0; i < 12; ++i) {
        // List parameters store the item index, so stored i must print the i-th name.
        EXPECT_EQ(text(f.plugin.filterType1, float(i)), types[i]);
        EXPECT_EQ(text(f.plugin.filterType2, float(i)), types[i]);
    }
    const char* sync[] = {"Off",   "1/32",  "1/16",  "1/8",  "1/4",  "1/2",  "1/1",  "2/1",  "4/1",  "8/1",
                          "1/32T", "1/16T", "1/8T",  "1/4T", "1/2T", "1/1T", "2/1T", "4/1T", "8/1T", "1/32.",
                          "1/16.", "1/8.",  "1/4.",  "1/2.", "1/1.", "2/1.", "4/1.", "8/1."};
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(text(f.plugin.lfoSync, float(i)), sync[i]);
    const char* routings[] = {"Serial", "Parallel", "Diff"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(text(f.plugin.filterRouting, float(i)), routings[i]);
    const char* waves[] = {"Triangle", "Sine", "Square", "Ramp Up", "Ramp Dn"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(text(f.plugin.lfoWave, float(i)), waves[i]);
    EXPECT_EQ(text(f.plugin.lfoStereo, 0.0f), "Off");
    EXPECT_EQ(text(f.plugin.lfoStereo, 1.0f), "On");
    // A non-integer stored value of 11.4 still prints the last filter type instead of falling
    // outside the list.
    EXPECT_EQ(text(f.plugin.filterType1, 11.4f), "Comb-");
}

TEST(ModFilterParameters, NumberTexts)
{
    Fixture f;
    auto& p = f.plugin;
    struct Case {
        kiv::Parameter& param;
        float stored;
        const char* expected;
    };
    // The expected precision follows the table's decimals: two places for Filter Mod and LFO Rate,
    // one for the others; LFO Rate stored 0 gives 2^0 = 1 Hz, printed "1.00".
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
    Fixture f;
    // Non-default values are set so that a load falling back to defaults would fail the
    // comparison.
    f.plugin.filterType1.store(10.0f);
    f.plugin.filterCutoff.store(std::log2(440.0f));
    f.plugin.lfoPhase.store(90.0f);
    f.plugin.panLaw.store(-3.0f);
    kivtest::MemoryOut saved;
    // The same key is given to saveState and loadState; the mismatched key further down makes
    // loadState return false.
    kiv::saveState(f.plugin, saved, 0xb493fa0c);

    Fixture g;
    kivtest::MemoryIn in(saved.bytes);
    ASSERT_TRUE(kiv::loadState(g.plugin, in, 0xb493fa0c));
    // Every parameter is compared, including the ones left at their defaults.
    for (std::size_t i = 0; i < f.plugin.params.size(); ++i)
        EXPECT_EQ(g.plugin.params[i]->get(), f.plugin.params[i]->get()) << f.plugin.params[i]->name;
    // The constructor already dispatched its own pending changes, so these 17 entries, one per
    // parameter, come from the load.
    EXPECT_EQ(g.plugin.pendingChanges.size(), 17u);

    kivtest::MemoryIn other(saved.bytes);
    EXPECT_FALSE(kiv::loadState(g.plugin, other, 0x12345678));
}

} // namespace
