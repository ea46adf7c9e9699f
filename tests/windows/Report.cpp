/*
 * Collects report lines in call order, each prefixed "= " for an exact value or "~ " for a level,
 * and writes them one per line. differences reads a reference report back and compares the two by
 * position: exact lines as text, and pairs of level lines through levelsMatch. Because of this,
 * the order of a caller's calls is part of the format. hex renders raw bytes, and exact(double)
 * uses it to record a value by its bits.
 */
#include "tests/windows/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace plugincheck {

namespace {
constexpr double relativeTolerance = 1e-3;
constexpr double absoluteTolerance = 1e-7;

// Compares everything before the last space as text, and the numbers after it with a mixed
// tolerance. For 1.0 against 1.0005, the difference 0.0005 is within 1e-3 × 1.0005 + 1e-7 ≈
// 0.0010006, so they match; the absolute term lets values near zero match.
bool levelsMatch(const std::string& a, const std::string& b)
{
    // "~ key value": same key, values within the tolerance.
    const auto cut = [](const std::string& line) { return line.substr(0, line.rfind(' ')); };
    if (cut(a) != cut(b))
        return false;
    const double x = std::strtod(a.c_str() + a.rfind(' ') + 1, nullptr);
    const double y = std::strtod(b.c_str() + b.rfind(' ') + 1, nullptr);
    return std::fabs(x - y) <= relativeTolerance * std::max(std::fabs(x), std::fabs(y)) + absoluteTolerance;
}
} // namespace

void Report::exact(const std::string& key, const std::string& value) { lines.push_back("= " + key + " " + value); }

// Bits in memory order, so 0.0 and -0.0, or two values one bit apart, give different lines.
void Report::exact(const std::string& key, double value) { exact(key, hex(&value, sizeof value)); }

void Report::level(const std::string& key, double value)
{
    char text[32];
    // Ten significant digits in exponent form, e.g. 0.25 becomes "2.500000000e-01"; any double
    // fits in the buffer.
    std::snprintf(text, sizeof text, "%.9e", value);
    lines.push_back("~ " + key + " " + text);
}

bool Report::write(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary);
    for (const auto& line : lines)
        file << line << '\n';
    return static_cast<bool>(file);
}

std::string Report::differences(const std::string& path) const
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read " + path + "\n";
    std::vector<std::string> expected;
    for (std::string line; std::getline(file, line);)
        expected.push_back(line);

    std::ostringstream out;
    // A missing or extra line shows as "(none)", and one inserted line shifts, and so reports,
    // every line after it.
    const std::size_t n = std::max(lines.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string got = i < lines.size() ? lines[i] : "(none)";
        const std::string want = i < expected.size() ? expected[i] : "(none)";
        const bool same = got == want || (got.rfind("~ ", 0) == 0 && want.rfind("~ ", 0) == 0 && levelsMatch(got, want));
        if (!same)
            out << "line " << i + 1 << "\n  expected " << want << "\n  got      " << got << "\n";
    }
    return out.str();
}

std::string hex(const void* data, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

std::string hex(const std::vector<std::uint8_t>& bytes) { return hex(bytes.data(), bytes.size()); }

} // namespace plugincheck
