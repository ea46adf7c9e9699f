// Block processing cost of the pitch shifter, driven directly at 48 kHz. The
// input is ten seconds of noise read in turn, fresh material every block.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/pitch/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

constexpr std::uint32_t sampleRate = 48000;

struct Setting {
    float detune;
    float windowMs;
    float overlap;
    float mode;
};

template <class Sample>
void runBlocks(benchmark::State& state, Setting s)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Pitch::Plugin effect(host);
    effect.setSampleRate(sampleRate);
    effect.reset();
    effect.detune.store(s.detune);
    effect.windowSize.store(std::log2(s.windowMs));
    effect.overlap.store(s.overlap);
    effect.windowMode.store(s.mode);
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    const std::size_t length = 10 * sampleRate;
    std::vector<Sample> noiseL(length), noiseR(length);
    std::uint64_t seed = 0x853c49e6748fea9bull;
    for (std::size_t i = 0; i < length; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        noiseL[i] = static_cast<Sample>(static_cast<double>(seed >> 40) * 0x1.0p-24 - 0.5);
        noiseR[i] = static_cast<Sample>(static_cast<double>((seed >> 8) & 0xffffff) * 0x1.0p-24 - 0.5);
    }
    std::vector<Sample> outL(frames), outR(frames);
    Sample* outChannels[] = {outL.data(), outR.data()};
    kiv::AudioBus<Sample> out{false, outChannels, 2};
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + frames > length)
            at = 0;
        Sample* inChannels[] = {noiseL.data() + at, noiseR.data() + at};
        const kiv::AudioBus<Sample> in{false, inChannels, 2};
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    const auto processed = static_cast<double>(state.iterations()) * frames;
    state.SetItemsProcessed(static_cast<std::int64_t>(processed));
    state.counters["rt_factor"] = benchmark::Counter(processed / sampleRate, benchmark::Counter::kIsRate);
}

void Defaults(benchmark::State& s) { runBlocks<float>(s, {0.0f, 40.0f, 50.0f, 0.0f}); }
void Fifth(benchmark::State& s) { runBlocks<float>(s, {7.0f, 40.0f, 50.0f, 0.0f}); }
void FullOverlapRandom(benchmark::State& s) { runBlocks<float>(s, {7.0f, 100.0f, 100.0f, 1.0f}); }
void OctaveDownLongWindows(benchmark::State& s) { runBlocks<float>(s, {-12.0f, 800.0f, 100.0f, 1.0f}); }
void ShortWindowsDouble(benchmark::State& s) { runBlocks<double>(s, {-5.0f, 2.0f, 100.0f, 1.0f}); }

BENCHMARK(Defaults)->Arg(64)->Arg(512);
BENCHMARK(Fifth)->Arg(64)->Arg(512);
BENCHMARK(FullOverlapRandom)->Arg(64)->Arg(512);
BENCHMARK(OctaveDownLongWindows)->Arg(512);
BENCHMARK(ShortWindowsDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
