// Block processing cost of the stereo utility, driven directly.

#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/stereokit/Plugin.h"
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
void runBlocks(benchmark::State& state, float delayL, float delayR, bool rampEveryBlock)
{
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    NullHost host;
    Stereokit::Plugin effect(host);
    effect.setSampleRate(48000);
    effect.reset();
    effect.delayL.store(delayL);
    effect.delayR.store(delayR);
    effect.link.store(0.0f);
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
    float width = 100.0f;
    for (auto _ : state) {
        if (rampEveryBlock) {
            width = width == 100.0f ? 50.0f : 100.0f;
            effect.width.store(width);
            effect.parameterChanged(effect.width.id);
        }
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
}

void Undelayed(benchmark::State& s) { runBlocks<float>(s, 0.0f, 0.0f, false); }
void Delayed(benchmark::State& s) { runBlocks<float>(s, 12.5f, -40.0f, false); }
void DelayedDouble(benchmark::State& s) { runBlocks<double>(s, 12.5f, -40.0f, false); }
void MatrixChangeEveryBlock(benchmark::State& s) { runBlocks<float>(s, 12.5f, -40.0f, true); }

BENCHMARK(Undelayed)->Arg(64)->Arg(512);
BENCHMARK(Delayed)->Arg(64)->Arg(512);
BENCHMARK(DelayedDouble)->Arg(512);
BENCHMARK(MatrixChangeEveryBlock)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
