#pragma once
// One plug-in library driven as a CLAP host and as a VST3 host drive it:
// found through its entry point, created, prepared at 48 kHz, fed 16 blocks
// of the test signal, given new values for every parameter (CLAP events; the
// VST3 run loads the state that the CLAP run saved), fed 16 more blocks, its
// state saved and restored. The VST3 run then drives the hosting sequences of
// the VST3 test host (loading through IPluginBase as SDK-based hosts do,
// lifecycle, odd rates, buses, parameter texts, byte-by-byte state). Each
// throws std::runtime_error at the first thing that fails and adds what it saw
// to the report.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/windows/Report.h"

namespace plugincheck {

inline constexpr double sampleRate = 48000.0;
inline constexpr int blockFrames = 256;
inline constexpr int blocksBefore = 16;
inline constexpr int blocksAfter = 16;
// Where in its range each parameter is set (stepped ones rounded).
inline constexpr double changeFraction = 0.7;

struct StateBytes {
    std::vector<std::uint8_t> created; // as created
    std::vector<std::uint8_t> changed; // after every parameter changed
};

StateBytes checkClap(const std::string& library, Report& report);
// The VST3 states must equal the CLAP ones byte for byte.
void checkVst3(const std::string& bundle, const StateBytes& clapStates, Report& report);
// Typed list entries read back, and finite output again after a NaN block.
void checkClapRobustness(const std::string& library);
// Every text shown reads back through both standards (tests/hostview/
// TextProbes.h); the texts shown go to the report.
void checkTexts(const std::string& bundles, const std::string& name, Report& report);

} // namespace plugincheck
