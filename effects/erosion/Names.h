#pragma once
// The values of the list parameters: their indices and names.

#include <cstdint>

namespace Erosion {

enum ModeIndex : std::int32_t { Normal = 0, RingMod = 1 };
enum SourceIndex : std::int32_t { MonoNoise = 0, WideNoise = 1, Sine = 2 };

inline const char* const modeNames[] = {"Normal", "Ring Mod"};
inline const char* const sourceNames[] = {"Noise", "Wide Noise", "Sine"};

} // namespace Erosion
