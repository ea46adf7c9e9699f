// Block processing cost of the bit crusher, driven directly.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/crusher/Plugin.h"
#include "kiv/State.h"

namespace {

struct NullHost final : kiv::IHost {
    void setLatency(std::uint32_t) override {}
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}
};

template <class Sample>
void runBlocks(benchmark::State& state, float bits, float hz)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    NullHost host;
    Crusher::Plugin effect(host);
    effect.setSampleRate(48000);
    effect.reset();
    effect.resolution.store(bits);
    effect.decimate.store(std::log2(hz));
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    std::vector<Sample> l(frames), r(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        l[i] = static_cast<Sample>(std::sin(0.01 * i));
        r[i] = static_cast<Sample>(std::cos(0.013 * i));
    }
    Sample* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<Sample> in{false, channels, 2};
    kiv::AudioBus<Sample> out{false, channels, 2};
    for (auto _ : state) {
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}

void Bypassed(benchmark::State& s) { runBlocks<float>(s, 17.0f, 40000.0f); }
void Crushed(benchmark::State& s) { runBlocks<float>(s, 6.5f, 7000.0f); }
void CrushedDouble(benchmark::State& s) { runBlocks<double>(s, 6.5f, 7000.0f); }

BENCHMARK(Bypassed)->Arg(64)->Arg(512);
BENCHMARK(Crushed)->Arg(64)->Arg(512);
BENCHMARK(CrushedDouble)->Arg(512);

} // namespace

BENCHMARK_MAIN();
