/*
 * Fills the params extension's info structure and converts between stored values and display text,
 * drawing on the Parameter's format, toExternal and unit and on storedFromText.
 */
#include "kiv/clap/ParamText.h"

#include <cstring>
#include <optional>
#include <ostream>

#include "kiv/Text.h"
#include "kiv/TypedText.h"
#include "kiv/clap/Events.h"
#include "kiv/clap/LaterItems.h"

namespace kiv::clap {

void describe(const Parameter& parameter, clap_param_info& info)
{
    // Reset first so flags start at zero and every text field, including the name's last byte,
    // holds NULs.
    info = clap_param_info{};
    info.id = parameter.id;
    if (parameter.kind == Stepped || parameter.kind == List)
        info.flags |= CLAP_PARAM_IS_STEPPED;
    if (parameter.kind == List)
        info.flags |= CLAP_PARAM_IS_ENUM;
    if (parameter.automatable)
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    // An offset added to a list entry or a switch has no meaning.
    if (parameter.automatable && parameter.kind != List)
        info.flags |= CLAP_PARAM_IS_MODULATABLE;
    info.cookie = const_cast<Parameter*>(&parameter);
    // Copying at most size - 1 characters keeps the NUL left by the reset, so a long name is cut
    // but still ended.
    std::strncpy(info.name, parameter.name, sizeof info.name - 1);
    info.module[0] = '\0';
    info.min_value = parameter.min;
    info.max_value = parameter.max;
    info.default_value = parameter.defaultValue;
}

void valueToText(const Parameter& parameter, double value, char* display, std::uint32_t size)
{
    span_streambuf<char> buffer(display, size);
    std::ostream out(&buffer);
    // The host's double is narrowed through toFloat, so values beyond float range become
    // infinities before toExternal.
    parameter.format(out, parameter.toExternal(toFloat(value)));
    out.put(' ');
    out.write(parameter.unit, static_cast<std::streamsize>(std::strlen(parameter.unit)));
    out.put('\0');
    // Filled before the NUL went in: the cut text still ends with one.
    if (size > 0 && buffer.written() == size)
        display[size - 1] = '\0';
}

bool textToValue(const Parameter& parameter, const char* text, double& value)
{
    const std::optional<float> stored = storedFromText(parameter, text);
    if (!stored)
        return false;
    value = *stored;
    return true;
}

} // namespace kiv::clap
