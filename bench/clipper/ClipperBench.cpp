// Block processing cost of the clipper's shapers, driven directly on fresh
// material block after block (one second of noise read in turn).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/clipper/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

struct Setting {
    float type, gain, knee, asymmetry;
};

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Clipper::Plugin effect(host);
    effect.setSampleRate(48000);
    effect.reset();
    effect.type.store(s.type);
    effect.gain.store(s.gain);
    effect.knee.store(s.knee);
    effect.asymmetry.store(s.asymmetry);
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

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

void ClipDefaults(benchmark::State& s) { runBlocks<float>(s, {0, 0, 50, 0}); }
void ClipDriven(benchmark::State& s) { runBlocks<float>(s, {0, 24, 80, 50}); }
// Inputs on both sides of the knee: the bend is needed in about half the frames.
void ClipAcrossTheKnee(benchmark::State& s) { runBlocks<float>(s, {0, 3, 50, 0}); }
void FoldDriven(benchmark::State& s) { runBlocks<float>(s, {1, 24, 80, 50}); }
void FoldDrivenDouble(benchmark::State& s) { runBlocks<double>(s, {1, 24, 80, 50}); }

BENCHMARK(ClipDefaults)->Arg(64)->Arg(512);
BENCHMARK(ClipDriven)->Arg(512);
BENCHMARK(ClipAcrossTheKnee)->Arg(512);
BENCHMARK(FoldDriven)->Arg(64)->Arg(512);
BENCHMARK(FoldDrivenDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
