// Block cost of the crossover in each mode, 32-bit buffers of 256 frames.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "effects/bandcleave/Plugin.h"

namespace {

struct QuietHost final : kiv::IHost {
    void setLatency(std::uint32_t) override {}
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}
};

// range(0): filter order index (0 = 2nd, 1 = 4th); range(1): 1 = three bands
void crossoverBlock(benchmark::State& state)
{
    constexpr std::uint32_t frames = 256;
    QuietHost host;
    Bandcleave::Plugin plugin(host);
    plugin.filterOrder.store(static_cast<float>(state.range(0)));
    plugin.splitFreq2.store(std::log2(state.range(1) ? 3000.0f : 22000.0f));
    plugin.setSampleRate(48000);
    plugin.reset();
    for (std::uint32_t id = 0; id < 3; ++id)
        plugin.parameterChanged(id);

    std::array<std::vector<float>, 8> data;
    for (auto& c : data)
        c.assign(frames, 0.0f);
    for (std::uint32_t i = 0; i < frames; ++i)
        data[0][i] = data[1][i] = std::sin(0.01f * static_cast<float>(i));
    std::array<std::array<float*, 2>, 4> pointers;
    std::array<kiv::AudioBus<float>, 4> buses;
    for (int bus = 0; bus < 4; ++bus) {
        pointers[bus] = {data[2 * bus].data(), data[2 * bus + 1].data()};
        buses[bus] = {false, pointers[bus].data(), 2};
    }

    for (auto _ : state) {
        plugin.process(&buses[0], &buses[1], frames);
        benchmark::DoNotOptimize(data[2].data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

BENCHMARK(crossoverBlock)->ArgNames({"order4", "threeBand"})->ArgsProduct({{0, 1}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
