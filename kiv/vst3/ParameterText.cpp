/*
 * Converts between a host's normalised values and texts and one Parameter's stored and shown
 * values, and between UTF-16 and UTF-8 text. The numeric paths clamp with clampUnit, map linearly
 * with storedAt and pass through the parameter's toExternal or fromExternal. Formatting writes the
 * shown value into a 64-byte buffer through an ostream. Parsing cuts the host's text to 63 units,
 * converts it with toUtf8 and hands it to storedFromText.
 */
#include "kiv/vst3/ParameterText.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <ostream>

#include "kiv/Text.h"
#include "kiv/TypedText.h"

namespace kiv::vst3 {

using Steinberg::Vst::TChar;

namespace {
// Texts cross in a 64-byte buffer: 63 characters and the terminator.
constexpr std::size_t textBuffer = 64;

float clampUnit(float x)
{
    x = std::min(x, 1.0f);
    return x >= 0.0f ? x : 0.0f; // NaN reads as 0 too
}

// (max - min) * x + min for x in [0, 1], with 1 giving max itself: the sum
// rounds and may otherwise land an ulp below it (0 gives min exactly).
float storedAt(const Parameter& p, float x) { return x == 1.0f ? p.max : (p.max - p.min) * x + p.min; }
} // namespace

std::optional<float> storedFromNormalized(const Parameter& p, double normalized) noexcept
{
    if (!std::isfinite(normalized))
        return std::nullopt;
    // For example, with a range of 0..10, normalised 1.5 gives 15, which is clamped to 10. A
    // finite value too large for float becomes infinite and is clamped to max or min.
    float v = storedAt(p, static_cast<float>(normalized));
    v = std::min(p.max, v);
    if (v < p.min)
        v = p.min;
    return v;
}

double normalizedFromStored(const Parameter& p, float stored) noexcept
{
    // A range of zero width gives a non-finite result here, which parseNormalized then rejects.
    return static_cast<double>((stored - p.min) / (p.max - p.min));
}

double plainFromNormalized(const Parameter& p, double normalized)
{
    // For example, with a range of 0..10, normalised 0.25 gives stored 2.5, which is then turned
    // into the shown value.
    return static_cast<double>(p.toExternal(storedAt(p, clampUnit(static_cast<float>(normalized)))));
}

double normalizedFromPlain(const Parameter& p, double plain)
{
    return normalizedFromStored(p, p.fromExternal(static_cast<float>(plain)));
}

namespace {
// The text of a normalised value, zero-terminated in `buffer`.
void formatInto(const Parameter& p, double normalized, char (&buffer)[textBuffer])
{
    const float shown = p.toExternal(storedAt(p, clampUnit(static_cast<float>(normalized))));
    // Zeroing the buffer first leaves the text terminated wherever the stream's writing stops.
    std::fill(std::begin(buffer), std::end(buffer), '\0');
    span_streambuf<char> sink(buffer, sizeof buffer);
    std::ostream out(&sink);
    p.format(out, shown);
    // This keeps the buffer terminated even when the stream filled all 64 bytes.
    buffer[textBuffer - 1] = '\0';
}
} // namespace

void formatNormalized(const Parameter& p, double normalized, Steinberg::Vst::String128 text)
{
    char buffer[textBuffer];
    formatInto(p, normalized, buffer);
    std::size_t i = 0;
    // Each byte becomes one UTF-16 unit; at most 63 units and the terminator are written into the
    // host's 128-unit string.
    for (; i < textBuffer - 1 && buffer[i] != '\0'; ++i)
        text[i] = static_cast<unsigned char>(buffer[i]);
    text[i] = 0;
}

bool parseNormalized(const Parameter& p, const TChar* text, double& normalized)
{
    if (text == nullptr)
        return false;
    // Texts cross in 63 characters at most; a longer one is cut.
    TChar cut[textBuffer];
    std::size_t length = 0;
    for (; length < textBuffer - 1 && text[length] != 0; ++length)
        cut[length] = text[length];
    cut[length] = 0;

    // Read in UTF-8, as the effect writes its texts.
    char utf8[4 * textBuffer];
    // Each of the 63 units takes at most 3 UTF-8 bytes (a surrogate pair takes 4 bytes for 2
    // units), so the whole cut text fits in 256 bytes.
    const std::size_t utf8Length = toUtf8(cut, utf8, sizeof utf8);
    const std::optional<float> stored = storedFromText(p, {utf8, utf8Length});
    if (!stored)
        return false;
    const double result = normalizedFromStored(p, *stored);
    if (!std::isfinite(result))
        return false;
    normalized = result;
    return true;
}

void widen(const char* text, TChar* out, std::size_t capacity) noexcept
{
    if (capacity == 0)
        return;
    std::size_t n = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    while (s != nullptr && *s != 0) {
        char32_t c = *s;
        std::size_t length = 1;
        // Only 0xc2 through 0xf4 can lead a valid sequence; any other byte at or above 0x80 stays
        // a single Latin-1 character.
        if (c >= 0xc2 && c <= 0xf4) {
            const std::size_t need = c < 0xe0 ? 2 : (c < 0xf0 ? 3 : 4);
            // The mask keeps the lead byte's payload bits: 0x1f, 0x0f or 0x07 for 2, 3 or 4 bytes.
            // For example, c3 a9 gives (0x03 << 6) | 0x29 = 0xe9.
            char32_t v = c & (0x7fu >> need);
            std::size_t k = 1;
            // The loop stops at the first byte that is not a continuation, the terminator
            // included, so a sequence cut short is never read past.
            for (; k < need && (s[k] & 0xc0) == 0x80; ++k)
                v = (v << 6) | (s[k] & 0x3f);
            // This rejects overlong 3- and 4-byte forms, surrogates and values above 0x10ffff,
            // while a lead of at least 0xc2 already rules out overlong 2-byte forms. When a
            // sequence is rejected, only the lead byte is used as Latin-1, and each following byte
            // is read on its own.
            const bool valid = k == need && (need != 3 || (v >= 0x800 && (v < 0xd800 || v > 0xdfff))) &&
                (need != 4 || (v >= 0x10000 && v <= 0x10ffff));
            if (valid) {
                c = v;
                length = need;
            }
        }
        const std::size_t units = c > 0xffff ? 2 : 1;
        // One unit is kept back for the terminator; a pair that would need the last free unit is
        // dropped and the conversion stops.
        if (n + units > capacity - 1)
            break;
        if (units == 2) {
            // For example, U+1F600 gives 0xf600 after subtracting 0x10000, which splits into
            // 0xd83d and 0xde00.
            out[n++] = static_cast<TChar>(0xd800 + ((c - 0x10000) >> 10));
            out[n++] = static_cast<TChar>(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            out[n++] = static_cast<TChar>(c);
        }
        s += length;
    }
    std::fill(out + n, out + capacity, TChar(0));
}

std::size_t toUtf8(const TChar* text, char* out, std::size_t capacity) noexcept
{
    if (capacity == 0)
        return 0;
    std::size_t n = 0;
    for (std::size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        char32_t c = text[i];
        // The next unit is read only after a high surrogate, so at worst the read finds the
        // terminator. For example, d83d de00 gives 0x10000 + 0xf400 + 0x200 = 0x1f600.
        if (c >= 0xd800 && c <= 0xdbff && text[i + 1] >= 0xdc00 && text[i + 1] <= 0xdfff) {
            c = 0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00);
            ++i;
        } else if (c >= 0xd800 && c <= 0xdfff) {
            c = 0xfffd;
        }
        char bytes[4];
        std::size_t count;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            count = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xc0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3f));
            count = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xe0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3f));
            count = 3;
        } else {
            bytes[0] = static_cast<char>(0xf0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3f));
            count = 4;
        }
        // The test uses >= so a byte is always left for the terminator, and a character that would
        // be split is not written at all.
        if (n + count >= capacity)
            break;
        std::copy(bytes, bytes + count, out + n);
        n += count;
    }
    out[n] = '\0';
    return n;
}

} // namespace kiv::vst3
