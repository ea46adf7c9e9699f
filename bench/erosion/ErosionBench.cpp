// Block processing cost of the erosion effect, driven directly: each of its
// four per-frame sequences (mode by source), fed fresh noise block after
// block. rt_factor is seconds of 48 kHz stereo audio per CPU second.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/erosion/Plugin.h"

namespace {

template <class Sample>
void runBlocks(benchmark::State& state, float mode, float source)
{
    kivbench::EffectBench<Erosion::Plugin> bench([&](Erosion::Plugin& effect) {
        effect.mode.store(mode);
        effect.source.store(source);
        effect.frequency.store(11.0f); // 2048 Hz
        effect.q.store(80.0f);
        effect.depth.store(100.0f);
    });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void NormalNoise(benchmark::State& s) { runBlocks<float>(s, 0.0f, 0.0f); }
void NormalWideNoise(benchmark::State& s) { runBlocks<float>(s, 0.0f, 1.0f); }
void NormalSine(benchmark::State& s) { runBlocks<float>(s, 0.0f, 2.0f); }
void RingModNoise(benchmark::State& s) { runBlocks<float>(s, 1.0f, 0.0f); }
void RingModWideNoise(benchmark::State& s) { runBlocks<float>(s, 1.0f, 1.0f); }
void RingModSine(benchmark::State& s) { runBlocks<float>(s, 1.0f, 2.0f); }
void NormalWideNoiseDouble(benchmark::State& s) { runBlocks<double>(s, 0.0f, 1.0f); }

BENCHMARK(NormalNoise)->Arg(64)->Arg(512);
BENCHMARK(NormalWideNoise)->Arg(512);
BENCHMARK(NormalSine)->Arg(512);
BENCHMARK(RingModNoise)->Arg(512);
BENCHMARK(RingModWideNoise)->Arg(512);
BENCHMARK(RingModSine)->Arg(512);
BENCHMARK(NormalWideNoiseDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
