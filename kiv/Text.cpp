/*
 * Formats and parses numbers without the stream's locale. Each writer builds its digits backwards
 * from the end of a stack buffer, least significant first, then emits them; parseFloat walks the
 * text by hand.
 */
#include "kiv/Text.h"

#include <bit>
#include <cctype>
#include <cmath>

namespace kiv {

namespace {
constexpr std::uint32_t powersOfTen[10] = {1,       10,       100,       1000,       10000,
                                           100000,  1000000,  10000000,  100000000,  1000000000};
}

void writeFloat(std::ostream& out, float x, unsigned decimals)
{
    if (decimals > 9)
        decimals = 9;
    if (std::signbit(x)) {
        out.put('-');
        x = -x;
    }
    // The negated comparison also catches NaN, which fails every comparison; it runs after the
    // sign is taken, so it sees the magnitude.
    if (!(x < 1000000.0f)) {
        out.put('?');
        return;
    }
    // Adding 0.5 before truncating rounds half up: 1.25 with 1 decimal gives 12.5 + 0.5 = 13,
    // written as 1.3.
    const float scaled = x * static_cast<float>(powersOfTen[decimals]) + 0.5f;
    auto n = static_cast<std::uint32_t>(static_cast<std::int64_t>(scaled));

    char buffer[24];
    char* p = buffer + sizeof buffer;
    // Fraction digits are written even when zero, so 2 with 2 decimals reads 2.00; the loop below
    // always writes at least one integer digit.
    for (unsigned i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    if (decimals > 0)
        *--p = '.';
    do {
        *--p = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    out.write(p, buffer + sizeof buffer - p);
}

void writeUnsigned(std::ostream& out, std::uint32_t v)
{
    char buffer[10];
    char* p = buffer + sizeof buffer;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    for (; p != buffer + sizeof buffer; ++p)
        out.put(*p);
}

void writeSigned(std::ostream& out, std::int32_t v)
{
    std::uint32_t magnitude = static_cast<std::uint32_t>(v);
    if (v < 0) {
        out.put('-');
        // Unsigned negation also covers INT32_MIN, whose magnitude 2147483648 fits only in 32
        // unsigned bits.
        magnitude = 0u - magnitude;
    }
    writeUnsigned(out, magnitude);
}

float parseFloat(const char* text, std::size_t length)
{
    const float notANumber = std::bit_cast<float>(0x7fc00000u);
    if (text == nullptr)
        return notANumber;
    const char* p = text;
    const char* end = text + length;
    auto isDigit = [&](const char* q) { return q < end && *q >= '0' && *q <= '9'; };

    while (p < end && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    if (p == end)
        return notANumber;

    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
        if (p == end)
            return notANumber;
    }

    float a = 0.0f;
    bool anyDigit = false;
    while (isDigit(p)) {
        a = a * 10.0f;
        a = a + static_cast<float>(*p - '0');
        anyDigit = true;
        ++p;
    }
    if (p == end)
        return negative ? -a : a;

    // A point counts only when a digit follows: "12." reads 12, ".5" reads 0.5, and a lone point
    // reads NaN through anyDigit.
    if (*p == '.' && isDigit(p + 1)) {
        ++p;
        a = a + static_cast<float>(*p - '0') * 0.1f;
        ++p;
        float w = 0.01f;
        while (isDigit(p)) {
            a = a + static_cast<float>(*p - '0') * w;
            w = static_cast<float>(static_cast<double>(w) * 0.1);
            ++p;
        }
        return negative ? -a : a;
    }
    if (!anyDigit)
        return notANumber;
    return negative ? -a : a;
}

} // namespace kiv
