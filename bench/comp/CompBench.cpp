// Cost of one stereo block of twComp: the compressor alone (limiter off) and
// with each look-ahead length, whose per-frame work should not depend on it.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/comp/Plugin.h"

namespace {

struct NullHost final : kiv::IHost {
    void setLatency(std::uint32_t) override {}
    void updateParameter(const kiv::Parameter&) override {}
    kiv::Transport getTransport() override { return {}; }
    void touchParameter(std::uint32_t) override {}
    void markDirty() override {}
};

constexpr std::uint32_t blockFrames = 512;

// Argument: the Limiter Attack list index (0 off, 1 "0 ms" ... 5 "8 ms").
void processBlock(benchmark::State& state)
{
    NullHost host;
    Comp::Plugin effect{host};
    effect.setSampleRate(48000);
    effect.reset();
    effect.threshDown.store(-18.0f);
    effect.ratio.store(std::log2(4.0f));
    effect.limiterAttack.store(static_cast<float>(state.range(0)));
    for (const kiv::Parameter* p : effect.params)
        effect.parameterChanged(p->id);

    std::vector<float> left(blockFrames), right(blockFrames);
    for (std::uint32_t i = 0; i < blockFrames; ++i) {
        left[i] = 1.2f * std::sin(0.07f * static_cast<float>(i));
        right[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
    }
    std::vector<float> outLeft(blockFrames), outRight(blockFrames);
    float* in[] = {left.data(), right.data()};
    float* out[] = {outLeft.data(), outRight.data()};
    const kiv::AudioBus<float> inBus{false, in, 2};
    kiv::AudioBus<float> outBus{false, out, 2};

    for (auto _ : state) {
        effect.process(&inBus, &outBus, blockFrames);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * blockFrames);
}
BENCHMARK(processBlock)->DenseRange(0, 5);

// The 64-bit path converts each sample to single precision and back.
void processBlockDouble(benchmark::State& state)
{
    NullHost host;
    Comp::Plugin effect{host};
    effect.setSampleRate(48000);
    effect.reset();
    effect.ratio.store(std::log2(4.0f));
    effect.limiterAttack.store(3.0f);
    for (const kiv::Parameter* p : effect.params)
        effect.parameterChanged(p->id);

    std::vector<double> left(blockFrames), right(blockFrames);
    for (std::uint32_t i = 0; i < blockFrames; ++i) {
        left[i] = 1.2 * std::sin(0.07 * static_cast<double>(i));
        right[i] = 0.8 * std::sin(0.05 * static_cast<double>(i));
    }
    std::vector<double> outLeft(blockFrames), outRight(blockFrames);
    double* in[] = {left.data(), right.data()};
    double* out[] = {outLeft.data(), outRight.data()};
    const kiv::AudioBus<double> inBus{false, in, 2};
    kiv::AudioBus<double> outBus{false, out, 2};

    for (auto _ : state) {
        effect.process(&inBus, &outBus, blockFrames);
        benchmark::DoNotOptimize(outLeft.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * blockFrames);
}
BENCHMARK(processBlockDouble);

} // namespace

BENCHMARK_MAIN();
