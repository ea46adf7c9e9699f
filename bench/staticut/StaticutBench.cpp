// Block processing cost of the slope filter per order, driven directly on
// fresh noise block after block, and the cost of a cutoff change (one
// redesign).

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/staticut/Plugin.h"

namespace {

struct Setting {
    float type, order, edge, hz;
};

void configure(Staticut::Plugin& effect, Setting s)
{
    effect.type.store(s.type);
    effect.order.store(s.order);
    effect.edge.store(s.edge);
    effect.cutoff.store(std::log2(s.hz));
}

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    kivbench::EffectBench<Staticut::Plugin> bench([&](Staticut::Plugin& effect) { configure(effect, s); });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void SixDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 0, 0, 20000}); }
void TwelveDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 1, 1, 1000}); }
void TwentyFourDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 2, 1, 1000}); }
void TwentyFourDecibelDouble(benchmark::State& s) { runBlocks<double>(s, {0, 2, 1, 1000}); }

// A cutoff sweep redesigns once per block: the cost of one 24 dB redesign,
// its states carried over.
void CutoffChange(benchmark::State& state)
{
    kivbench::EffectBench<Staticut::Plugin> bench([](Staticut::Plugin& effect) { configure(effect, {0, 2, 1, 1000}); });
    Staticut::Plugin& effect = bench.effect;
    float value = std::log2(1000.0f);
    for (auto _ : state) {
        value = value < 14.0f ? value + 0.01f : 5.0f;
        effect.cutoff.store(value);
        effect.parameterChanged(Staticut::Plugin::Cutoff);
        effect.updateDerived();
        benchmark::DoNotOptimize(effect.section2.b0);
    }
}

// What a host's tail query costs, worked out for the current cutoff; range(0)
// is the order (0 = 6 dB, 1 = 12 dB, 2 = 24 dB), Sharp.
void TailEstimate(benchmark::State& state)
{
    const auto order = static_cast<int>(state.range(0));
    kivbench::EffectBench<Staticut::Plugin> bench(
        [&](Staticut::Plugin& effect) { configure(effect, {0, order, 1, 1000}); });
    Staticut::Plugin& effect = bench.effect;
    float value = std::log2(20.0f);
    for (auto _ : state) {
        value = value < 14.0f ? value + 0.01f : std::log2(20.0f);
        effect.cutoff.store(value);
        benchmark::DoNotOptimize(effect.tailFrames());
    }
}

BENCHMARK(SixDecibel)->Arg(64)->Arg(512);
BENCHMARK(TwelveDecibel)->Arg(512);
BENCHMARK(TwentyFourDecibel)->Arg(64)->Arg(512);
BENCHMARK(TwentyFourDecibelDouble)->Arg(512);
BENCHMARK(CutoffChange);
BENCHMARK(TailEstimate)->Arg(0)->Arg(1)->Arg(2);

} // namespace

BENCHMARK_MAIN();
