// Block processing cost of the delay, driven directly: 48 kHz stereo, fresh
// noise block after block, at defaults and in the costliest settings.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "bench/support/EffectBench.h"
#include "effects/delay/Plugin.h"

namespace {

using Id = Delay::Plugin::Id;

struct Setting {
    Id id;
    float shown;
};

// Tape with wow and hiss, stereo modulation, both cuts, unequal times,
// ping-pong, mono input and width.
const Setting heavy[] = {
    {Id::Character, 1},  {Id::ModDepth, 100},    {Id::ModRate, 5},      {Id::ModStereo, 1},
    {Id::Feedback, 90},  {Id::LowCut, 200},      {Id::HighCut, 5000},   {Id::DelayFactorL, 4},
    {Id::DelayFactorR, 3}, {Id::PingPong, 3},    {Id::Input, 2},        {Id::Width, 150},
};

template <class Sample>
void runBlocks(benchmark::State& state, bool heavySetting, float wave)
{
    kivbench::EffectBench<Delay::Plugin> bench([&](Delay::Plugin& effect) {
        if (heavySetting)
            for (const Setting& s : heavy)
                for (kiv::Parameter* p : effect.params)
                    if (p->id == s.id)
                        p->store(p->fromExternal(s.shown));
        effect.modWave.store(wave);
    });
    bench.run<Sample>(state, static_cast<std::uint32_t>(state.range(0)));
}

void Defaults(benchmark::State& s) { runBlocks<float>(s, false, 0); }
void DefaultsDouble(benchmark::State& s) { runBlocks<double>(s, false, 0); }
void TapeTriangle(benchmark::State& s) { runBlocks<float>(s, true, 0); }
void TapeSine(benchmark::State& s) { runBlocks<float>(s, true, 1); }

BENCHMARK(Defaults)->Arg(64)->Arg(512);
BENCHMARK(DefaultsDouble)->Arg(512);
BENCHMARK(TapeTriangle)->Arg(64)->Arg(512);
BENCHMARK(TapeSine)->Arg(512);

} // namespace

BENCHMARK_MAIN();
