/*
 * Tests the parameter kinds: how each formats a shown value through text, maps between stored and
 * shown values, and clamps or refuses non-finite input on store and modulate. Log parameters store
 * base-two logarithms, so their min and max are log2 of the range ends, and toExternal turns them
 * back. The last tests cover enum counts taken from name arrays and lookup by id in
 * ParameterIndex, including refusal of duplicate ids.
 */
#include <array>
#include <bit>
#include <cmath>
#include <sstream>
#include <span>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "kiv/Parameter.h"
#include "kiv/ParameterIndex.h"

namespace {

std::string text(const kiv::Parameter& p, float shown)
{
    std::ostringstream out;
    p.format(out, shown);
    return out.str();
}

const char* const twelve[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};

TEST(ParameterKinds, EnumFormatsClampedIndex)
{
    kiv::ParameterEnum p(1, "Type", twelve, 12, 0);
    // 11.4 gives index 11. Values below 0, values above 11 and NaN all clamp to a valid index, NaN
    // to 0.
    EXPECT_EQ(text(p, 11.4f), "l");
    EXPECT_EQ(text(p, -3.0f), "a");
    EXPECT_EQ(text(p, 99.0f), "l");
    EXPECT_EQ(text(p, std::nanf("")), "a");
    EXPECT_EQ(p.min, 0.0f);
    EXPECT_EQ(p.max, 11.0f);
    EXPECT_EQ(p.kind, kiv::List);
    EXPECT_TRUE(p.automatable);
}

TEST(ParameterKinds, SwitchUsesHalfThreshold)
{
    kiv::ParameterSwitch p(2, "Sync", 0);
    // 0.5 itself counts as on, and NaN reads as off both in text and in toExternal.
    EXPECT_EQ(text(p, 0.49f), "Off");
    EXPECT_EQ(text(p, 0.5f), "On");
    EXPECT_EQ(text(p, std::nanf("")), "Off");
    EXPECT_EQ(p.toExternal(0.7f), 1.0f);
    EXPECT_EQ(p.fromExternal(0.2f), 0.0f);
    EXPECT_EQ(p.toExternal(std::nanf("")), 0.0f);
}

TEST(ParameterKinds, LogStoresBaseTwoLogarithms)
{
    kiv::ParameterLog p(3, "Filter Cutoff", "Hz", 10.0f, 22000.0f, 22000.0f, 1);
    // min is compared bit for bit, so the stored log2(10) must round to exactly this float. max is
    // log2(22000), about 14.425216.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.min), 0x40549a78u);
    EXPECT_FLOAT_EQ(p.max, 14.425216f);
    EXPECT_EQ(p.get(), p.max);
    EXPECT_EQ(text(p, p.toExternal(p.get())), "22000.0");
    // log2(1000) is about 9.965784. The formatter prints the shown Hz with the one decimal set at
    // construction.
    EXPECT_NEAR(p.fromExternal(1000.0f), 9.965784f, 1e-6f);
    EXPECT_EQ(text(p, p.toExternal(p.min)), "10.0");
}

TEST(ParameterKinds, LinearPercentAndInt)
{
    kiv::ParameterPercent percent(4, "Mix", 50.0f);
    // The percent starts at the given 50, and fraction() scales it to 0.5.
    EXPECT_EQ(percent.fraction(), 0.5f);
    EXPECT_STREQ(percent.unit, "%");
    EXPECT_EQ(text(percent, 50.0f), "50.0");

    kiv::ParameterInt steps(5, "Steps", "", -10.0f, 10.0f, 0.0f);
    // Ties round away from zero: 3.5 shows as 4 and -2.5 as -3.
    EXPECT_EQ(text(steps, 3.5f), "4");
    EXPECT_EQ(text(steps, -2.5f), "-3");
    EXPECT_EQ(steps.kind, kiv::Stepped);

    kiv::ParameterLinear gain(6, "Gain", "dB", -24.0f, 24.0f, 0.0f, 2);
    // The last constructor argument sets the decimals, so with 2, -6 shows as -6.00.
    EXPECT_EQ(text(gain, 0.02f), "0.02");
    EXPECT_EQ(text(gain, -6.0f), "-6.00");
}

TEST(ParameterStore, ClampsAndRefusesNonFinite)
{
    kiv::ParameterLinear p(7, "Gain", "dB", -24.0f, 24.0f, 3.0f, 1);
    // Out-of-range values are clamped yet still accepted, so store returns true. Non-finite values
    // return false and leave 1.5 in place.
    EXPECT_TRUE(p.store(100.0f));
    EXPECT_EQ(p.get(), 24.0f);
    EXPECT_TRUE(p.store(-100.0f));
    EXPECT_EQ(p.get(), -24.0f);
    EXPECT_TRUE(p.store(1.5f));
    for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
        EXPECT_FALSE(p.store(bad));
        EXPECT_EQ(p.get(), 1.5f);
        EXPECT_FALSE(p.modulate(bad));
    }
}

