// twClipper as a CLAP host sees it: descriptor, parameter list and texts, state.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Player.h"

namespace {

using Player = kivtest::Player<kivtest::ClapDriver>;

// These are the ids the plugin uses. Its parameter list shows them in another order, with Type
// first.
enum Id : clap_id { Gain = 0, Knee = 1, Asymmetry = 2, Output = 3, Type = 4 };

TEST(ClipperClap, DescriptorParametersInListOrderAndTexts)
{
    Player d("twClipper");
    EXPECT_STREQ(d.driver.host.descriptor()->id, "twClipper");
    EXPECT_STREQ(d.driver.host.descriptor()->name, "twClipper");
    // The expected entries follow the plugin's list order, along with each parameter's range,
    // default and stepped flag.
    const struct {
        clap_id id;
        const char* name;
        double min, max, value;
        bool stepped;
    } expected[] = {
        {Type, "Type", 0, 1, 0, true},          {Gain, "Gain", -12, 24, 0, false},
        {Knee, "Knee", 0, 100, 50, false},      {Asymmetry, "Asymmetry", -100, 100, 0, false},
        {Output, "Output", -12, 12, 0, false},
    };
    ASSERT_EQ(d.driver.host.paramCount(), std::size(expected));
    for (std::uint32_t i = 0; i < std::size(expected); ++i) {
        const clap_param_info info = *d.driver.host.paramInfo(i);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_STREQ(info.name, expected[i].name) << i;
        EXPECT_EQ(info.min_value, expected[i].min) << i;
        EXPECT_EQ(info.max_value, expected[i].max) << i;
        // Each parameter must start at its default value.
        EXPECT_EQ(*d.driver.host.paramValue(info.id), expected[i].value) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped) << i;
        EXPECT_NE(info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << i;
    }
    const struct {
        clap_id id;
        double value;
        const char* text;
    } texts[] = {
        {Type, 0, "Clip "}, {Type, 1, "Fold "},           {Gain, 24, "24.0 dB"},  {Gain, -3.25, "-3.3 dB"},
        {Knee, 50, "50.0 %"}, {Asymmetry, -100, "-100.0 %"}, {Output, 7.77, "7.8 dB"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(*d.driver.host.valueToText(t.id, t.value), t.text) << t.id << " " << t.value;
    // Parsing accepts a unit suffix, and Type accepts its index as text.
    EXPECT_EQ(*d.driver.host.textToValue(Gain, "-6.5 dB"), -6.5);
    EXPECT_EQ(*d.driver.host.textToValue(Type, "1"), 1.0);
}

TEST(ClipperClap, StateRoundTrip)
{
    Player a("twClipper");
    // Values are set from text, in the parameters' own units.
    a.set(Type, "1");
    a.set(Gain, "17.5");
    a.set(Knee, "12.5");
    a.set(Asymmetry, "-40");
    a.set(Output, "-3");
    // One block applies the settings before the state is saved.
    a.run(kivtest::Stereo(16));
    const std::vector<std::uint8_t> bytes = *a.driver.host.saveState();

    Player b("twClipper");
    ASSERT_TRUE(b.driver.host.loadState(bytes));
    for (auto [id, value] : {std::pair{Type, 1.0}, {Gain, 17.5}, {Knee, 12.5}, {Asymmetry, -40.0}, {Output, -3.0}})
        EXPECT_EQ(*b.driver.host.paramValue(id), value) << id;
    // From their rest states the two sound alike.
    b.run(kivtest::Stereo(16));
    a.restart();
    b.restart();
    const kivtest::Stereo in(256, 0.3);
    EXPECT_EQ(b.run(in).left, a.run(in).left);
}

} // namespace
