// Block processing cost of the bit crusher, driven directly on fresh noise
// block after block.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/crusher/Plugin.h"

namespace {

// The setup stores the bit depth as given and the rate as its log2, so 7000 Hz is stored as about
// 12.77. Frames per block come from each registration's Arg.
template <class Sample>
void runBlocks(benchmark::State& state, float bits, float hz)
{
    kivbench::EffectBench<Crusher::Plugin> bench([&](Crusher::Plugin& effect) {
        effect.resolution.store(bits);
        effect.decimate.store(std::log2(hz));
    });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void Bypassed(benchmark::State& s) { runBlocks<float>(s, 17.0f, 40000.0f); }
void Crushed(benchmark::State& s) { runBlocks<float>(s, 6.5f, 7000.0f); }
// Same values as Crushed; only the sample type differs.
void CrushedDouble(benchmark::State& s) { runBlocks<double>(s, 6.5f, 7000.0f); }

BENCHMARK(Bypassed)->Arg(64)->Arg(512);
BENCHMARK(Crushed)->Arg(64)->Arg(512);
BENCHMARK(CrushedDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
