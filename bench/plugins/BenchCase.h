#pragma once
// One benchmark case: a plug-in library, driven through one of its entries,
// processing stereo 48 kHz blocks of one size at one parameter setting.
// Every case reports frames per second and the real-time factor (seconds of
// audio per second of CPU).
//
// The input is fresh noise (bench/support/Noise.h).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Noise.h"
#include "tools/heavy/HeavySettings.h"

namespace bench {

struct Case {
    std::string plugin;  // target name, as in the bundle folder
    std::string library; // path to the library
    std::uint32_t frames;
    std::span<const kivheavy::Setting> setting; // typed values; empty for the defaults
};

inline constexpr double sampleRate = 48000.0;
// Processed before the clock runs, so delay lines and smoothers settle.
inline constexpr double warmUpSeconds = 0.5;

using kivbench::nextBlock;
using kivbench::noise;
using kivbench::reportThroughput;

void runClap(benchmark::State& state, const Case& c);
void runVst3Double(benchmark::State& state, const Case& c);
// Whether this build has the VST3 host that runVst3Double and runVst3Automation need.
bool vst3Available();

// An automation case (Automation.h): one parameter of a plug-in swept at its
// defaults, timed against an instance left at the defaults.
struct AutomationCase {
    std::string plugin;
    std::string library;
    std::uint32_t param; // the id, the same through both entries
};

// The parameters a host automates smoothly: automatable and not stepped, as
// the library's CLAP entry lists them. Throws when the library does not load.
struct SweptParam {
    std::uint32_t id;
    std::string name;
};
std::vector<SweptParam> sweptParams(const std::string& clapLibrary);

// CLAP parameter-value events: one at the start of every block, or one on every frame.
void runClapAutomation(benchmark::State& state, const AutomationCase& c, bool eventPerFrame);
// VST3 with 32-bit samples, one queue point at the start of every block.
void runVst3Automation(benchmark::State& state, const AutomationCase& c);

} // namespace bench
