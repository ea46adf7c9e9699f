// Block cost of the crossover in each mode, 32-bit buffers of 256 frames of
// fresh noise.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/bandcleave/Plugin.h"

namespace {

// range(0): filter order index (0 = 2nd, 1 = 4th); range(1): 1 = three bands
void crossoverBlock(benchmark::State& state)
{
    kivbench::EffectBench<Bandcleave::Plugin> bench([&](Bandcleave::Plugin& plugin) {
        plugin.filterOrder.store(static_cast<float>(state.range(0)));
        plugin.splitFreq2.store(std::log2(state.range(1) ? 3000.0f : 22000.0f));
    });
    bench.run<float>(state, 256);
}

BENCHMARK(crossoverBlock)->ArgNames({"order4", "threeBand"})->ArgsProduct({{0, 1}, {0, 1}});

// What a host's tail query costs, worked out for the current splits as the
// first one moves; same arguments.
void tailEstimate(benchmark::State& state)
{
    kivbench::EffectBench<Bandcleave::Plugin> bench([&](Bandcleave::Plugin& plugin) {
        plugin.filterOrder.store(static_cast<float>(state.range(0)));
        plugin.splitFreq2.store(std::log2(state.range(1) ? 3000.0f : 22000.0f));
    });
    Bandcleave::Plugin& plugin = bench.effect;
    float value = plugin.splitFreq1.min;
    for (auto _ : state) {
        value = value < plugin.splitFreq1.max ? value + 0.01f : plugin.splitFreq1.min;
        plugin.splitFreq1.store(value);
        benchmark::DoNotOptimize(plugin.tailFrames());
    }
}

BENCHMARK(tailEstimate)->ArgNames({"order4", "threeBand"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
