#pragma once
// One benchmark case: a plug-in library, driven through one of its entries,
// processing stereo 48 kHz blocks of one size at defaults or at its heavy
// setting. Every case reports frames per second and the real-time factor
// (seconds of audio per second of CPU).

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

struct Case {
    std::string plugin;  // target name, as in the bundle folder
    std::string library; // path to the library
    std::uint32_t frames;
    bool heavy;
};

inline constexpr double sampleRate = 48000.0;
// Processed before the clock runs, so delay lines and smoothers settle.
inline constexpr double warmUpSeconds = 0.5;

void runClap(benchmark::State& state, const Case& c);
void runVst3Double(benchmark::State& state, const Case& c);
// Whether this build has the VST3 host that runVst3Double needs.
bool vst3Available();

// The counters every case reports, given the frames processed per iteration.
void reportThroughput(benchmark::State& state, std::uint32_t frames);

// Deterministic noise at about -12 dBFS, different on each channel.
float testSignal(int channel, std::uint32_t frame);

} // namespace bench
