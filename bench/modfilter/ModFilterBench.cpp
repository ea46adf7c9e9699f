// Frames per second of ModFilter::Plugin for a few heavy settings, driven
// directly on fresh noise, at 44.1 kHz (units oversampled) and 96 kHz.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/modfilter/Plugin.h"

namespace {

// Both units of one type, resonant, swept by a stereo sine LFO.
void processFrames(benchmark::State& state)
{
    const auto rate = static_cast<std::int32_t>(state.range(0));
    const auto type = static_cast<float>(state.range(1));
    kivbench::EffectBench<ModFilter::Plugin> bench(
        [&](ModFilter::Plugin& plugin) {
            plugin.filterType1.store(type);
            plugin.filterType2.store(type);
            plugin.filterRouting.store(1.0f);
            plugin.filterBalance.store(50.0f);
            plugin.filterCutoff.store(std::log2(1200.0f));
            plugin.filterOffset.store(5.0f);
            plugin.filterQ.store(80.0f);
            plugin.filterMod.store(3.0f);
            plugin.ampMod.store(40.0f);
            plugin.lfoRate.store(std::log2(2.0f));
            plugin.lfoWave.store(1.0f);
            plugin.lfoStereo.store(1.0f);
            plugin.mix.store(80.0f);
        },
        rate);
    bench.run<float>(state, 512);
}

// Rates x types: LP4, HP4, BP4 (saturating ladders), AP4+ (allpass chain),
// Comb+ (interpolated delay line).
BENCHMARK(processFrames)->ArgsProduct({{44100, 96000}, {2, 4, 6, 8, 10}});

// What a host's tail query costs, worked out for the current settings as the
// cutoff moves: at the defaults (filters off) and with both units on, LP4
// and HP4, resonant, swept by the LFO; range(0) 1 for the latter.
void tailEstimate(benchmark::State& state)
{
    kivbench::EffectBench<ModFilter::Plugin> bench([&](ModFilter::Plugin& plugin) {
        if (state.range(0) == 0)
            return;
        plugin.filterType1.store(2.0f);
        plugin.filterType2.store(4.0f);
        plugin.filterQ.store(80.0f);
        plugin.filterMod.store(3.0f);
    });
    ModFilter::Plugin& plugin = bench.effect;
    const float bottom = plugin.filterCutoff.min;
    float value = bottom;
    for (auto _ : state) {
        value = value < plugin.filterCutoff.max ? value + 0.01f : bottom;
        plugin.filterCutoff.store(value);
        benchmark::DoNotOptimize(plugin.tailFrames());
    }
}

BENCHMARK(tailEstimate)->ArgName("filters")->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
