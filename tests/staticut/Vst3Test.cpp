// twStaticut as a VST3 host sees it: class, parameter list and texts, state.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Player.h"

namespace {

using Steinberg::Vst::ParamID;
using Player = kivtest::Player<kivtest::Vst3Driver<double>>;

enum Id : ParamID { Type = 0, Order = 1, Cutoff = 2, Edge = 3 };

// Hz to normalized, linear in log2 between 20 Hz (0) and 20000 Hz (1). 1000 Hz gives about 0.566.
double cutoffNormalized(float hz)
{
    const float lo = std::log2(20.0f), hi = std::log2(20000.0f);
    return (std::log2(hz) - lo) / (static_cast<double>(hi) - lo);
}

TEST(StaticutVst3, ClassParametersInListOrderAndTexts)
{
    Player d("twStaticut");
    EXPECT_STREQ(d.driver.module.classInfo2().name, "twStaticut");
    const struct {
        ParamID id;
        const char* name;
        const char* unit;
        bool list;
    } expected[] = {
        {Type, "Type", "", true}, {Order, "Order", "", true}, {Edge, "Edge", "", true}, {Cutoff, "Cutoff", "Hz", false},
    };
    // Four parameters, read by index below, so the order is Type, Order, Edge, Cutoff even though
    // Cutoff's id is 2.
    ASSERT_EQ(d.driver.plugin->controller->getParameterCount(), static_cast<Steinberg::int32>(std::size(expected)));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const Steinberg::Vst::ParameterInfo info = d.driver.plugin->parameterInfo(i);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_EQ(vst3host::narrow(info.title), expected[i].name) << i;
        EXPECT_EQ(vst3host::narrow(info.units), expected[i].unit) << i;
        // Only the three stepped parameters are lists. The next check requires every parameter to
        // be automatable.
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0, expected[i].list) << i;
        EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0) << i;
    }
    // Values are normalized: Order's 12 dB step is 0.5, and Cutoff's ends are 0 and 1.
    const struct {
        ParamID id;
        double normalized;
        const char* text;
    } texts[] = {
        {Type, 0.0, "LP"},    {Type, 1.0, "HP"},      {Order, 0.0, "6dB"},  {Order, 0.5, "12dB"}, {Order, 1.0, "24dB"},
        {Edge, 0.0, "Soft"},  {Edge, 1.0, "Sharp"},   {Cutoff, 1.0, "20000.0"}, {Cutoff, 0.0, "20.0"},
        {Cutoff, cutoffNormalized(1000.0f), "1000.0"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(d.driver.plugin->text(t.id, t.normalized), t.text) << t.id << " " << t.normalized;
    // "1000" parses to the same normalized value cutoffNormalized gives, about 0.566.
    EXPECT_NEAR(*d.driver.plugin->valueOf(Cutoff, "1000"), cutoffNormalized(1000.0f), 1e-6);
    // The default cutoff is the top of the range.
    EXPECT_DOUBLE_EQ(d.driver.plugin->normalized(Cutoff), 1.0);
}

TEST(StaticutVst3, StateRoundTrip)
{
    // Settings entered as text: HP, 24 dB, Sharp, 1234.5 Hz.
    Player a("twStaticut");
    a.set(Type, "1");
    a.set(Order, "2");
    a.set(Edge, "1");
    a.set(Cutoff, "1234.5");
    a.run(kivtest::Stereo(16));
    const std::vector<std::uint8_t> bytes = *a.driver.plugin->saveState();

    Player b("twStaticut");
    // The loaded instance must report the saved settings through its texts.
    ASSERT_EQ(b.driver.plugin->loadState(bytes), Steinberg::kResultOk);
    const struct {
        ParamID id;
        const char* text;
    } expected[] = {{Type, "HP"}, {Order, "24dB"}, {Edge, "Sharp"}, {Cutoff, "1234.5"}};
    for (const auto& e : expected)
        EXPECT_EQ(b.driver.plugin->text(e.id, b.driver.plugin->normalized(e.id)), e.text) << e.id;
    b.run(kivtest::Stereo(16));
    // Both instances restart so their filters begin from the same states; the same ramp then has
    // to give identical left output.
    a.restart();
    b.restart();
    kivtest::Stereo in(512);
    for (std::size_t i = 0; i < in.frames(); ++i)
        in.left[i] = in.right[i] = (i % 37) * 0.02 - 0.3;
    EXPECT_EQ(b.run(in).left, a.run(in).left);
}

} // namespace
