#pragma once
// The plug-in libraries of this build that the real-time checks run on: every
// target made by kiv_add_plugin (the deliverables and the test plug-ins).

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/Bundles.h"

namespace realtime {

inline std::vector<std::string> pluginNames() { return kivtest::builtPlugins(); }
using kivtest::clapPath;
using kivtest::vst3Path;

// Deterministic noise in [-0.5, 0.5), different on each channel.
float noise(int channel, std::uint32_t frame);

} // namespace realtime
