#pragma once
// What the params extension tells a host about one parameter. CLAP exchanges
// stored values and stored ranges (a logarithmic parameter's value is the
// base-2 logarithm of its shown value); nothing is normalised.

#include <cstdint>

#include <clap/ext/params.h>

#include "kiv/Parameter.h"

namespace kiv::clap {

// Id, flags (stepped for stepped and list kinds, a list also an enumeration;
// automatable, and modulatable too unless it is a list), the parameter object
// as cookie, name, stored range, and the value at construction as default.
void describe(const Parameter& parameter, clap_param_info& info);

// format(toExternal(value)), a space, the unit and a NUL, cut to fit `size`
// (the NUL always ends it; a size of 0 receives nothing).
void valueToText(const Parameter& parameter, double value, char* display, std::uint32_t size);

// The stored value a typed text selects, not clamped (kiv::storedFromText:
// a shown list entry or range end such as "<off>", else the number at its
// start, a unit after it ignored). False when it selects none.
bool textToValue(const Parameter& parameter, const char* text, double& value);

} // namespace kiv::clap
