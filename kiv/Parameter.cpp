#include "kiv/Parameter.h"

#include <cctype>
#include <cmath>

#include "kiv/Text.h"

namespace kiv {

void ParameterLinear::format(std::ostream& out, float shown) const
{
    writeFloat(out, shown, static_cast<unsigned>(decimals));
}

void ParameterLog::format(std::ostream& out, float shown) const
{
    writeFloat(out, shown, static_cast<unsigned>(decimals));
}

void ParameterEnum::format(std::ostream& out, float shown) const
{
    long i = std::lroundf(shown);
    const long last = static_cast<long>(count) - 1;
    if (i < 0)
        i = 0;
    if (i > last)
        i = last;
    for (const char* c = names[i]; *c != '\0'; ++c)
        out.put(*c);
}

void ParameterSwitch::format(std::ostream& out, float shown) const
{
    out << (shown >= 0.5f ? "On" : "Off");
}

void ParameterInt::format(std::ostream& out, float shown) const
{
    writeSigned(out, static_cast<std::int32_t>(std::lroundf(shown)));
}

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

} // namespace

std::optional<float> shownFromEntryText(const Parameter& parameter, std::string_view text)
{
    if (parameter.kind != List)
        return std::nullopt;
    text = trimmed(text);
    std::string_view withoutUnit = text;
    const std::string_view unit = parameter.unit;
    if (!unit.empty() && text.size() > unit.size() &&
        equalIgnoringCase(text.substr(text.size() - unit.size()), unit))
        withoutUnit = trimmed(text.substr(0, text.size() - unit.size()));

    // Lists hold whole indices from min to max; a few dozen entries at most.
    const long first = std::lroundf(parameter.min);
    const long last = std::lroundf(parameter.max);
    for (long i = first; i <= last; ++i) {
        const float shown = parameter.toExternal(static_cast<float>(i));
        char buffer[64];
        span_streambuf<char> sink(buffer, sizeof buffer);
        std::ostream out(&sink);
        parameter.format(out, shown);
        const std::string_view entry = trimmed(std::string_view(buffer, sink.written()));
        if (equalIgnoringCase(text, entry) || equalIgnoringCase(withoutUnit, entry))
            return shown;
    }
    return std::nullopt;
}

} // namespace kiv
