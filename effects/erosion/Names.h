#pragma once
// Parameter ids and the value names of the list parameters.

#include <cstdint>

namespace Erosion {

enum Id : std::uint32_t { ModeId = 0, SourceId = 1, FrequencyId = 2, QId = 3, DepthId = 4 };

enum Mode : std::int32_t { Normal = 0, RingMod = 1 };
enum Source : std::int32_t { MonoNoise = 0, WideNoise = 1, Sine = 2 };

inline const char* const modeNames[] = {"Normal", "Ring Mod"};
inline const char* const sourceNames[] = {"Noise", "Wide Noise", "Sine"};

} // namespace Erosion
