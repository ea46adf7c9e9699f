#pragma once
// The material the real-time checks feed the plug-ins (every plug-in of the
// build, named by tests/support/Bundles.h).

#include <cstdint>

namespace realtime {

// Deterministic noise in [-0.5, 0.5), different on each channel.
float noise(int channel, std::uint32_t frame);

} // namespace realtime
