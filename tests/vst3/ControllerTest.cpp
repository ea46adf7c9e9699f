// The edit controller: parameter information, normalised values, texts and
// host edits, observed through the built test plug-in.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kiv/vst3/ParameterText.h"
#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/Probe.h"
#include "tests/vst3/SpyEffect.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using vst3host::Module;

// The expected ParameterInfo fields for one parameter, in the order getParameterInfo reports them.
struct InfoCase {
    ParamID id;
    const char* title;
    const char* units;
    int32 flags;
    int32 stepCount;
    double defaultValue; // normalised: (initial - min) / (max - min) in float
};

TEST(Controller, ListsParametersInTheEffectsOrder)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    const float cutoffMin = std::log2(20.0f);
    // Cutoff is mapped on a log2 scale, so its default is the share of the log range reached by
    // 1000 Hz: (log2 1000 - log2 20) / (log2 20000 - log2 20), about 0.566, computed in float so
    // it can be compared exactly.
    const float cutoffDefault = (std::log2(1000.0f) - cutoffMin) / (std::log2(20000.0f) - cutoffMin);
    constexpr int32 list = ParameterInfo::kCanAutomate | ParameterInfo::kIsList;
    // Rows follow the effect's list, not the ids: the wide id 300 comes third. Gain's default of 0
    // dB on -60..12 gives 60/72, about 0.833.
    const InfoCase expected[] = {
        {0, "Gain", "dB", ParameterInfo::kCanAutomate, 0, (0.0f + 60.0f) / 72.0f},
        {1, "Cutoff", "Hz", ParameterInfo::kCanAutomate, 0, cutoffDefault},
        {300, "Wide Id", "", ParameterInfo::kCanAutomate, 0, 0.5},
        {2, "Mix", "%", ParameterInfo::kCanAutomate, 0, 1.0},
        {3, "Probe", "", list, 3, 0.0},
        {4, "Bypass", "", list, 1, 0.0},
        {5, "Latency", "samples", ParameterInfo::kCanAutomate, 4096, 0.0}, // whole numbers 0..4096
    };
    // ASSERT, since the loop below indexes all seven expected rows.
    ASSERT_EQ(plugin->controller->getParameterCount(), 7);
    for (int32 i = 0; i < 7; ++i) {
        SCOPED_TRACE(expected[i].title);
        const ParameterInfo info = plugin->parameterInfo(i);
        EXPECT_EQ(info.id, expected[i].id);
        EXPECT_EQ(vst3host::narrow(info.title), expected[i].title);
        EXPECT_EQ(vst3host::narrow(info.shortTitle), expected[i].title);
        EXPECT_EQ(vst3host::narrow(info.units), expected[i].units);
        EXPECT_EQ(info.flags, expected[i].flags);
        EXPECT_EQ(info.stepCount, expected[i].stepCount);
        EXPECT_EQ(info.defaultNormalizedValue, expected[i].defaultValue);
        EXPECT_EQ(info.unitId, 0);
    }
    ParameterInfo info{};
    // Indices past the end and negative indices both fail.
    EXPECT_EQ(plugin->controller->getParameterInfo(7, info), kResultFalse);
    EXPECT_EQ(plugin->controller->getParameterInfo(-1, info), kResultFalse);
}

struct TextCase {
    ParamID id;
    double normalized;
    const char* text;
};

