#include "kiv/TypedText.h"

#include <cctype>
#include <cmath>
#include <ostream>

#include "kiv/Text.h"

namespace kiv {

namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The text without surrounding spaces and without one pair of angle brackets
// around it: "<off>" and "off" are the same word.
std::string_view bare(std::string_view text)
{
    text = trimmed(text);
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>')
        text = trimmed(text.substr(1, text.size() - 2));
    return text;
}

// Whether `typed` is the word `shown`, as it stands or followed by the unit.
bool sameWord(std::string_view typed, std::string_view shown, std::string_view unit)
{
    shown = bare(shown);
    if (shown.empty())
        return false;
    typed = trimmed(typed);
    if (equalIgnoringCase(bare(typed), shown))
        return true;
    // The unit is cut only where something stands before it, so an entry that
    // happens to end in the unit's letters still matches whole (above).
    if (unit.empty() || typed.size() <= unit.size() ||
        !equalIgnoringCase(typed.substr(typed.size() - unit.size()), unit))
        return false;
    return equalIgnoringCase(bare(typed.substr(0, typed.size() - unit.size())), shown);
}

// Whether the parameter shows `typed` for the stored value `stored`.
bool shows(const Parameter& parameter, float stored, std::string_view typed)
{
    char buffer[64];
    span_streambuf<char> sink(buffer, sizeof buffer);
    std::ostream out(&sink);
    parameter.format(out, parameter.toExternal(stored));
    return sameWord(typed, std::string_view(buffer, sink.written()), parameter.unit);
}

std::optional<float> storedSelected(const Parameter& parameter, std::string_view text)
{
    if (parameter.kind == List) {
        // Whole indices from min to max; a few dozen entries at most.
        const long last = std::lroundf(parameter.max);
        for (long i = std::lroundf(parameter.min); i <= last; ++i)
            if (shows(parameter, static_cast<float>(i), text))
                return static_cast<float>(i);
        return std::nullopt;
    }
    for (const float end : {parameter.min, parameter.max})
        if (shows(parameter, end, text))
            return end;
    return std::nullopt;
}

} // namespace

std::optional<float> storedFromText(const Parameter& parameter, std::string_view text)
{
    if (const std::optional<float> selected = storedSelected(parameter, text))
        return selected;
    const float shown = parseFloat(text.data(), text.size());
    if (std::isnan(shown))
        return std::nullopt;
    const float stored = parameter.fromExternal(shown);
    if (!std::isfinite(stored))
        return std::nullopt;
    return stored;
}

} // namespace kiv
