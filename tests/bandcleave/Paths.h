#pragma once
// The built twBandcleave bundles, as CMake passes them.

namespace bandcleavePaths {
inline constexpr const char* vst3 = BANDCLEAVE_VST3_BUNDLE;
inline constexpr const char* clap = BANDCLEAVE_CLAP_BUNDLE;
} // namespace bandcleavePaths
