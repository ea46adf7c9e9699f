#pragma once
// What a text typed for a parameter selects: the way back from what the
// parameter shows. Both adapters read a host's texts through it, so CLAP and
// VST3 hosts take the same texts to the same values.

#include <optional>
#include <string_view>

#include "kiv/Parameter.h"

namespace kiv {

// The stored value that `text` selects, not clamped; nothing when it selects
// none. Main thread.
//
// 1. A text the parameter shows for a list entry (lists) or at an end of its
//    range (every other kind, e.g. "<off>" where a filter is bypassed) selects
//    that entry or end exactly. Case, surrounding spaces, the unit after the
//    text and angle brackets around it do not matter: "<off> Hz", "<off>",
//    "OFF" and " <Off> hz " all read as the end shown "<off>".
// 2. Any other text is read as the number at its start (kiv::parseFloat, so a
//    unit after it is ignored), a shown value, and stored through the kind's
//    fromExternal. A text without a number, or one whose stored value is not
//    finite (0 Hz on a logarithmic scale), selects nothing.
std::optional<float> storedFromText(const Parameter& parameter, std::string_view text);

} // namespace kiv
