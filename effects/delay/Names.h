#pragma once
// Entry texts of the delay's list parameters, in index order.

namespace Delay {

inline constexpr const char* baseNames[] = {"100ms", "1/8 note"};
inline constexpr const char* waveNames[] = {"Triangle", "Sine"};
inline constexpr const char* inputNames[] = {"Stereo", "Stereo Inv", "Mono"};
inline constexpr const char* pingPongNames[] = {"Off", "Left In", "Right In", "L+R In"};
inline constexpr const char* characterNames[] = {"Clean", "Tape"};

} // namespace Delay