TEST(Controller, TurnsNormalisedValuesIntoTexts)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    // Values outside 0..1 are clamped before formatting: 1.5 gives the top and -0.5 the bottom,
    // and NaN gives the bottom. Gain at 0.75 is -60 + 0.75 * 72 = -6. Cutoff at 0.5 is 20 *
    // 1000^0.5, about 632. Bypass turns on at 0.5, and Probe maps thirds to its entries.
    const TextCase cases[] = {
        {0, 0.0, "-60.0"},   {0, 1.0, "12.0"},     {0, 1.5, "12.0"},  {0, -0.5, "-60.0"},
        {0, 0.75, "-6.0"},   {1, 0.5, "632"},      {1, 0.0, "20"},    {1, 1.0, "20000"},
        {2, 0.5, "50.0"},    {3, 1.0 / 3, "Changes"}, {3, 1.0, "Events"}, {3, 0.0, "Pass"},
        {4, 0.49, "Off"},    {4, 0.5, "On"},       {5, 0.5, "2048"},  {300, 0.25, "0.25"},
        {0, std::numeric_limits<double>::quiet_NaN(), "-60.0"},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << " at " << c.normalized);
        EXPECT_EQ(plugin->text(c.id, c.normalized), c.text);
    }
    String128 text{};
    // An unknown id yields kResultFalse and no text.
    EXPECT_EQ(plugin->controller->getParamStringByValue(77, 0.5, text), kResultFalse);
}

TEST(Controller, CutsLongTextsAtSixtyThreeCharacters)
{
    // The spy effect is reached through its factory function, not loaded from a bundle.
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    String128 text;
    // The buffer is filled with a non-zero marker, so a missing terminator at index 63 would show.
    std::fill(std::begin(text), std::end(text), char16(0x7777));
    ASSERT_EQ(plugin->controller->getParamStringByValue(2, 1.0, text), kResultOk);
    // The long name is cut to 63 characters and terminated there, although String128 could hold
    // more.
    EXPECT_EQ(vst3host::narrow(text), std::string(Spy::longNames[1]).substr(0, 63));
    EXPECT_EQ(text[63], 0);
}

struct ParseCase {
    const char* what;
    ParamID id;
    const char* text;
    std::optional<double> normalized;
};

TEST(Controller, TurnsTextsIntoNormalisedValues)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    const float log20 = std::log2(20.0f);
    const float log20k = std::log2(20000.0f);
    // A leading number is read, leading blanks and trailing units are skipped, and the result is
    // not clamped: 24 dB gives (24 + 60) / 72, about 1.167. Zero or negative Hz have no log2 and
    // are refused. Probe takes an index, so 2 of its 3 steps is 2/3, and the switch reads 0.7 as
    // on.
    const ParseCase cases[] = {
        {"letters", 0, "abc", std::nullopt},
        {"empty", 0, "", std::nullopt},
        {"unit after a blank", 1, " 440 Hz", double((std::log2(440.0f) - log20) / (log20k - log20))},
        {"above the range", 0, "24", double((24.0f + 60.0f) / 72.0f)},
        {"below the range", 0, "-120", double((-120.0f + 60.0f) / 72.0f)},
        {"zero Hz has no logarithm", 1, "0", std::nullopt},
        {"negative Hz", 1, "-5", std::nullopt},
        {"list index", 3, "2", double(2.0f / 3.0f)},
        {"switch threshold", 4, "0.7", 1.0},
        {"unknown id", 77, "1", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<double> v = plugin->valueOf(c.id, c.text);
        ASSERT_EQ(v.has_value(), c.normalized.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.normalized);
        }
    }
    // Texts longer than 63 characters are cut before parsing.
    const std::string padded = std::string(63, ' ') + "5";
    EXPECT_FALSE(plugin->valueOf(0, padded));
    EXPECT_TRUE(plugin->valueOf(0, std::string(62, ' ') + "5"));
}

// A kind that shows words instead of numbers at the ends of its range, as a
// bit depth shows "<off>" at its top.
class WordsAtTheEnds : public kiv::ParameterLinear {
public:
    // Id 9 with range 0..10 and default 5; the words replace the numbers only at the two ends, and
    // every value between them is formatted as a plain linear value.
    WordsAtTheEnds() : kiv::ParameterLinear(9, "Amount", "", 0.0f, 10.0f, 5.0f, 1) {}
    void format(std::ostream& out, float shown) const override
    {
        if (shown <= 0.0f)
            out << "none";
        else if (shown >= 10.0f)
            out << "<all>";
        else
            kiv::ParameterLinear::format(out, shown);
    }
};

