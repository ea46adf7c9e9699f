// Block processing cost of the slope filter per order, driven directly on
// fresh material block after block (one second of noise read in turn), and
// the cost of a cutoff change (one redesign).

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/staticut/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

struct Setting {
    float type, order, edge, hz;
};

void configure(Staticut::Plugin& effect, Setting s)
{
    effect.setSampleRate(48000);
    effect.reset();
    effect.type.store(s.type);
    effect.order.store(s.order);
    effect.edge.store(s.edge);
    effect.cutoff.store(std::log2(s.hz));
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);
}

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Staticut::Plugin effect(host);
    configure(effect, s);

    const std::uint32_t length = 48000;
    std::vector<Sample> l(length), r(length), outL(frames), outR(frames);
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < length; ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = static_cast<Sample>((seed >> 8) * (1.0 / 16777216.0) - 0.5);
        seed = seed * 1664525u + 1013904223u;
        r[i] = static_cast<Sample>((seed >> 8) * (1.0 / 16777216.0) - 0.5);
    }
    Sample* out[] = {outL.data(), outR.data()};
    kiv::AudioBus<Sample> output{false, out, 2};
    std::uint32_t at = 0;
    for (auto _ : state) {
        if (at + frames > length)
            at = 0;
        Sample* in[] = {l.data() + at, r.data() + at};
        const kiv::AudioBus<Sample> input{false, in, 2};
        effect.process(&input, &output, frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}

void SixDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 0, 0, 20000}); }
void TwelveDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 1, 1, 1000}); }
void TwentyFourDecibel(benchmark::State& s) { runBlocks<float>(s, {0, 2, 1, 1000}); }
void TwentyFourDecibelDouble(benchmark::State& s) { runBlocks<double>(s, {0, 2, 1, 1000}); }

// A cutoff sweep redesigns once per block: the cost of one 24 dB redesign.
void CutoffChange(benchmark::State& state)
{
    kivtest::EffectHost host;
    Staticut::Plugin effect(host);
    configure(effect, {0, 2, 1, 1000});
    float value = std::log2(1000.0f);
    for (auto _ : state) {
        value = value < 14.0f ? value + 0.01f : 5.0f;
        effect.cutoff.store(value);
        effect.parameterChanged(Staticut::Plugin::Cutoff);
        benchmark::DoNotOptimize(effect.section2.b0);
    }
}

BENCHMARK(SixDecibel)->Arg(64)->Arg(512);
BENCHMARK(TwelveDecibel)->Arg(512);
BENCHMARK(TwentyFourDecibel)->Arg(64)->Arg(512);
BENCHMARK(TwentyFourDecibelDouble)->Arg(512);
BENCHMARK(CutoffChange);

} // namespace

BENCHMARK_MAIN();
