// Block processing cost of the delay, driven directly: 48 kHz stereo, fresh
// noise block after block (a long buffer read in turn), at defaults and in
// the costliest settings.

#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/delay/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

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
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Delay::Plugin effect(host);
    effect.setSampleRate(48000);
    effect.reset();
    if (heavySetting)
        for (const Setting& s : heavy)
            for (kiv::Parameter* p : effect.params)
                if (p->id == s.id)
                    p->store(p->fromExternal(s.shown));
    effect.modWave.store(wave);
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    // Ten seconds of noise, read block after block.
    const std::size_t length = 480000;
    std::vector<Sample> noiseL(length), noiseR(length);
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < length; ++i) {
        x = x * 1664525u + 1013904223u;
        noiseL[i] = static_cast<Sample>(static_cast<double>(x >> 8) / 16777216.0 - 0.5) * Sample(0.5);
        x = x * 1664525u + 1013904223u;
        noiseR[i] = static_cast<Sample>(static_cast<double>(x >> 8) / 16777216.0 - 0.5) * Sample(0.5);
    }
    std::vector<Sample> outL(frames), outR(frames);
    Sample* outChannels[] = {outL.data(), outR.data()};
    kiv::AudioBus<Sample> out{false, outChannels, 2};
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + frames > length)
            at = 0;
        Sample* inChannels[] = {noiseL.data() + at, noiseR.data() + at};
        const kiv::AudioBus<Sample> in{false, inChannels, 2};
        effect.process(&in, &out, frames);
        at += frames;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * frames);
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * frames / 48000.0,
                                                     benchmark::Counter::kIsRate);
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