TEST(Controller, ReadsTheWordsShownAtTheEndsOfARange)
{
    const WordsAtTheEnds p;
    // parseNormalized accepts exactly the words that format shows and maps them to the ends of the
    // range. A word that format never shows, or a word followed by more text, is refused. On
    // 0..10, 2.5 gives 0.25.
    const ParseCase cases[] = {
        {"word at the bottom", 9, "none", 0.0},
        {"word at the top", 9, "<all>", 1.0},
        {"a number between", 9, "2.5", 0.25},
        {"a number at the top", 9, "10", 1.0},
        {"a word it never shows", 9, "some", std::nullopt},
        {"the word with more after it", 9, "<all> of it", std::nullopt},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string text = vst3host::widen(c.text);
        // Starts outside 0..1, so a successful read must have written it.
        double normalized = -1.0;
        const bool read = kiv::vst3::parseNormalized(p, reinterpret_cast<const TChar*>(text.c_str()), normalized);
        ASSERT_EQ(read, c.normalized.has_value());
        if (read) {
            EXPECT_EQ(normalized, *c.normalized);
        }
    }
}

TEST(Controller, ConvertsBetweenNormalisedAndShownValues)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    IEditController* c = plugin->controller;
    // Normalised input is clamped, so 2.0 on gain gives its top of 12 dB and -1.0 gives its
    // bottom. The switch takes 0.3 as 0. An unknown id hands the value back unchanged, in both
    // directions.
    EXPECT_EQ(c->normalizedParamToPlain(0, 2.0), 12.0);
    EXPECT_EQ(c->normalizedParamToPlain(0, -1.0), -60.0);
    EXPECT_NEAR(c->normalizedParamToPlain(1, 0.5), 632.455, 1e-3);
    EXPECT_EQ(c->normalizedParamToPlain(4, 0.3), 0.0);
    EXPECT_EQ(c->normalizedParamToPlain(77, 0.3), 0.3);
    // Plain values are not clamped: -120 dB gives (-120 + 60) / 72 = -60/72.
    EXPECT_EQ(c->plainParamToNormalized(0, -120.0), double(-60.0f / 72.0f));
    EXPECT_EQ(c->plainParamToNormalized(2, 25.0), 0.25);
    EXPECT_EQ(c->plainParamToNormalized(77, 5.0), 5.0);
    // Gain starts at its default of 60/72, and an unknown id reads as 0.
    EXPECT_EQ(c->getParamNormalized(0), double(60.0f / 72.0f));
    EXPECT_EQ(c->getParamNormalized(300), 0.5);
    EXPECT_EQ(c->getParamNormalized(77), 0.0);
}

TEST(Controller, HostEditsReachTheEffectAtTheNextBlock)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    plugin->prepare();
    // Probe is set to Changes before the first block, so that block reports what was dispatched.
    ASSERT_EQ(plugin->setNormalized(3, 1.0 / 3), kResultOk); // Probe: Changes

    // Creation made every parameter pending: the first block dispatches all, by id.
    EXPECT_EQ(probe::changes(*plugin), (std::vector<int>{0, 1, 2, 3, 4, 5, 300}));
    // A block with no edits since the last one reports nothing.
    EXPECT_EQ(probe::changes(*plugin), std::vector<int>{});

    EXPECT_EQ(plugin->setNormalized(0, 0.5), kResultOk);
    // setNormalized stores the value at once, but the effect only hears of it when the next block
    // dispatches it.
    EXPECT_EQ(plugin->normalized(0), 0.5) << "stored at once";
    EXPECT_EQ(probe::changes(*plugin), std::vector<int>{0});

    // The same value again, or one that is not finite, records nothing.
    EXPECT_EQ(plugin->setNormalized(0, 0.5), kResultOk);
    EXPECT_EQ(plugin->setNormalized(0, std::numeric_limits<double>::quiet_NaN()), kResultOk);
    EXPECT_EQ(plugin->setNormalized(0, std::numeric_limits<double>::infinity()), kResultOk);
    EXPECT_EQ(plugin->normalized(0), 0.5);
    EXPECT_EQ(probe::changes(*plugin), std::vector<int>{});

    // Out of range values are clamped; posting twice dispatches once.
    EXPECT_EQ(plugin->setNormalized(2, 0.2), kResultOk);
    // Mix is first set to 0.2 and then to 7.0, which is clamped to 1.0, and it is dispatched once.
    // Latency at -3 clamps to 0, its current value, so it records nothing.
    EXPECT_EQ(plugin->setNormalized(2, 7.0), kResultOk);
    EXPECT_EQ(plugin->normalized(2), 1.0);
    EXPECT_EQ(plugin->setNormalized(5, -3.0), kResultOk); // already at its minimum
    EXPECT_EQ(probe::changes(*plugin), std::vector<int>{2});

    // An unknown id is refused.
    EXPECT_EQ(plugin->setNormalized(77, 0.5), kResultFalse);
}

