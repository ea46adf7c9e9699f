// Cost of one stereo block of twComp on fresh noise: the compressor alone
// (limiter off) and with each look-ahead length, whose per-frame work should
// not depend on it.

#include <cmath>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/comp/Plugin.h"

namespace {

constexpr std::uint32_t blockFrames = 512;

// Argument: the Limiter Attack list index (0 off, 1 "0 ms" ... 5 "8 ms").
void processBlock(benchmark::State& state)
{
    kivbench::EffectBench<Comp::Plugin> bench([&](Comp::Plugin& effect) {
        effect.threshDown.store(-18.0f);
        effect.ratio.store(std::log2(4.0f));
        effect.limiterAttack.store(static_cast<float>(state.range(0)));
    });
    bench.run<float>(state, blockFrames);
}
BENCHMARK(processBlock)->DenseRange(0, 5);

// The 64-bit path converts each sample to single precision and back.
void processBlockDouble(benchmark::State& state)
{
    kivbench::EffectBench<Comp::Plugin> bench([](Comp::Plugin& effect) {
        effect.ratio.store(std::log2(4.0f));
        effect.limiterAttack.store(3.0f);
    });
    bench.run<double>(state, blockFrames);
}
BENCHMARK(processBlockDouble);

} // namespace

BENCHMARK_MAIN();
