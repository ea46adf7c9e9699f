// Processing cost of the reverb, driven directly: the tank alone and the
// whole effect at its defaults, without diffusion, and at its heaviest
// setting. Every block reads fresh noise from a long buffer, so no block
// repeats. Reported: rt_factor, seconds of 48 kHz stereo audio per CPU second.

#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include <benchmark/benchmark.h>

#include "effects/reverb/Plugin.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace {

constexpr std::int32_t rate = 48000;
constexpr std::size_t materialFrames = 1 << 18; // about 5.5 s

std::vector<float> noise(std::uint32_t seed)
{
    std::vector<float> out(materialFrames);
    std::uint32_t x = seed;
    for (float& s : out) {
        x = x * 1664525u + 1013904223u;
        s = (static_cast<float>(x >> 8) / 16777216.0f - 0.5f) * 0.5f;
    }
    return out;
}

void report(benchmark::State& state, std::uint32_t frames)
{
    const double processed = static_cast<double>(state.iterations()) * frames;
    state.counters["rt_factor"] = benchmark::Counter(processed / rate, benchmark::Counter::kIsRate);
}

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
    const auto frames = static_cast<std::uint32_t>(state.range(0));
    kivtest::EffectHost host;
    Reverb::Plugin effect(host);
    effect.setSampleRate(rate);
    effect.reset();
    for (const Setting& s : settings) {
        for (kiv::Parameter* p : effect.params)
            if (p->id == s.id)
                p->store(p->fromExternal(s.shown));
    }
    kiv::postAllParameters(effect);
    effect.dispatchPendingChanges(effect);

    const std::vector<float> left = noise(1), right = noise(2);
    std::vector<Sample> wideL(frames), wideR(frames), outL(frames), outR(frames);
    Sample* inChannels[2] = {};
    Sample* outChannels[] = {outL.data(), outR.data()};
    const kiv::AudioBus<Sample> in{false, inChannels, 2};
    kiv::AudioBus<Sample> out{false, outChannels, 2};
    std::size_t at = 0;
    for (auto _ : state) {
        if (at + frames > materialFrames)
            at = 0;
        if constexpr (std::is_same_v<Sample, float>) {
            inChannels[0] = const_cast<float*>(left.data() + at);
            inChannels[1] = const_cast<float*>(right.data() + at);
        } else {
            // The host's conversion is part of a 64-bit block's cost.
            for (std::uint32_t i = 0; i < frames; ++i) {
                wideL[i] = left[at + i];
                wideR[i] = right[at + i];
            }
            inChannels[0] = wideL.data();
            inChannels[1] = wideR.data();
        }
        at += frames;
        effect.dispatchPendingChanges(effect);
        effect.process(&in, &out, frames);
        benchmark::ClobberMemory();
    }
    report(state, frames);
}

// The tank's ticks alone, reading the material in place.
void tankTicks(benchmark::State& state, std::uint32_t diffusers, float modDepth)
{
    constexpr std::uint32_t frames = 512;
    Reverb::Tank tank;
    tank.prepare(rate);
    tank.configure(0.04f, 2.0f, 0.0f);
    tank.diffuserCount = diffusers;
    tank.modDepth[0] = tank.modDepth[1] = modDepth;
    const std::vector<float> left = noise(3), right = noise(4);
    const kiv::ScopedFlushToZero flushToZero;
    std::size_t at = 0;
    float sink = 0.0f;
    for (auto _ : state) {
        if (at + frames > materialFrames)
            at = 0;
        tank.renormalizeLfos();
        for (std::uint32_t i = 0; i < frames; ++i) {
            const Reverb::Frame y = tank.tick({left[at + i], right[at + i]});
            sink += y.left + y.right;
        }
        at += frames;
    }
    benchmark::DoNotOptimize(sink);
    report(state, frames);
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
