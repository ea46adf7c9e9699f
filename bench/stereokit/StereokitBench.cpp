// Block processing cost of the stereo utility, driven directly on fresh noise
// block after block.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/stereokit/Plugin.h"

namespace {

// The setup stores both delays and link before EffectBench posts and hands over every parameter,
// so the first timed block already plays them.
template <class Sample>
void runBlocks(benchmark::State& state, float delayL, float delayR, bool rampEveryBlock)
{
    kivbench::EffectBench<Stereokit::Plugin> bench([&](Stereokit::Plugin& effect) {
        effect.delayL.store(delayL);
        effect.delayR.store(delayR);
        effect.link.store(0.0f);
    });
    Stereokit::Plugin& effect = bench.effect;
    float width = 100.0f;
    // When rampEveryBlock is set, width alternates 100, 50, 100, … ahead of each block and
    // parameterChanged is called each time, so no two blocks in a row share a width target.
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)), [&] {
        if (rampEveryBlock) {
            width = width == 100.0f ? 50.0f : 100.0f;
            effect.width.store(width);
            effect.parameterChanged(effect.width.id);
        }
    });
}

void Undelayed(benchmark::State& s) { runBlocks<float>(s, 0.0f, 0.0f, false); }
// The same delays serve DelayedDouble and MatrixChangeEveryBlock, so those differ from this case
// only in sample type or width changes.
void Delayed(benchmark::State& s) { runBlocks<float>(s, 12.5f, -40.0f, false); }
void DelayedDouble(benchmark::State& s) { runBlocks<double>(s, 12.5f, -40.0f, false); }
void MatrixChangeEveryBlock(benchmark::State& s) { runBlocks<float>(s, 12.5f, -40.0f, true); }

// Each Arg is the frames per block, read back as state.range(0).
BENCHMARK(Undelayed)->Arg(64)->Arg(512);
BENCHMARK(Delayed)->Arg(64)->Arg(512);
BENCHMARK(DelayedDouble)->Arg(512);
BENCHMARK(MatrixChangeEveryBlock)->Arg(64)->Arg(512);

} // namespace

BENCHMARK_MAIN();
