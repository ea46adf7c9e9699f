// Frames per second of ModFilter::Plugin for a few heavy settings, driven
// directly with a host stub, at 44.1 kHz (units oversampled) and 96 kHz.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/modfilter/Plugin.h"
#include "kiv/State.h"
#include "kiv/dsp/Random.h"

namespace {

struct NullHost final : kiv::IHost {
    void setLatency(std::uint32_t) override {}
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}
};

// Both units of one type, resonant, swept by a stereo sine LFO.
void processFrames(benchmark::State& state)
{
    const auto rate = static_cast<std::int32_t>(state.range(0));
    const auto type = static_cast<float>(state.range(1));
    constexpr std::uint32_t block = 512;

    NullHost host;
    ModFilter::Plugin plugin(host);
    plugin.setSampleRate(rate);
    plugin.reset();
    auto set = [&](kiv::Parameter& p, float v) { p.store(v); };
    set(plugin.filterType1, type);
    set(plugin.filterType2, type);
    set(plugin.filterRouting, 1.0f);
    set(plugin.filterBalance, 50.0f);
    set(plugin.filterCutoff, std::log2(1200.0f));
    set(plugin.filterOffset, 5.0f);
    set(plugin.filterQ, 80.0f);
    set(plugin.filterMod, 3.0f);
    set(plugin.ampMod, 40.0f);
    set(plugin.lfoRate, std::log2(2.0f));
    set(plugin.lfoWave, 1.0f);
    set(plugin.lfoStereo, 1.0f);
    set(plugin.mix, 80.0f);
    kiv::postAllParameters(plugin);
    plugin.dispatchPendingChanges(plugin);

    std::vector<float> left(block), right(block), outLeft(block), outRight(block);
    kiv::Random noise;
    for (std::uint32_t i = 0; i < block; ++i) {
        left[i] = static_cast<float>(0.5 * noise.next());
        right[i] = static_cast<float>(0.5 * noise.next());
    }
    float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};
    const kiv::AudioBus<float> input{false, in, 2};
    kiv::AudioBus<float> output{false, out, 2};

    for (auto _ : state) {
        plugin.process(&input, &output, block);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * block, benchmark::Counter::kIsRate);
}

// Rates x types: LP4, HP4, BP4 (saturating ladders), AP4+ (allpass chain),
// Comb+ (interpolated delay line).
BENCHMARK(processFrames)->ArgsProduct({{44100, 96000}, {2, 4, 6, 8, 10}});

} // namespace

BENCHMARK_MAIN();
