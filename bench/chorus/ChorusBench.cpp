// Block processing cost of the chorus in each voice type, driven directly at
// 48 kHz on fresh noise block after block.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/chorus/Plugin.h"

namespace {

template <class Sample>
void runBlocks(benchmark::State& state)
{
    kivbench::EffectBench<Chorus::Plugin> bench([&](Chorus::Plugin& effect) {
        effect.type.store(static_cast<float>(state.range(0)));
        effect.offset.store(10.0f);
        effect.depth.store(std::log2(40.0f));
        effect.rate.store(std::log2(10.0f));
        effect.width.store(200.0f);
    });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(1)));
}

void Float(benchmark::State& s) { runBlocks<float>(s); }
void Double(benchmark::State& s) { runBlocks<double>(s); }

// Arguments: voice type ("Chorus" 0 to "Wobble" 5), frames per block.
BENCHMARK(Float)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {64, 512}});
BENCHMARK(Double)->ArgsProduct({{0, 2}, {512}});

} // namespace

BENCHMARK_MAIN();
