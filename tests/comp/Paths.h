#pragma once
// The built twComp deliverable, as CMake passes it.

namespace paths {
inline constexpr const char* twCompVst3 = TWCOMP_VST3_BUNDLE;
inline constexpr const char* twCompClap = TWCOMP_CLAP_BUNDLE;
} // namespace paths
