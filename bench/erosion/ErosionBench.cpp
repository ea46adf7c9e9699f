// Block processing cost of the erosion effect, driven directly: each of its
// four per-frame sequences (mode by source), fed fresh noise block after
// block. rt_factor is seconds of 48 kHz stereo audio per CPU second.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/erosion/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

constexpr double sampleRate = 48000.0;

template <class Sample>
void runBlocks(benchmark::State& state, float mode, float source)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Erosion::Plugin effect(host);
    effect.setSampleRate(static_cast<std::int32_t>(sampleRate));
    effect.reset();
    effect.mode.store(mode);
    effect.source.store(source);
    effect.frequency.store(11.0f); // 2048 Hz
    effect.q.store(80.0f);
    effect.depth.store(100.0f);
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    // A second of noise read in turn, so no block repeats the one before.
    const std::uint32_t length = 48000 - 48000 % frames;
    std::vector<Sample> noiseL(length), noiseR(length);
    std::uint32_t v = 12345u;
    for (std::uint32_t i = 0; i < length; ++i) {
        v = v * 1664525u + 1013904223u;
        noiseL[i] = static_cast<Sample>(static_cast<double>(v >> 8) / 16777216.0 - 0.5);
        v = v * 1664525u + 1013904223u;
        noiseR[i] = static_cast<Sample>(static_cast<double>(v >> 8) / 16777216.0 - 0.5);
    }
    std::vector<Sample> l(frames), r(frames);
    Sample* inChannels[2];
    Sample* outChannels[] = {l.data(), r.data()};
    kiv::AudioBus<Sample> out{false, outChannels, 2};
    std::uint32_t at = 0;
    for (auto _ : state) {
        inChannels[0] = noiseL.data() + at;
        inChannels[1] = noiseR.data() + at;
        const kiv::AudioBus<Sample> in{false, inChannels, 2};
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
        at = at + frames == length ? 0 : at + frames;
    }
    const double processed = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(processed));
    state.counters["rt_factor"] = benchmark::Counter(processed / sampleRate, benchmark::Counter::kIsRate);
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
