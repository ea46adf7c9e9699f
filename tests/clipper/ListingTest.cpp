// twClipper as a CLAP and a VST3 host list it: descriptor and class,
// parameters in list order, texts, and the state round trip.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ListingChecks.h"

namespace {

using namespace kivtest;

// The ids are the host-side parameter ids; the listings below put Type first even though its id is
// 4.
enum Id : std::uint32_t { Gain = 0, Knee = 1, Asymmetry = 2, Output = 3, Type = 4 };

// Values written before saving; each round trip expects them back, as numbers for CLAP and as
// display text for VST3.
const Typed saved[] = {{Type, "1"}, {Gain, "17.5"}, {Knee, "12.5"}, {Asymmetry, "-40"}, {Output, "-3"}};

TEST(ClipperClap, DescriptorParametersInListOrderAndTexts)
{
    Player<ClapDriver> d("twClipper");
    EXPECT_STREQ(d.host.descriptor()->id, "twClipper");
    EXPECT_STREQ(d.host.descriptor()->name, "twClipper");
    // Each row gives id, name, minimum, maximum and default, and the final flag is true only for
    // the stepped Type list.
    const ClapParam expected[] = {
        {Type, "Type", 0, 1, 0, true},          {Gain, "Gain", -12, 24, 0, false},
        {Knee, "Knee", 0, 100, 50, false},      {Asymmetry, "Asymmetry", -100, 100, 0, false},
        {Output, "Output", -12, 12, 0, false},
    };
    expectClapParameters(d.host, expected);
    // CLAP texts round to one decimal, so -3.25 shows as -3.3 dB, and the list names carry a
    // trailing space.
    const ValueText texts[] = {
        {Type, 0, "Clip "}, {Type, 1, "Fold "},           {Gain, 24, "24.0 dB"},  {Gain, -3.25, "-3.3 dB"},
        {Knee, 50, "50.0 %"}, {Asymmetry, -100, "-100.0 %"}, {Output, 7.77, "7.8 dB"},
    };
    expectClapTexts(d.host, texts);
    // Parsing accepts the unit suffix, and the list parameter parses its index.
    EXPECT_EQ(*d.host.textToValue(Gain, "-6.5 dB"), -6.5);
    EXPECT_EQ(*d.host.textToValue(Type, "1"), 1.0);
}

TEST(ClipperClap, StateRoundTrip)
{
    expectStateRoundTrip<ClapDriver>("twClipper", saved, Stereo(256, 0.3), [](Player<ClapDriver>& b) {
        for (auto [id, value] : {std::pair{Type, 1.0}, {Gain, 17.5}, {Knee, 12.5}, {Asymmetry, -40.0}, {Output, -3.0}})
            EXPECT_EQ(*b.host.paramValue(id), value) << id;
    });
}

TEST(ClipperVst3, ClassParametersInListOrderAndTexts)
{
    Player<Vst3Driver<float>> d("twClipper");
    EXPECT_STREQ(d.module.classInfo2().name, "twClipper");
    const Vst3Param expected[] = {
        {Type, "Type", "", true},      {Gain, "Gain", "dB", false},   {Knee, "Knee", "%", false},
        {Asymmetry, "Asymmetry", "%", false}, {Output, "Output", "dB", false},
    };
    expectVst3Parameters(*d.plugin, expected);
    // VST3 values are normalized: Gain 0.25 is -12 + 0.25 × 36 = -3 dB, Output 0.75 is 6 dB and
    // Asymmetry 0 is -100 %.
    const ValueText texts[] = {
        {Type, 0.0, "Clip"},  {Type, 1.0, "Fold"},       {Gain, 1.0, "24.0"},   {Gain, 0.25, "-3.0"},
        {Knee, 0.5, "50.0"},  {Asymmetry, 0.0, "-100.0"}, {Output, 0.75, "6.0"},
    };
    expectVst3Texts(*d.plugin, texts);
    // 6 dB in -12..24 normalizes to 18/36 = 0.5; the Knee and Asymmetry defaults sit mid-range.
    EXPECT_DOUBLE_EQ(*d.plugin->valueOf(Gain, "6"), 0.5);
    EXPECT_DOUBLE_EQ(d.plugin->normalized(Knee), 0.5);
    EXPECT_DOUBLE_EQ(d.plugin->normalized(Asymmetry), 0.5);
}

TEST(ClipperVst3, StateRoundTrip)
{
    expectStateRoundTrip<Vst3Driver<float>>("twClipper", saved, Stereo(256, 0.3), [](Player<Vst3Driver<float>>& b) {
        // Type reads back as its list name and the numbers with one decimal.
        const Typed expected[] = {{Type, "Fold"}, {Gain, "17.5"}, {Knee, "12.5"}, {Asymmetry, "-40.0"}, {Output, "-3.0"}};
        for (const Typed& e : expected)
            EXPECT_EQ(b.plugin->text(e.id, b.plugin->normalized(e.id)), e.text) << e.id;
    });
}

} // namespace
