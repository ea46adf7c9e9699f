#pragma once
// The heavy setting of each deliverable: the parameter values that make its
// block processing costliest (every stage on, the costlier modes chosen). The
// benchmarks measure it and the deliverables' shared test suite checks the
// plug-in against its effect class at it. Values are typed text, read by the
// plug-in's own text-to-value conversion (list entries by index). A plug-in
// without an entry is measured at its defaults only.

#include <cstdint>
#include <span>
#include <string_view>

namespace kivheavy {

struct Setting {
    std::uint32_t id;
    const char* text;
};

// The plug-in's heavy setting; empty when the table has none.
std::span<const Setting> heavySetting(std::string_view plugin);

} // namespace kivheavy
