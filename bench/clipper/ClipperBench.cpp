// Block processing cost of the clipper's shapers, driven directly on fresh
// noise block after block.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/clipper/Plugin.h"

namespace {

struct Setting {
    float type, gain, knee, asymmetry;
};

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    kivbench::EffectBench<Clipper::Plugin> bench([&](Clipper::Plugin& effect) {
        effect.type.store(s.type);
        effect.gain.store(s.gain);
        effect.knee.store(s.knee);
        effect.asymmetry.store(s.asymmetry);
    });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void ClipDefaults(benchmark::State& s) { runBlocks<float>(s, {0, 0, 50, 0}); }
void ClipDriven(benchmark::State& s) { runBlocks<float>(s, {0, 24, 80, 50}); }
// Inputs on both sides of the knee: the bend is needed in about half the frames.
void ClipAcrossTheKnee(benchmark::State& s) { runBlocks<float>(s, {0, 9, 50, 0}); }
void FoldDriven(benchmark::State& s) { runBlocks<float>(s, {1, 24, 80, 50}); }
void FoldDrivenDouble(benchmark::State& s) { runBlocks<double>(s, {1, 24, 80, 50}); }

BENCHMARK(ClipDefaults)->Arg(64)->Arg(512);
BENCHMARK(ClipDriven)->Arg(512);
BENCHMARK(ClipAcrossTheKnee)->Arg(512);
BENCHMARK(FoldDriven)->Arg(64)->Arg(512);
BENCHMARK(FoldDrivenDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