TEST(ParameterStore, ModulatedValueIsClamped)
{
    kiv::ParameterLinear p(8, "Depth", "", 0.0f, 1.0f, 0.75f, 2);
    // The modulation offset is added to the stored 0.75 and the sum is clamped, so 1.25 becomes
    // 1.0. A second call replaces the offset rather than adding to it, so -0.25 gives 0.5, and the
    // stored value never moves.
    EXPECT_TRUE(p.modulate(0.5f));
    EXPECT_EQ(p.modulated(), 1.0f);
    EXPECT_TRUE(p.modulate(-0.25f));
    EXPECT_EQ(p.modulated(), 0.5f);
    EXPECT_EQ(p.get(), 0.75f);
}

} // namespace

namespace {

TEST(ParameterKinds, EnumTakesItsCountFromItsNames)
{
    const char* const three[] = {"x", "y", "z"};
    const std::array<const char*, 2> two{"p", "q"};
    // Without a count, the enum takes it from the array or span size: three names give max 2, and
    // the default is 1.
    const kiv::ParameterEnum fromArray{0, "Array", three, 1};
    const kiv::ParameterEnum fromSpan{1, "Span", std::span<const char* const>(two), 0};
    const kiv::ParameterEnum counted{2, "Counted", three, 2, 0};
    EXPECT_EQ(fromArray.count, 3u);
    EXPECT_EQ(fromArray.max, 2.0f);
    EXPECT_EQ(fromArray.get(), 1.0f);
    EXPECT_EQ(text(fromArray, 2.0f), "z");
    EXPECT_EQ(fromSpan.count, 2u);
    EXPECT_EQ(text(fromSpan, 1.0f), "q");
    EXPECT_EQ(counted.count, 2u); // the counted form may use the first entries only
    // 5 clamps to the last counted index, 1, not to the array's last name.
    EXPECT_EQ(text(counted, 5.0f), "y");
}

TEST(ParameterIndexTest, FindsEveryIdAndRefusesADuplicate)
{
    kiv::ParameterLinear a{7, "A", "", 0.0f, 1.0f, 0.0f, 1};
    kiv::ParameterLinear b{0, "B", "", 0.0f, 1.0f, 0.0f, 1};
    kiv::ParameterLinear c{300, "C", "", 0.0f, 1.0f, 0.0f, 1};
    kiv::ParameterLinear sameAsA{7, "A again", "", 0.0f, 1.0f, 0.0f, 1};

    const kiv::ParameterIndex index({&a, &b, &c});
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(index.find(7), &a);
    EXPECT_EQ(index.find(0), &b);
    EXPECT_EQ(&index.at(300), &c);
    EXPECT_EQ(index.find(1), nullptr);
    EXPECT_THROW(index.at(1), std::out_of_range);

    // Small ids only, as every effect has: the same answers.
    const kiv::ParameterIndex small({&a, &b});
    EXPECT_EQ(small.size(), 2u);
    EXPECT_EQ(small.find(7), &a);
    EXPECT_EQ(&small.at(0), &b);
    // Absent ids both between and beyond the present ones, up to the largest uint32, must give
    // nullptr.
    for (const std::uint32_t absent : {1u, 6u, 8u, 300u, 0xffffffffu})
        EXPECT_EQ(small.find(absent), nullptr) << absent;

    // Two parameters with one id are refused, whether they are distinct objects or the same
    // pointer given twice.
    EXPECT_THROW(kiv::ParameterIndex({&a, &b, &sameAsA}), std::invalid_argument);
    EXPECT_THROW(kiv::ParameterIndex({&a, &a}), std::invalid_argument);
}

} // namespace
