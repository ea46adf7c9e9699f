#pragma once
// Locale-independent number <-> text conversion for parameter display.
// Decimal separator is always '.', no exponent, no grouping.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>

namespace kiv {

// Stream buffer over a caller's fixed character range. When the range is full,
// the standard overflow reports end-of-file and further characters are dropped.
// It never allocates and writes no terminator of its own.
template <class CharT>
class span_streambuf : public std::basic_streambuf<CharT> {
public:
    span_streambuf(CharT* begin, std::size_t size) { this->setp(begin, begin + size); }
    ~span_streambuf() override = default;

    std::size_t written() const { return static_cast<std::size_t>(this->pptr() - this->pbase()); }
};

// Writes x with exactly `decimals` digits after the point; "?" for magnitudes of
// 1000000 or more and for NaN. Rounds half up in single precision. Decimals above
// 9 are treated as 9; from 4 decimals on, magnitudes whose scaled value exceeds
// 32 bits wrap (no parameter of the suite uses more than 3).
void writeFloat(std::ostream& out, float x, unsigned decimals);
void writeSigned(std::ostream& out, std::int32_t v);
void writeUnsigned(std::ostream& out, std::uint32_t v);

// Reads a leading decimal number (optional sign, digits, optional fraction);
// returns a quiet NaN when the text holds none. Trailing text is ignored.
float parseFloat(const char* text, std::size_t length);

} // namespace kiv
