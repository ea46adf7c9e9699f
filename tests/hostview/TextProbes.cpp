#include "tests/hostview/TextProbes.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <string_view>

#include "tests/hosts/clap/ClapHost.h"
#include "tests/hosts/vst3/Vst3Host.h"

namespace hostview {

namespace {

// One parameter as a standard presents it: host values and texts.
struct Presented {
    std::string name;
    std::string unit;
    double low;     // host values of the ends
    double high;
    double initial; // and of the default
    bool unitInText; // CLAP texts end in " unit" (a space also without one)
    std::function<std::optional<std::string>(double)> text;
    std::function<std::optional<double>(const std::string&)> read;
};

std::string trimmed(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// The text without the unit a CLAP text carries after it.
std::string withoutUnit(const std::string& text, const Presented& p)
{
    if (!p.unitInText)
        return text;
    const std::string tail = " " + p.unit;
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        return text.substr(0, text.size() - tail.size());
    return text;
}

bool isNumber(const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return *end == '\0';
}

// Whether two texts show the same: the same text, or the same number ("-0.0"
// and "0.0" both show zero; a value a little below zero is shown "-0.0" and
// reads back as zero).
bool sameShown(const std::optional<std::string>& a, const std::string& b, const Presented& p)
{
    if (!a)
        return false;
    if (*a == b)
        return true;
    const std::string x = trimmed(withoutUnit(*a, p));
    const std::string y = trimmed(withoutUnit(b, p));
    return isNumber(x) && isNumber(y) && std::strtod(x.c_str(), nullptr) == std::strtod(y.c_str(), nullptr);
}

std::string changedCase(const std::string& text, int (*change)(int))
{
    std::string out;
    for (const char c : text)
        out += static_cast<char>(change(static_cast<unsigned char>(c)));
    return out;
}

// tOGGLED case, as a slip of the caps lock gives.
std::string alternatingCase(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        out += static_cast<char>(i % 2 == 0 ? std::tolower(c) : std::toupper(c));
    }
    return out;
}

// The parts one after the other (appended, as GCC 12 warns falsely of
// overlapping copies in chains of string additions).
std::string joined(std::initializer_list<std::string_view> parts)
{
    std::string out;
    for (const std::string_view part : parts)
        out.append(part);
    return out;
}

// Other ways to type a shown text that must read as the text itself: a number
// with or without its unit; a word also in other case, with spaces around,
// with or without the unit and without angle brackets around it.
std::vector<std::string> retyped(const std::string& text, const Presented& p)
{
    const std::string bare = trimmed(withoutUnit(text, p));
    const std::string withUnit = p.unit.empty() ? bare : joined({bare, " ", p.unit});
    std::vector<std::string> forms{p.unitInText ? bare : withUnit};
    if (isNumber(bare))
        return forms;
    const auto lower = [](int c) { return std::tolower(c); };
    const auto upper = [](int c) { return std::toupper(c); };
    forms.push_back(changedCase(bare, upper));
    forms.push_back(joined({"  ", changedCase(bare, lower), " "}));
    forms.push_back(joined({" ", alternatingCase(bare), " ", changedCase(p.unit, lower), " "}));
    if (bare.size() > 2 && bare.front() == '<' && bare.back() == '>') {
        const std::string word = bare.substr(1, bare.size() - 2);
        forms.push_back(word);
        forms.push_back(joined({changedCase(word, upper), " ", p.unit}));
    }
    return forms;
}

std::string number(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// Fractions of the range probed besides the default: the ends, just inside
// them (where a bypassed filter still shows "<off>") and between.
// A VST3 unit (UTF-16; units lie within the first plane) as the UTF-8 that
// CLAP texts carry.
std::string utf8(const Steinberg::Vst::TChar* text)
{
    std::string out;
    for (; *text != 0; ++text) {
        const auto u = static_cast<std::uint32_t>(*text);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xc0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (u & 0x3f));
        }
    }
    return out;
}

constexpr double fractions[] = {0.0, 0.0005, 0.1, 0.25, 0.5, 0.75, 0.9, 0.9995, 1.0};

void probe(const Presented& p, std::vector<TextProbe>& probes)
{
    std::vector<double> values;
    for (const double f : fractions)
        values.push_back(f == 1.0 ? p.high : p.low + f * (p.high - p.low));
    values.push_back(p.initial);

    for (const double value : values) {
        const std::optional<std::string> shown = p.text(value);
        if (!shown) {
            probes.push_back({p.name, value, "", "", std::nullopt, "shows no text"});
            continue;
        }
        TextProbe asShown{p.name, value, *shown, *shown, p.read(*shown), ""};
        if (!asShown.back) {
            asShown.fault = "is refused";
        } else if (const std::optional<std::string> again = p.text(*asShown.back); !sameShown(again, *shown, p)) {
            asShown.fault = "reads back as " + number(*asShown.back) + ", shown '" + again.value_or("(none)") + "'";
        } else if ((value == p.low || value == p.high) && *asShown.back != value) {
            asShown.fault = "reads back as " + number(*asShown.back) + ", not as the end of the range";
        }
        probes.push_back(asShown);

        for (const std::string& typed : retyped(*shown, p)) {
            TextProbe other{p.name, value, *shown, typed, p.read(typed), ""};
            if (other.back != asShown.back)
                other.fault = "reads as " + (other.back ? number(*other.back) : std::string("nothing")) +
                              " where the text as shown reads as " +
                              (asShown.back ? number(*asShown.back) : "nothing");
            probes.push_back(other);
        }
    }
}

} // namespace

TextProbes textProbes(const kivtest::ClapHost& clap, const vst3host::Instance& vst3)
{
    TextProbes probes;
    std::map<std::uint32_t, std::string> units;
    for (Steinberg::int32 i = 0; i < vst3.controller->getParameterCount(); ++i) {
        const Steinberg::Vst::ParameterInfo info = vst3.parameterInfo(i);
        units[info.id] = utf8(info.units);
        const Steinberg::Vst::ParamID id = info.id;
        // The test host carries texts as one byte per UTF-16 unit.
        const Presented p{vst3host::narrow(info.title),
                          vst3host::narrow(info.units),
                          0.0,
                          1.0,
                          info.defaultNormalizedValue,
                          false,
                          [&vst3, id](double v) -> std::optional<std::string> {
                              try {
                                  return vst3.text(id, v);
                              } catch (const std::exception&) {
                                  return std::nullopt;
                              }
                          },
                          [&vst3, id](const std::string& text) { return vst3.valueOf(id, text); }};
        probe(p, probes.vst3);
    }
    for (std::uint32_t i = 0; i < clap.paramCount(); ++i) {
        const clap_param_info info = *clap.paramInfo(i);
        const clap_id id = info.id;
        const Presented p{info.name,
                          units[id],
                          info.min_value,
                          info.max_value,
                          info.default_value,
                          true,
                          [&clap, id](double v) { return clap.valueToText(id, v); },
                          [&clap, id](const std::string& text) { return clap.textToValue(id, text.c_str()); }};
        probe(p, probes.clap);
    }
    return probes;
}

} // namespace hostview
