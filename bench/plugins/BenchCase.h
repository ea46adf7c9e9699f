#pragma once
// One benchmark case: a plug-in library, driven through one of its entries,
// processing stereo 48 kHz blocks of one size at one parameter setting.
// Every case reports frames per second and the real-time factor (seconds of
// audio per second of CPU).
//
// The input is fresh noise: a few seconds of it, read block after block, so
// that no two blocks in a row are the same. A block repeated every iteration
// lets the branch predictor learn it, which hides exactly the data-dependent
// costs a host's real audio brings out.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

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
// Length of the noise the blocks are read from.
inline constexpr std::uint32_t noiseFrames = 4 * 48000;

void runClap(benchmark::State& state, const Case& c);
void runVst3Double(benchmark::State& state, const Case& c);
// Whether this build has the VST3 host that runVst3Double needs.
bool vst3Available();

// The counters every case reports, given the frames processed per iteration.
void reportThroughput(benchmark::State& state, std::uint32_t frames);

// Deterministic noise at about -12 dBFS, different on each channel.
float testSignal(int channel, std::uint32_t frame);

// noiseFrames frames of testSignal, one vector per channel, built once.
const std::vector<float>& noise(int channel);
const std::vector<double>& noiseDouble(int channel);

// Start of the block after the one at `position`: blocks follow each other
// through the noise and start again at its beginning when the next one would
// run past its end.
inline std::uint32_t nextBlock(std::uint32_t position, std::uint32_t frames)
{
    position += frames;
    return position + frames > noiseFrames ? 0 : position;
}

} // namespace bench
