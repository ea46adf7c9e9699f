#pragma once
// The heavy setting of each deliverable for the benchmarks: the parameter
// values that make its block processing costliest (every stage on, the
// costlier modes chosen). Values are typed text, read by the plug-in's own
// text_to_value (list entries by index). A plug-in without an entry is
// measured at its defaults only.

#include <cstdint>
#include <span>
#include <string_view>

namespace bench {

struct Setting {
    std::uint32_t id;
    const char* text;
};

// The plug-in's heavy setting; empty when the table has none.
std::span<const Setting> heavySetting(std::string_view plugin);

} // namespace bench
