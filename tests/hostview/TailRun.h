#pragma once
// What a deliverable plays once its input falls silent, beside the tail it
// reports. A second of full-scale noise fills its lines and filters; then
// silence. What the noise left behind is the difference from a twin instance
// at the same setting that heard only silence, so a floor the effect makes of
// itself (tape hiss) is not counted as a tail.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/hostview/Players.h"

namespace hostview {

// -90 dBFS.
inline constexpr float audibleLevel = 3.1622776e-5f;
inline constexpr std::size_t tailBlockFrames = 512;

// A parameter as a typed text (list entries by index), read by the plug-in.
struct TypedSetting {
    std::uint32_t id;
    std::string text;
};

struct TailRun {
    std::uint32_t reported = 0; // kiv::infiniteTail for an infinite tail
    // Frames of silence until the last one in which the difference exceeded
    // -90 dBFS, counting that one (0 when none did).
    std::size_t audibleFor = 0;
    // The first frame at or past the reported tail above -90 dBFS, its level
    // and bus; `beyond` is `played` when there was none.
    std::size_t beyond = 0;
    float beyondLevel = 0.0f;
    std::size_t beyondBus = 0;
    // Frames of silence played.
    std::size_t played = 0;
};

// Plays `name` through `standard` at `rate`: the heavy setting when `heavy`,
// then `settings`, all in the first block of noise. A finite tail is followed
// past its end, until a stretch as long as the tail (at least half a second,
// at most four) has stayed quiet; an infinite one for `infiniteFollow` frames.
TailRun runTail(Standard standard, const std::string& name, double rate, bool heavy,
                const std::vector<TypedSetting>& settings, std::size_t infiniteFollow);

} // namespace hostview
