// twStaticut as a CLAP and a VST3 host list it: descriptor and class,
// parameters in list order, texts, and the state round trip.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/ListingChecks.h"

namespace {

using namespace kivtest;

// Ids as the hosts address them: Cutoff is id 2 but is expected fourth in the list, after Edge (id
// 3), so list order and id order differ.
enum Id : std::uint32_t { Type = 0, Order = 1, Cutoff = 2, Edge = 3 };

// Settings stored as text, with Cutoff posted last; both round-trip tests save these and then
// check the loaded instance against them.
const Typed saved[] = {{Type, "1"}, {Order, "2"}, {Edge, "1"}, {Cutoff, "1234.5"}};

// A saw-like signal that the loaded and the saved instance filter alike.
Stereo ramps()
{
    // 512 frames of a ramp that climbs in steps of 0.02 and wraps every 37 frames, from -0.3 at i
    // = 0 up to 0.42 at i = 36, the same on both channels.
    Stereo in(512);
    for (std::size_t i = 0; i < in.frames(); ++i)
        in.left[i] = in.right[i] = (i % 37) * 0.02 - 0.3;
    return in;
}

// Maps Hz to the VST3 normalized range linearly in log2. 20 Hz gives 0 and 20000 Hz gives 1. For
// 1000 Hz: (9.966 - 4.322) / 9.966 ≈ 0.566.
double cutoffNormalized(float hz)
{
    const float lo = std::log2(20.0f), hi = std::log2(20000.0f);
    return (std::log2(hz) - lo) / (static_cast<double>(hi) - lo);
}

TEST(StaticutClap, DescriptorParametersInListOrderAndTexts)
{
    Player<ClapDriver> d("twStaticut");
    EXPECT_STREQ(d.host.descriptor()->id, "twStaticut");
    EXPECT_STREQ(d.host.descriptor()->name, "twStaticut");
    // CLAP sees Cutoff in log2 Hz, from log2(20) to log2(20000), defaulting to the top. The three
    // list parameters run over their indices.
    const ClapParam expected[] = {
        {Type, "Type", 0, 1, 0, true},
        {Order, "Order", 0, 2, 0, true},
        {Edge, "Edge", 0, 1, 0, true},
        {Cutoff, "Cutoff", std::log2(20.0f), std::log2(20000.0f), std::log2(20000.0f), false},
    };
    expectClapParameters(d.host, expected);
    // Each parameter is modulatable exactly when it is not stepped, so only Cutoff is.
    for (const ClapParam& p : expected)
        EXPECT_EQ((d.host.paramInfoById(p.id)->flags & CLAP_PARAM_IS_MODULATABLE) != 0, !p.stepped) << p.id;
    // CLAP texts carry the value, a space and the unit. Where the unit is empty, as for the lists,
    // a trailing space remains. Cutoff values are given in log2 Hz.
    const ValueText texts[] = {
        {Type, 0, "LP "},   {Type, 1, "HP "},     {Order, 0, "6dB "}, {Order, 1, "12dB "}, {Order, 2, "24dB "},
        {Edge, 0, "Soft "}, {Edge, 1, "Sharp "},  {Cutoff, std::log2(1000.0), "1000.0 Hz"},
        {Cutoff, std::log2(20.0f), "20.0 Hz"},
    };
    expectClapTexts(d.host, texts);
    // Parsing gives back log2 Hz: "440 Hz" becomes log2(440) ≈ 8.78.
    EXPECT_NEAR(*d.host.textToValue(Cutoff, "440 Hz"), std::log2(440.0), 1e-6);
    // A list parses a bare number as its index, so "2" is the 24 dB order.
    EXPECT_EQ(*d.host.textToValue(Order, "2"), 2.0);
}

TEST(StaticutClap, StateRoundTrip)
{
    // The lambda inspects the instance loaded from the saved state.
    expectStateRoundTrip<ClapDriver>("twStaticut", saved, ramps(), [](Player<ClapDriver>& b) {
        EXPECT_EQ(*b.host.paramValue(Type), 1.0);
        EXPECT_EQ(*b.host.paramValue(Order), 2.0);
        EXPECT_EQ(*b.host.paramValue(Edge), 1.0);
        // Cutoff is checked through its one-decimal text rather than the raw log2 value.
        EXPECT_EQ(*b.host.valueToText(Cutoff, *b.host.paramValue(Cutoff)), "1234.5 Hz");
    });
}

TEST(StaticutVst3, ClassParametersInListOrderAndTexts)
{
    Player<Vst3Driver<double>> d("twStaticut");
    EXPECT_STREQ(d.module.classInfo2().name, "twStaticut");
    const Vst3Param expected[] = {
        {Type, "Type", "", true}, {Order, "Order", "", true}, {Edge, "Edge", "", true}, {Cutoff, "Cutoff", "Hz", false},
    };
    expectVst3Parameters(*d.plugin, expected);
    // VST3 texts have neither the unit nor a trailing space. Order's three steps sit at normalized
    // 0, 0.5 and 1.
    const ValueText texts[] = {
        {Type, 0.0, "LP"},    {Type, 1.0, "HP"},      {Order, 0.0, "6dB"},  {Order, 0.5, "12dB"}, {Order, 1.0, "24dB"},
        {Edge, 0.0, "Soft"},  {Edge, 1.0, "Sharp"},   {Cutoff, 1.0, "20000.0"}, {Cutoff, 0.0, "20.0"},
        {Cutoff, cutoffNormalized(1000.0f), "1000.0"},
    };
    expectVst3Texts(*d.plugin, texts);
    EXPECT_NEAR(*d.plugin->valueOf(Cutoff, "1000"), cutoffNormalized(1000.0f), 1e-6);
    // The default cutoff is the top of the range, so its normalized value is exactly 1.
    EXPECT_DOUBLE_EQ(d.plugin->normalized(Cutoff), 1.0);
}

TEST(StaticutVst3, StateRoundTrip)
{
    expectStateRoundTrip<Vst3Driver<double>>("twStaticut", saved, ramps(), [](Player<Vst3Driver<double>>& b) {
        const Typed expected[] = {{Type, "HP"}, {Order, "24dB"}, {Edge, "Sharp"}, {Cutoff, "1234.5"}};
        for (const Typed& e : expected)
            EXPECT_EQ(b.plugin->text(e.id, b.plugin->normalized(e.id)), e.text) << e.id;
    });
}

} // namespace
