// Processing cost of the reverb, driven directly: the tank alone and the
// whole effect at its defaults, without diffusion, and at its heaviest
// setting, on fresh noise block after block. Reported: frames_per_s and
// rt_factor, seconds of 48 kHz stereo audio per CPU second.

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/reverb/Plugin.h"

namespace {

struct Setting {
    std::uint32_t id;
    float shown;
};

// Size 160 m, Time 10 s, Mod 100 %, Damp 50 %, cuts 100 Hz and 5 kHz, Mix 100 %, Diffusion 4, Pre Delay 100 ms.
constexpr Setting heavy[] = {{0, 160}, {1, 10000}, {2, 100}, {3, 50}, {4, 100}, {5, 5000}, {6, 100}, {7, 4}, {8, 100}};
constexpr Setting noDiffusion[] = {{7, 0}};

template <class Sample>
void effectBlocks(benchmark::State& state, std::span<const Setting> settings)
{
    kivbench::EffectBench<Reverb::Plugin> bench([&](Reverb::Plugin& effect) {
        for (const Setting& s : settings)
            for (kiv::Parameter* p : effect.params)
                if (p->id == s.id)
                    p->store(p->fromExternal(s.shown));
    });
    Reverb::Plugin& effect = bench.effect;
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)),
                      [&] { effect.dispatchPendingChanges(effect); });
}

// The tank's ticks alone, reading the material in place.
void tankTicks(benchmark::State& state, std::uint32_t diffusers, float modDepth)
{
    constexpr std::uint32_t frames = 512;
    Reverb::Tank tank;
    tank.prepare(48000);
    tank.configure(0.04f, 2.0f, 0.0f);
    tank.diffuserCount = diffusers;
    tank.modDepth[0] = tank.modDepth[1] = modDepth;
    const std::vector<float>& left = kivbench::noise<float>(0);
    const std::vector<float>& right = kivbench::noise<float>(1);
    const kiv::ScopedFlushToZero flushToZero;
    std::uint32_t at = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        tank.renormalizeLfos();
        for (std::uint32_t i = 0; i < frames; ++i) {
            const Reverb::Frame y = tank.tick({left[at + i], right[at + i]});
            sink += y.left + y.right;
        }
        at = kivbench::nextBlock(at, frames);
    }
    benchmark::DoNotOptimize(sink);
    kivbench::reportThroughput(state, frames);
}

void Defaults(benchmark::State& s) { effectBlocks<float>(s, {}); }
void DefaultsDouble(benchmark::State& s) { effectBlocks<double>(s, {}); }
void DiffusionOff(benchmark::State& s) { effectBlocks<float>(s, noDiffusion); }
void Heavy(benchmark::State& s) { effectBlocks<float>(s, heavy); }
void TankDefaults(benchmark::State& s) { tankTicks(s, 4, 0.0f); }
void TankNoDiffusion(benchmark::State& s) { tankTicks(s, 0, 0.0f); }
void TankModulated(benchmark::State& s) { tankTicks(s, 4, 48.0f); }

BENCHMARK(Defaults)->Arg(64)->Arg(512);
BENCHMARK(DefaultsDouble)->Arg(512);
BENCHMARK(DiffusionOff)->Arg(512);
BENCHMARK(Heavy)->Arg(512);
BENCHMARK(TankDefaults);
BENCHMARK(TankNoDiffusion);
BENCHMARK(TankModulated);

} // namespace

BENCHMARK_MAIN();
