#pragma once
// The built test plug-ins, as CMake passes them.

namespace paths {
inline constexpr const char* testEffect = KIV_TEST_EFFECT_BUNDLE;
inline constexpr const char* metered = KIV_METERED_BUNDLE;
inline constexpr const char* multiBus = KIV_MULTIBUS_BUNDLE;
inline constexpr const char* testEffectLibrary = KIV_TEST_EFFECT_LIBRARY;
} // namespace paths
