// Block processing cost of the pitch shifter, driven directly at 48 kHz on
// fresh noise block after block.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/pitch/Plugin.h"

namespace {

// One case's values, in order: detune, window length in ms, overlap and window mode. runBlocks
// stores the window length as its log2, so 40 ms is stored as about 5.32 and 2 ms as 1.
struct Setting {
    float detune;
    float windowMs;
    float overlap;
    float mode;
};

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    kivbench::EffectBench<Pitch::Plugin> bench([&](Pitch::Plugin& effect) {
        effect.detune.store(s.detune);
        effect.windowSize.store(std::log2(s.windowMs));
        effect.overlap.store(s.overlap);
        effect.windowMode.store(s.mode);
    });
    // Frames per block come from each registration's Arg: 64 and 512 for the first three cases,
    // 512 alone for the rest.
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void Defaults(benchmark::State& s) { runBlocks<float>(s, {0.0f, 40.0f, 50.0f, 0.0f}); }
void Fifth(benchmark::State& s) { runBlocks<float>(s, {7.0f, 40.0f, 50.0f, 0.0f}); }
void FullOverlapRandom(benchmark::State& s) { runBlocks<float>(s, {7.0f, 100.0f, 100.0f, 1.0f}); }
void OctaveDownLongWindows(benchmark::State& s) { runBlocks<float>(s, {-12.0f, 800.0f, 100.0f, 1.0f}); }
// The only 64-bit case, with 2 ms windows at full overlap and mode 1.
void ShortWindowsDouble(benchmark::State& s) { runBlocks<double>(s, {-5.0f, 2.0f, 100.0f, 1.0f}); }

BENCHMARK(Defaults)->Arg(64)->Arg(512);
BENCHMARK(Fifth)->Arg(64)->Arg(512);
BENCHMARK(FullOverlapRandom)->Arg(64)->Arg(512);
BENCHMARK(OctaveDownLongWindows)->Arg(512);
BENCHMARK(ShortWindowsDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
