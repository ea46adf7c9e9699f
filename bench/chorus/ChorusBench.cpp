// Block processing cost of the chorus in each voice type, driven directly at
// 48 kHz. The input is a long noise buffer read block after block, so no
// block repeats.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/chorus/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

template <class Sample>
void runBlocks(benchmark::State& state)
{
    const auto type = static_cast<float>(state.range(0));
    const auto frames = static_cast<std::uint32_t>(state.range(1));
    kivtest::EffectHost host;
    Chorus::Plugin effect(host);
    effect.setSampleRate(48000);
    effect.reset();
    effect.type.store(type);
    effect.offset.store(10.0f);
    effect.depth.store(std::log2(40.0f));
    effect.rate.store(std::log2(10.0f));
    effect.width.store(200.0f);
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    constexpr std::uint32_t material = 1 << 18;
    std::vector<Sample> noiseL(material), noiseR(material);
    std::uint32_t x = 22222u;
    for (std::uint32_t i = 0; i < material; ++i) {
        x = x * 1664525u + 1013904223u;
        noiseL[i] = static_cast<Sample>(static_cast<std::int32_t>(x) * 2.3283064365386963e-10);
        x = x * 1664525u + 1013904223u;
        noiseR[i] = static_cast<Sample>(static_cast<std::int32_t>(x) * 2.3283064365386963e-10);
    }
    std::vector<Sample> outL(frames), outR(frames);
    Sample* outChannels[] = {outL.data(), outR.data()};
    kiv::AudioBus<Sample> out{false, outChannels, 2};
    std::uint32_t at = 0;
    for (auto _ : state) {
        if (at + frames > material)
            at = 0;
        Sample* inChannels[] = {noiseL.data() + at, noiseR.data() + at};
        const kiv::AudioBus<Sample> in{false, inChannels, 2};
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
        at += frames;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames / 48000.0,
                                                     benchmark::Counter::kIsRate);
}

void Float(benchmark::State& s) { runBlocks<float>(s); }
void Double(benchmark::State& s) { runBlocks<double>(s); }

// Arguments: voice type ("Chorus" 0 to "Wobble" 5), frames per block.
BENCHMARK(Float)->ArgsProduct({{0, 1, 2, 3, 4, 5}, {64, 512}});
BENCHMARK(Double)->ArgsProduct({{0, 2}, {512}});

} // namespace

BENCHMARK_MAIN();
