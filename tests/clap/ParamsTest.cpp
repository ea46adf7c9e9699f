// The params extension: parameter information, values and text, through kivTestEffect.
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Plugins.h"

namespace kivtest {
namespace {

using ParamsTest = TestEffectHost;

struct InfoCase {
    std::uint32_t index;
    clap_id id;
    const char* name;
    std::uint32_t flags;
    float min;
    float max;
    float initial;
};

// Sliders are automatable and modulatable. The test pins these sums at 1056 and 65569.
constexpr std::uint32_t automatable = CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_MODULATABLE;
// Lists and switches: automatable, not modulatable.
constexpr std::uint32_t list = CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_ENUM;

TEST_F(ParamsTest, InfoInListOrderWithStoredRangesAndInitialValueAsDefault)
{
    // Entries follow list order, not id order ("Wide Id" with id 300 sits at index 2). Cutoff's
    // range and default are stored as log2 of Hz: log2 20, log2 20000 and log2 1000. The probe
    // list has four entries, 0 to 3.
    const InfoCase cases[] = {
        {0, id::gain, "Gain", automatable, -60.0f, 12.0f, 0.0f},
        {1, id::cutoff, "Cutoff", automatable, std::log2(20.0f), std::log2(20000.0f), std::log2(1000.0f)},
        {2, id::wide, "Wide Id", automatable, 0.0f, 1.0f, 0.5f},
        {3, id::mix, "Mix", automatable, 0.0f, 100.0f, 100.0f},
        {4, id::probe, "Probe", list, 0.0f, 3.0f, 0.0f},
        {5, id::bypass, "Bypass", list, 0.0f, 1.0f, 0.0f},
        {6, id::latency, "Latency", CLAP_PARAM_IS_STEPPED | automatable, 0.0f, 4096.0f, 0.0f},
    };
    EXPECT_EQ(automatable, 1056u);
    EXPECT_EQ(list, 65569u);
    ASSERT_EQ(host.paramCount(), std::size(cases));
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<clap_param_info> info = host.paramInfo(c.index);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->id, c.id);
        EXPECT_STREQ(info->name, c.name);
        EXPECT_STREQ(info->module, "");
        EXPECT_EQ(info->flags, c.flags);
        EXPECT_EQ(info->min_value, static_cast<double>(c.min));
        EXPECT_EQ(info->max_value, static_cast<double>(c.max));
        EXPECT_EQ(info->default_value, static_cast<double>(c.initial));
        EXPECT_NE(info->cookie, nullptr);
    }
    // Index 7 is one past the seven parameters. A null output pointer also fails.
    EXPECT_FALSE(host.paramInfo(7));
    EXPECT_FALSE(host.params()->get_info(host.plugin(), 0, nullptr));
}

TEST_F(ParamsTest, ValuesAreStoredValues)
{
    // Values come back in their stored form, so cutoff reads log2(1000) and not 1000 Hz.
    EXPECT_EQ(host.paramValue(id::cutoff), static_cast<double>(std::log2(1000.0f)));
    EXPECT_EQ(host.paramValue(id::mix), 100.0);
    EXPECT_EQ(host.paramValue(id::wide), 0.5);
    // Id 6 belongs to no parameter.
    EXPECT_FALSE(host.paramValue(6));
    EXPECT_FALSE(host.params()->get_value(host.plugin(), id::gain, nullptr));

    EventList events;
    events.paramValue(id::gain, -6.5).paramMod(id::gain, 3.0);
    host.processBlock(16, events);
    // The +3 modulation is applied on top but not reported. get_value gives the plain -6.5.
    EXPECT_EQ(host.paramValue(id::gain), -6.5); // without modulation
}

struct TextCase {
    clap_id id;
    double value;
    const char* text;
};

