#pragma once
// An effect class driven directly, block after block, on fresh noise
// (Noise.h): what each effect's benchmarks share.
//
//   kivbench::EffectBench<Clipper::Plugin> bench([](Clipper::Plugin& e) { e.gain.store(24.0f); });
//   bench.run<float>(state, 512);
//
// The setup stores values before every parameter is posted and handed over,
// as a host's first block does. The input is read in place from the noise;
// the output goes to buffers of its own on every output bus.

#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/support/Noise.h"
#include "kiv/AudioBus.h"
#include "kiv/EffectTraits.h"
#include "kiv/State.h"
#include "tests/support/EffectHost.h"

namespace kivbench {

template <class Effect>
class EffectBench {
public:
    template <class Setup>
    explicit EffectBench(Setup&& setup, std::int32_t rate = 48000) : rate(rate)
    {
        effect.setSampleRate(rate);
        effect.reset();
        setup(effect);
        kiv::postAllParameters(effect);
        effect.dispatchPendingChanges(effect);
    }
    explicit EffectBench(std::int32_t rate = 48000) : EffectBench([](Effect&) {}, rate) {}

    // Blocks of `frames` frames on buses of `Sample` while the benchmark
    // runs; `beforeBlock()` runs ahead of each (a parameter change, say).
    template <class Sample, class BeforeBlock>
    void run(benchmark::State& state, std::uint32_t frames, BeforeBlock&& beforeBlock)
    {
        constexpr std::size_t outputs = kiv::outputBusCount<Effect>;
        std::vector<std::vector<Sample>> storage(2 * outputs, std::vector<Sample>(frames));
        std::array<std::array<Sample*, 2>, outputs> pointers{};
        std::array<kiv::AudioBus<Sample>, outputs> out{};
        for (std::size_t b = 0; b < outputs; ++b) {
            pointers[b] = {storage[2 * b].data(), storage[2 * b + 1].data()};
            out[b] = kiv::AudioBus<Sample>{false, pointers[b].data(), 2};
        }
        const std::vector<Sample>& left = noise<Sample>(0);
        const std::vector<Sample>& right = noise<Sample>(1);
        std::uint32_t position = 0;
        for (auto _ : state) {
            beforeBlock();
            Sample* inChannels[] = {const_cast<Sample*>(left.data()) + position,
                                    const_cast<Sample*>(right.data()) + position};
            const kiv::AudioBus<Sample> in{false, inChannels, 2};
            effect.process(&in, out.data(), frames);
            benchmark::ClobberMemory();
            position = nextBlock(position, frames);
        }
        reportThroughput(state, frames, rate);
    }
    template <class Sample>
    void run(benchmark::State& state, std::uint32_t frames)
    {
        run<Sample>(state, frames, [] {});
    }

    kivtest::EffectHost host;
    Effect effect{host};

private:
    double rate;
};

} // namespace kivbench
