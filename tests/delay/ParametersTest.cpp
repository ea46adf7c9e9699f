// The delay's parameter set and its own kinds, as the effect class holds them.
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Signals.h"
#include "effects/delay/Plugin.h"
#include "tests/support/EffectHost.h"
#include "tests/support/ParameterTable.h"

namespace {

using Delay::Plugin;

using kivtest::text;

// Formats a stored value as the host shows it: toExternal gives the shown value and text formats
// that, so cases can be written in stored units. For example, Feedback stored at 25 shows as 50
// and reads "50.0".
std::string storedText(const kiv::Parameter& p, float stored) { return text(p, p.toExternal(stored)); }

// The rows follow the order of p.params, not the ids (1, 0, 2, 4, …), so the ids are checked index
// by index. The cut ranges are stored as base-2 logs of Hz, which is how the plugin tests store
// them with std::log2.
TEST(DelayParameters, TableInHostOrder)
{
    kivtest::EffectHost host;
    Plugin p(host);
    const struct {
        std::uint32_t id;
        const char* name;
        const char* unit;
        std::int32_t kind;
        float min, max, value;
    } rows[] = {
        {1, "Delay Base", "", kiv::List, 0, 1, 0},
        {0, "Delay Factor L", "x", kiv::Continuous, -6.64385605f, 3.0f, 0.0f},
        {2, "Delay Factor R", "x", kiv::Continuous, -6.64385605f, 3.0f, 0.0f},
        {4, "Delay Link", "", kiv::List, 0, 1, 0},
        {5, "Feedback", "%", kiv::Continuous, 0, 100, 0},
        {6, "Low Cut", "Hz", kiv::Continuous, 4.32192802f, 10.9657841f, 4.32192802f},
        {7, "High Cut", "Hz", kiv::Continuous, 7.64385605f, 14.2877121f, 14.2877121f},
        {8, "Mod Depth", "%", kiv::Continuous, 0, 100, 0},
        {9, "Mod Wave", "", kiv::List, 0, 1, 0},
        {10, "Mod Rate", "Hz", kiv::Continuous, -3.32192802f, 3.32192802f, 0.0f},
        {11, "Mod Stereo", "", kiv::List, 0, 1, 0},
        {16, "Input", "", kiv::List, 0, 2, 0},
        {12, "Ping Pong", "", kiv::List, 0, 3, 0},
        {19, "Character", "", kiv::List, 0, 1, 0},
        {13, "Width", "%", kiv::Continuous, 0, 200, 100},
        {17, "Mix", "%", kiv::Continuous, 0, 100, 50},
        {18, "Output", "dB", kiv::Continuous, -12, 12, 0},
    };
    // This is an ASSERT so that a size mismatch stops the test before the loop indexes past the
    // end of params.
    ASSERT_EQ(p.params.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const kiv::Parameter& q = *p.params[i];
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(q.id, rows[i].id);
        EXPECT_STREQ(q.name, rows[i].name);
        EXPECT_STREQ(q.unit, rows[i].unit);
        EXPECT_EQ(q.kind, rows[i].kind);
        EXPECT_TRUE(q.automatable);
        // These are exact float comparisons, so each literal must round to the very float the
        // parameter holds.
        EXPECT_EQ(q.min, rows[i].min);
        EXPECT_EQ(q.max, rows[i].max);
        // get() right after construction is the default value.
        EXPECT_EQ(q.get(), rows[i].value);
        EXPECT_EQ(q.modulation.load(), 0.0f);
    }
}

// The shown value is 150 - 7500 / (stored + 50). For example, stored 25 gives 150 - 100 = 50, and
// stored 75 gives 150 - 60 = 90. fromExternal must invert this exactly at each point.
TEST(DelayParameters, FeedbackCurve)
{
    kivtest::EffectHost host;
    Plugin p(host);
    const struct {
        float stored, shown;
        const char* text;
    } points[] = {{0, 0, "0.0"}, {25, 50, "50.0"}, {50, 75, "75.0"}, {75, 90, "90.0"}, {100, 100, "100.0"}};
    for (const auto& c : points) {
        EXPECT_EQ(p.feedback.toExternal(c.stored), c.shown) << c.stored;
        EXPECT_EQ(p.feedback.fromExternal(c.shown), c.stored) << c.shown;
        EXPECT_EQ(storedText(p.feedback, c.stored), c.text) << c.stored;
    }
    // Typed values outside the shown range land on its ends: the curve's
    // pole at 150 would turn 150 into infinity and anything above it into a
    // negative value stored as 0 %.
    const struct {
        float typed, stored;
    } outside[] = {{100.5f, 100}, {149.0f, 100}, {150.0f, 100}, {151.0f, 100}, {1e9f, 100}, {-3.0f, 0},
                   {std::numeric_limits<float>::infinity(), 100}};
    // Out-of-range values clamp to the ends of the range, including infinity, so a typed value
    // never reaches the pole.
    for (const auto& c : outside)
        EXPECT_EQ(p.feedback.fromExternal(c.typed), c.stored) << c.typed;
    // NaN is not clamped and passes through fromExternal as NaN.
    EXPECT_TRUE(std::isnan(p.feedback.fromExternal(std::numeric_limits<float>::quiet_NaN())));
}

// The edge is about a thousandth of the 6.644-octave stored range from the far end. For Low Cut,
// 20 × 2^0.0066 ≈ 20.09 Hz; for High Cut, 20000 × 2^-0.0066 ≈ 19908 Hz. That is why 20.09 and
// 19910 read "<off>" while 20.1 and 19900 do not.
TEST(DelayParameters, CutTextsSayOffWhereTheFilterIsBypassed)
{
    kivtest::EffectHost host;
    Plugin p(host);
    const struct {
        const kiv::Parameter& param;
        float shown;
        const char* text;
    } cases[] = {
        {p.lowCut, 20.0f, "<off>"},        {p.lowCut, 20.09f, "<off>"},   {p.lowCut, 20.1f, "20.1"},
        {p.lowCut, 20.5f, "20.5"},         {p.lowCut, 2000.0f, "2000.0"}, {p.highCut, 20000.0f, "<off>"},
        {p.highCut, 19910.0f, "<off>"},    {p.highCut, 19900.0f, "19900.0"},
        {p.highCut, 10000.0f, "10000.0"},  {p.highCut, 200.0f, "200.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(c.param, c.shown), c.text) << c.param.name << " " << c.shown;

    // The text does not depend on the current setting, and "<off>" is exactly
    // where the engine bypasses the filter.
    p.lowCut.store(p.lowCut.max);
    // Storing the opposite extreme first shows that the text for a given value ignores the current
    // setting.
    p.highCut.store(p.highCut.min);
    EXPECT_EQ(text(p.lowCut, 20.0f), "<off>");
    EXPECT_EQ(text(p.highCut, 20000.0f), "<off>");
    for (float shown : {20.0f, 20.09f, 20.1f, 500.0f}) {
        // Each store goes through parameterChanged and then updateDerived before lowCutOn is read,
        // so the flag reflects the new value.
        p.lowCut.store(p.lowCut.fromExternal(shown));
        p.parameterChanged(Plugin::LowCut);
        p.updateDerived();
        EXPECT_EQ(p.lowCutOn, text(p.lowCut, shown) != "<off>") << shown;
    }
    // High Cut is checked the same way, with the "<off>" side at its top end.
    for (float shown : {20000.0f, 19910.0f, 19900.0f, 500.0f}) {
        p.highCut.store(p.highCut.fromExternal(shown));
        p.parameterChanged(Plugin::HighCut);
        p.updateDerived();
        EXPECT_EQ(p.highCutOn, text(p.highCut, shown) != "<off>") << shown;
    }
}

// Delay factors are stored as base-2 logs: stored 0 shows "1.000" and stored 3 shows "8.000".
// Factors show three decimals, Mod Rate two and percents one. List parameters map their index to a
// label.
TEST(DelayParameters, OtherTexts)
{
    kivtest::EffectHost host;
    Plugin p(host);
    const struct {
        const kiv::Parameter& param;
        float stored;
        const char* text;
    } cases[] = {
        {p.delayFactorL, 0.0f, "1.000"}, {p.delayFactorR, 3.0f, "8.000"}, {p.modRate, 0.0f, "1.00"},
        {p.output, -12.0f, "-12.0"},     {p.delayBase, 1.0f, "1/8 note"}, {p.pingPong, 3.0f, "L+R In"},
        {p.input, 1.0f, "Stereo Inv"},   {p.character, 1.0f, "Tape"},     {p.modWave, 1.0f, "Sine"},
        {p.delayLink, 1.0f, "On"},       {p.mix, 50.0f, "50.0"},          {p.width, 200.0f, "200.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storedText(c.param, c.stored), c.text) << c.param.name;
}

} // namespace