TEST_F(ParamsTest, ValueToTextWritesFormatSpaceAndUnit)
{
    // Gain shows one decimal and is not clamped. Values that do not fit, NaN among them, show as
    // "?". Cutoff is shown in Hz with no decimals. List values round to the nearest entry and are
    // held at the last one: 7 gives "Events" and 0.49 gives "Off". Latency 3.5 rounds to 4. An
    // empty unit still leaves the trailing space.
    const TextCase cases[] = {
        {id::gain, -6.0, "-6.0 dB"},
        {id::gain, 100.0, "100.0 dB"}, // not clamped
        {id::gain, 1e7, "? dB"},
        {id::gain, std::numeric_limits<double>::quiet_NaN(), "? dB"},
        {id::gain, 1e300, "? dB"},
        {id::cutoff, std::log2(1000.0f), "1000 Hz"},
        {id::cutoff, std::log2(20.0f), "20 Hz"},
        {id::mix, 50.0, "50.0 %"},
        {id::probe, 2.0, "Transport "},
        {id::probe, 7.0, "Events "},
        {id::bypass, 1.0, "On "},
        {id::bypass, 0.49, "Off "},
        {id::latency, 3.5, "4 samples"},
        {id::wide, 0.25, "0.25 "},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(host.valueToText(c.id, c.value), c.text) << c.id << " " << c.value;
    // An unknown id produces no text.
    EXPECT_FALSE(host.valueToText(6, 0.0));
}

TEST_F(ParamsTest, ValueToTextCutsToCapacityAndEndsWithNul)
{
    // The text is cut to capacity minus one characters and terminated. The "##" expected after
    // "-6.0 dB" shows that bytes past the terminator are left untouched. With capacity 0 nothing
    // is written at all.
    EXPECT_EQ(host.valueToTextRaw(id::bypass, 1.0, 4), std::string("On \0", 4));
    EXPECT_EQ(host.valueToTextRaw(id::bypass, 1.0, 3), std::string("On\0", 3));
    EXPECT_EQ(host.valueToTextRaw(id::bypass, 1.0, 1), std::string("\0", 1));
    EXPECT_EQ(host.valueToTextRaw(id::gain, -6.0, 5), std::string("-6.0\0", 5));
    EXPECT_EQ(host.valueToTextRaw(id::gain, -6.0, 10), std::string("-6.0 dB\0##", 10));
    EXPECT_EQ(host.valueToTextRaw(id::gain, -6.0, 0), std::string());
}

struct ParseCase {
    clap_id id;
    const char* text;
    std::optional<double> value;
};

TEST_F(ParamsTest, TextToValue)
{
    // Cutoff text is read as Hz and stored as log2, and a trailing unit is accepted. Gain is not
    // clamped. For lists a number is an index rounded to the nearest entry, so 0.3 gives 0. Text
    // that is no number, an empty string, a value whose log2 is not finite, and a number too large
    // all fail.
    const ParseCase cases[] = {
        {id::cutoff, "1000", std::log2(1000.0f)},
        {id::cutoff, "440 Hz", std::log2(440.0f)},
        {id::gain, "-6.5 dB", -6.5},
        {id::gain, "100", 100.0}, // not clamped
        {id::probe, "2", 2.0},    // a number is an index
        {id::probe, "Transport", 2.0}, // an entry's shown text selects it
        {id::bypass, "1", 1.0},
        {id::bypass, "0.3", 0.0},
        {id::bypass, "On", 1.0},
        {id::cutoff, "abc", std::nullopt},
        {id::gain, "", std::nullopt},
        {id::cutoff, "0", std::nullopt},  // log2(0) is not finite
        {id::cutoff, "-5", std::nullopt}, // nor is log2 of a negative number
        {id::gain, "99999999999999999999999999999999999999999999", std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(host.textToValue(c.id, c.text), c.value) << c.id << " '" << c.text << "'";
    // An unknown id, null text and a null output pointer each fail. The same call with a valid
    // pointer succeeds.
    EXPECT_FALSE(host.textToValue(6, "1"));
    EXPECT_FALSE(host.textToValue(id::gain, nullptr));
    double out = 0.0;
    EXPECT_FALSE(host.params()->text_to_value(host.plugin(), id::gain, "1", nullptr));
    EXPECT_TRUE(host.params()->text_to_value(host.plugin(), id::gain, "1", &out));
}

TEST_F(ParamsTest, CookieFromInfoAddressesTheParameter)
{
    const clap_param_info info = *host.paramInfoById(id::mix);
    EventList events;
    // The cookie taken from get_info is passed along with the value event, and the value still
    // lands on "Mix".
    events.paramValue(id::mix, 25.0, info.cookie);
    host.processBlock(16, events);
    EXPECT_EQ(host.paramValue(id::mix), 25.0);
}

} // namespace
} // namespace kivtest
