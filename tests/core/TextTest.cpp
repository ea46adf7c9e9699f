/*
 * Tests the text helpers by writing into a stream and comparing the resulting string. writeFloat
 * uses fixed decimals and writes "?" for values it will not show, and writeSigned and
 * writeUnsigned are checked at their integer extremes. parseFloat reads a leading decimal number
 * and gives a quiet NaN when there is none, and span_streambuf drops what exceeds its capacity.
 */
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "kiv/Text.h"

namespace {

// Formats through an ostringstream so each case can be compared as one whole string.
std::string floatText(float x, unsigned decimals)
{
    std::ostringstream out;
    kiv::writeFloat(out, x, decimals);
    return out.str();
}

// The length comes from strlen, so texts passed here must be null-terminated; the length test
// calls parseFloat directly instead.
float parse(const char* text) { return kiv::parseFloat(text, std::strlen(text)); }

struct FloatCase {
    float value;
    unsigned decimals;
    const char* text;
};

TEST(WriteFloat, FormatsWithFixedDecimals)
{
    // Rounding can carry into a new digit: 999999.9 with no decimals gives "1000000", while
    // 1000000, -2000000 and infinity show "?" with the sign kept for the negative one.
    const FloatCase cases[] = {
        {0.0f, 2, "0.00"},         {-0.0f, 1, "-0.0"},        {1234.5678f, 2, "1234.57"},
        {36.0f, 1, "36.0"},        {0.05f, 1, "0.1"},         {-6.0f, 1, "-6.0"},
        {999999.9f, 0, "1000000"}, {1000000.0f, 0, "?"},      {-2000000.0f, 1, "-?"},
        {0.5f, 1, "0.5"},          {0.02f, 2, "0.02"},        {22000.0f, 1, "22000.0"},
        {std::numeric_limits<float>::infinity(), 1, "?"},     {7.0f, 0, "7"},
        {0.001f, 3, "0.001"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    EXPECT_EQ(floatText(std::nanf(""), 2), "?");
}

TEST(WriteInteger, WritesDecimalDigits)
{
    auto signedText = [](std::int32_t v) {
        std::ostringstream out;
        kiv::writeSigned(out, v);
        return out.str();
    };
    EXPECT_EQ(signedText(-5), "-5");
    EXPECT_EQ(signedText(0), "0");
    // The minimum int32 has a magnitude that does not fit in int32, so its digits must still come
    // out in full.
    EXPECT_EQ(signedText(std::numeric_limits<std::int32_t>::min()), "-2147483648");
    std::ostringstream out;
    kiv::writeUnsigned(out, 4294967295u);
    EXPECT_EQ(out.str(), "4294967295");
}

TEST(ParseFloat, ReadsLeadingNumber)
{
    EXPECT_EQ(parse("12.5 Hz"), 12.5f);
    EXPECT_EQ(parse(".5"), 0.5f);
    EXPECT_EQ(parse("5."), 5.0f);
    // The exponent is not read: parsing stops at "e" and gives 1.
    EXPECT_EQ(parse("1e3"), 1.0f);
    EXPECT_EQ(parse("  -3.25xyz"), -3.25f);
    EXPECT_EQ(parse("+7"), 7.0f);
    const float negativeZero = parse("-0");
    EXPECT_EQ(negativeZero, 0.0f);
    EXPECT_TRUE(std::signbit(negativeZero));
}

TEST(ParseFloat, TextWithoutNumberIsQuietNan)
{
    for (const char* text : {"", "   ", ".", "-", "+", "abc", "- 5", "-."}) {
        const float v = parse(text);
        // Compared bit for bit, so only this exact NaN pattern passes, not any NaN.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v), 0x7fc00000u) << '"' << text << '"';
    }
    EXPECT_TRUE(std::isnan(kiv::parseFloat(nullptr, 0)));
}

TEST(ParseFloat, HonoursLengthWithoutTerminator)
{
    const char text[] = {'4', '2', '7'};
    // Only the first two characters are read, giving 42 rather than 427, with no terminator
    // needed.
    EXPECT_EQ(kiv::parseFloat(text, 2), 42.0f);
}

TEST(SpanStreambuf, DropsWhatDoesNotFit)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Capacity is 4 of the 8 bytes, so "12.34" is cut to "12.3", byte 4 keeps its 'x', and the
    // dropped character puts the stream into its fail state.
    kiv::span_streambuf<char> sb(buffer, 4);
    std::ostream out(&sb);
    kiv::writeFloat(out, 12.34f, 2);
    EXPECT_EQ(std::string(buffer, 4), "12.3");
    EXPECT_EQ(buffer[4], 'x');
    EXPECT_EQ(sb.written(), 4u);
    EXPECT_TRUE(out.fail());
}

} // namespace