TEST(Controller, TheHostSideReportsThroughTheHandler)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    vst3host::RecordingHandler handler;
    plugin->prepare({48000.0, kSample32, 64, &handler});
    auto block = plugin->block<float>(4);
    plugin->process(block);
    // What the first block logged is cleared, so only the calls caused by the edits below remain.
    handler.clear();

    plugin->setNormalized(0, 0.25);
    plugin->setNormalized(3, 1.0); // Report: the effect calls markDirty, touchParameter, updateParameter
    plugin->process(block);
    // The host's own setNormalized is not echoed back to the handler. Only the effect's report
    // appears: setDirty first, then an empty begin/end pair for the touch, then a full edit that
    // carries gain's current 0.25.
    EXPECT_EQ(handler.calls(), (std::vector<std::string>{"setDirty 1", "beginEdit 0", "endEdit 0", "beginEdit 0",
                                                         "performEdit 0 0.25", "endEdit 0"}));
}

TEST(Controller, WithoutASecondHandlerInterfaceMarkDirtyDoesNothing)
{
    Module module(Spy::getFactory);
    auto plugin = module.createInstance();
    // false: this handler offers no second interface, so markDirty has nowhere to go, while the
    // edits still arrive.
    vst3host::RecordingHandler handler(false);
    plugin->prepare({48000.0, kSample32, 64, &handler});
    // Once prepared, the controller holds exactly one reference on the handler.
    EXPECT_EQ(handler.references(), 1);
    plugin->setNormalized(3, 1.0);
    auto block = plugin->block<float>(4);
    plugin->process(block);
    // The same calls as with the full handler, except that setDirty does not appear.
    EXPECT_EQ(handler.calls(), (std::vector<std::string>{"beginEdit 0", "endEdit 0", "beginEdit 0",
                                                         "performEdit 0 1", "endEdit 0"}));
}

TEST(Controller, KeepsOneHandlerAtATime)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    vst3host::RecordingHandler first;
    vst3host::RecordingHandler second(false);
    IEditController* c = plugin->controller;
    EXPECT_EQ(c->setComponentHandler(&first), kResultOk);
    // Setting the same handler again adds a second reference; the call is not ignored.
    EXPECT_EQ(c->setComponentHandler(&first), kResultOk);
    EXPECT_EQ(first.references(), 2);
    // Replacing the handler releases every reference held on the old one, both of them here, and
    // takes one on the new one.
    EXPECT_EQ(c->setComponentHandler(&second), kResultOk);
    EXPECT_EQ(first.references(), 0);
    EXPECT_EQ(second.references(), 1);
    // nullptr clears the handler and releases it.
    EXPECT_EQ(c->setComponentHandler(nullptr), kResultOk);
    EXPECT_EQ(second.references(), 0);
}

} // namespace
