// twClipper as a VST3 host sees it: class, parameter list and texts, state.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/Player.h"

namespace {

using Steinberg::Vst::ParamID;
using Player = kivtest::Player<kivtest::Vst3Driver<float>>;

// Ids as the plug-in publishes them; the controller lists parameters in a different order, with
// Type first, so a list index and an id are not interchangeable.
enum Id : ParamID { Gain = 0, Knee = 1, Asymmetry = 2, Output = 3, Type = 4 };

TEST(ClipperVst3, ClassParametersInListOrderAndTexts)
{
    Player d("twClipper");
    EXPECT_STREQ(d.driver.module.classInfo2().name, "twClipper");
    // Rows follow the controller's list order, which is the order parameterInfo(i) walks.
    const struct {
        ParamID id;
        const char* name;
        const char* unit;
        bool list;
    } expected[] = {
        {Type, "Type", "", true},      {Gain, "Gain", "dB", false},   {Knee, "Knee", "%", false},
        {Asymmetry, "Asymmetry", "%", false}, {Output, "Output", "dB", false},
    };
    // This is asserted rather than expected, so the loop below never asks for an index past the
    // end of the list.
    ASSERT_EQ(d.driver.plugin->controller->getParameterCount(), static_cast<Steinberg::int32>(std::size(expected)));
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const Steinberg::Vst::ParameterInfo info = d.driver.plugin->parameterInfo(i);
        EXPECT_EQ(info.id, expected[i].id) << i;
        EXPECT_EQ(vst3host::narrow(info.title), expected[i].name) << i;
        EXPECT_EQ(vst3host::narrow(info.units), expected[i].unit) << i;
        // Only Type, whose texts are Clip and Fold, carries the list flag.
        EXPECT_EQ((info.flags & Steinberg::Vst::ParameterInfo::kIsList) != 0, expected[i].list) << i;
        EXPECT_NE(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0) << i;
    }
    // The Gain rows here and the lookup below put 0.25, 0.5 and 1 at -3, 6 and 24 dB, which is one
    // straight line of 36 dB per normalised unit.
    const struct {
        ParamID id;
        double normalized;
        const char* text;
    } texts[] = {
        {Type, 0.0, "Clip"},  {Type, 1.0, "Fold"},       {Gain, 1.0, "24.0"},   {Gain, 0.25, "-3.0"},
        {Knee, 0.5, "50.0"},  {Asymmetry, 0.0, "-100.0"}, {Output, 0.75, "6.0"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(d.driver.plugin->text(t.id, t.normalized), t.text) << t.id << " " << t.normalized;
    EXPECT_DOUBLE_EQ(*d.driver.plugin->valueOf(Gain, "6"), 0.5);
    // Knee's default sits at 0.5, which the row above shows as 50.0.
    EXPECT_DOUBLE_EQ(d.driver.plugin->normalized(Knee), 0.5);
    EXPECT_DOUBLE_EQ(d.driver.plugin->normalized(Asymmetry), 0.5);
}

TEST(ClipperVst3, StateRoundTrip)
{
    Player a("twClipper");
    // Values are given as text; Type "1" is the second entry, Fold, as the expected texts below
    // confirm.
    a.set(Type, "1");
    a.set(Gain, "17.5");
    a.set(Knee, "12.5");
    a.set(Asymmetry, "-40");
    a.set(Output, "-3");
    // A short run hands the set values to processing before the state is saved.
    a.run(kivtest::Stereo(16));
    const std::vector<std::uint8_t> bytes = *a.driver.plugin->saveState();

    Player b("twClipper");
    // b is a fresh instance, so any value it reports afterwards came from the chunk.
    ASSERT_EQ(b.driver.plugin->loadState(bytes), Steinberg::kResultOk);
    const struct {
        ParamID id;
        const char* text;
    } expected[] = {{Type, "Fold"}, {Gain, "17.5"}, {Knee, "12.5"}, {Asymmetry, "-40.0"}, {Output, "-3.0"}};
    // Texts carry one decimal, so "-40" comes back as "-40.0" and "-3" as "-3.0", while "17.5"
    // stays as it is.
    for (const auto& e : expected)
        EXPECT_EQ(b.driver.plugin->text(e.id, b.driver.plugin->normalized(e.id)), e.text) << e.id;
    // From their rest states the two sound alike.
    b.run(kivtest::Stereo(16));
    a.restart();
    b.restart();
    const kivtest::Stereo in(256, 0.3);
    // The comparison is exact, so the loaded state must reproduce a's output sample for sample.
    EXPECT_EQ(b.run(in).left, a.run(in).left);
}

} // namespace
