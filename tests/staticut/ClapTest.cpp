// twStaticut as a CLAP host sees it: descriptor, parameter list and texts, state.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Player.h"

namespace {

using Player = kivtest::Player<kivtest::ClapDriver>;

// These ids are what the host uses for the parameters. The host lists Edge before Cutoff, so the
// tests address parameters by id, not by list position.
enum Id : clap_id { Type = 0, Order = 1, Cutoff = 2, Edge = 3 };

TEST(StaticutClap, DescriptorParametersInListOrderAndTexts)
{
    Player d("twStaticut");
    EXPECT_STREQ(d.driver.host.descriptor()->id, "twStaticut");
    EXPECT_STREQ(d.driver.host.descriptor()->name, "twStaticut");
    // Rows follow the host's list order, so row i is checked against paramInfo(i). Cutoff's range
    // and default are in log2 of hertz: 20000 Hz is stored as about 14.29.
    const struct {
        clap_id id;
        const char* name;
        double min, max, value;
        bool stepped;
    } expected[] = {
        {Type, "Type", 0, 1, 0, true},
        {Order, "Order", 0, 2, 0, true},
        {Edge, "Edge", 0, 1, 0, true},
        {Cutoff, "Cutoff", std::log2(20.0f), std::log2(20000.0f), std::log2(20000.0f), false},
    };
    // The count is checked first so that paramInfo(i) below stays inside the list.
    ASSERT_EQ(d.driver.host.paramCount(), std::size(expected));
    for (std::uint32_t i = 0; i < std::size(expected); ++i) {
        const clap_param_info info = *d.driver.host.paramInfo(i);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_STREQ(info.name, expected[i].name) << i;
        EXPECT_EQ(info.min_value, expected[i].min) << i;
        EXPECT_EQ(info.max_value, expected[i].max) << i;
        EXPECT_EQ(*d.driver.host.paramValue(info.id), expected[i].value) << i;
        // Stepped and modulatable are checked as opposites: the three choice parameters are
        // stepped, and only Cutoff may be modulated.
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, expected[i].stepped) << i;
        EXPECT_EQ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, !expected[i].stepped) << i;
    }
    // Choice texts end in a space. Cutoff is given in log2 and printed as hertz with one decimal,
    // so log2(1000) reads "1000.0 Hz".
    const struct {
        clap_id id;
        double value;
        const char* text;
    } texts[] = {
        {Type, 0, "LP "},   {Type, 1, "HP "},     {Order, 0, "6dB "}, {Order, 1, "12dB "}, {Order, 2, "24dB "},
        {Edge, 0, "Soft "}, {Edge, 1, "Sharp "},  {Cutoff, std::log2(1000.0), "1000.0 Hz"},
        {Cutoff, std::log2(20.0f), "20.0 Hz"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(*d.driver.host.valueToText(t.id, t.value), t.text) << t.id << " " << t.value;
    // Parsing goes the other way: "440 Hz" becomes log2(440), to within 1e-6.
    EXPECT_NEAR(*d.driver.host.textToValue(Cutoff, "440 Hz"), std::log2(440.0), 1e-6);
    EXPECT_EQ(*d.driver.host.textToValue(Order, "2"), 2.0);
}

TEST(StaticutClap, StateRoundTrip)
{
    Player a("twStaticut");
    a.set(Type, "1");
    a.set(Order, "2");
    a.set(Edge, "1");
    a.set(Cutoff, "1234.5");
    a.run(kivtest::Stereo(16));
    const std::vector<std::uint8_t> bytes = *a.driver.host.saveState();

    Player b("twStaticut");
    ASSERT_TRUE(b.driver.host.loadState(bytes));
    EXPECT_EQ(*b.driver.host.paramValue(Type), 1.0);
    EXPECT_EQ(*b.driver.host.paramValue(Order), 2.0);
    EXPECT_EQ(*b.driver.host.paramValue(Edge), 1.0);
    // Cutoff is compared through its text, so the log2 value need not round-trip exactly to the
    // bit.
    EXPECT_EQ(*b.driver.host.valueToText(Cutoff, *b.driver.host.paramValue(Cutoff)), "1234.5 Hz");
    // The loaded instance filters as the saved one does.
    b.run(kivtest::Stereo(16));
    // Both instances restart so their filter states start equal; the same input must then give
    // identical output.
    a.restart();
    b.restart();
    kivtest::Stereo in(512);
    // The input is a 37-sample ramp from -0.3 up to 0.42 at i = 36.
    for (std::size_t i = 0; i < in.frames(); ++i)
        in.left[i] = in.right[i] = (i % 37) * 0.02 - 0.3;
    EXPECT_EQ(b.run(in).left, a.run(in).left);
}

} // namespace
