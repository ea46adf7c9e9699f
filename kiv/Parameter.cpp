/*
 * Turns a shown parameter value into text by kind: decimals for linear and log values, a clamped
 * name lookup for lists, On/Off for switches, and a rounded signed integer for ints.
 */
#include "kiv/Parameter.h"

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
    // Rounds to the nearest index, then clamps to [0, count-1]: with three names, 2.6 rounds to 3
    // and shows names[2], and -1.2 rounds to -1 and shows names[0].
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

} // namespace kiv
