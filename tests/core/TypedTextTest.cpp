// What a typed text selects: entries and end words by their shown text, in any
// case, with spaces, the unit or angle brackets around them; numbers
// otherwise.
#include <cmath>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include "kiv/Parameter.h"
#include "kiv/Text.h"
#include "kiv/TypedText.h"

namespace {

// A bit depth that shows "<off>" above 16 bits, where it is bypassed.
class BitDepth : public kiv::ParameterLinear {
public:
    BitDepth() : kiv::ParameterLinear(4, "Resolution", "bits", 1.0f, 17.0f, 17.0f, 1) {}
    void format(std::ostream& out, float shown) const override
    {
        if (shown > 16.0f)
            out << "<off>";
        else
            kiv::writeFloat(out, shown, 1);
    }
};

// A logarithmic cut-off that shows "<off>" at the bottom of its range.
class LowCut : public kiv::ParameterLog {
public:
    LowCut() : kiv::ParameterLog(5, "Low Cut", "Hz", 20.0f, 2000.0f, 20.0f, 1) {}
    void format(std::ostream& out, float shown) const override
    {
        if (shown <= 20.0f)
            out << "<off>";
        else
            kiv::writeFloat(out, shown, 1);
    }
};

struct Case {
    const kiv::Parameter& p;
    const char* text;
    std::optional<float> stored;
};

TEST(TypedText, SelectsWhatItShowsOrReadsANumber)
{
    const char* const names[] = {"Off", "LP2", "1/8", "2"};
    const kiv::ParameterEnum list(1, "Type", names, 4, 0);
    const kiv::ParameterSwitch on(2, "Link", 0.0f);
    const kiv::ParameterLinear gain(3, "Gain", "dB", -12.0f, 12.0f, 0.0f, 1);
    const BitDepth bits;
    const LowCut lowCut;
    const Case cases[] = {
        // List entries and switch states by name; an entry's name wins over
        // the index it reads as a number.
        {list, "LP2", 1.0f},
        {list, " lp2  ", 1.0f},
        {list, "1/8", 2.0f},
        {list, "2", 3.0f},
        {list, "off", 0.0f},
        {list, "1", 1.0f},
        {list, "LP", std::nullopt},
        {on, "ON", 1.0f},
        {on, " off", 0.0f},
        {on, "1", 1.0f},
        // Numbers, a unit after them ignored, not clamped.
        {gain, "3 dB", 3.0f},
        {gain, " -6.5", -6.5f},
        {gain, "40", 40.0f},
        {gain, "dB", std::nullopt},
        {lowCut, "0", std::nullopt},
        {lowCut, "1000 Hz", std::log2(1000.0f)},
        // The word shown at an end: that end exactly, however it is typed.
        {bits, "<off>", 17.0f},
        {bits, "<off> bits", 17.0f},
        {bits, "off", 17.0f},
        {bits, "OFF", 17.0f},
        {bits, " <Off> BITS ", 17.0f},
        {bits, "off bits", 17.0f},
        {bits, "< off >", 17.0f},
        {bits, "8 bits", 8.0f},
        {lowCut, "<off> Hz", lowCut.min},
        {lowCut, " <Off> hz ", lowCut.min},
        {lowCut, "Off", lowCut.min},
        // Words it never shows.
        {bits, "<off> of it", std::nullopt},
        {bits, "<off", std::nullopt},
        {bits, "<>", std::nullopt},
        {bits, "", std::nullopt},
        {lowCut, "off Hz Hz", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::storedFromText(c.p, c.text), c.stored) << c.p.name << " '" << c.text << "'";
}

// The text shown at an end reads as that end exactly, also where reading its
// number back through the kind would land beside it.
TEST(TypedText, AnEndsTextSelectsThatEnd)
{
    const kiv::ParameterLinear third(6, "Third", "", 0.0f, 1.0f / 3.0f, 0.0f, 2);
    EXPECT_EQ(kiv::storedFromText(third, "0.33"), third.max);
    EXPECT_EQ(kiv::storedFromText(third, "0.32"), kiv::parseFloat("0.32", 4));
    EXPECT_EQ(kiv::storedFromText(third, "0.00"), third.min);
}

} // namespace
