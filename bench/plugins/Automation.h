#pragma once
// What the automation cases share: the sweep a host plays back and the timing
// of an automated instance against a static one.
//
// A case measures the cost of moving a parameter, not the plug-in's cost
// alone, so it runs instances of the plug-in side by side in the one
// process, all on the same noise: one left at its defaults, steadyCount held
// still at points spread evenly over the parameter's range, and one whose
// parameter is swept. They take turns in batches of blocks, so that a busy
// moment of the machine falls on all alike, and only their process calls are
// timed; the automated instance's events for a batch are built before it.
// The case's time is the automated instance's, per batch; its counters are
//
//   ratio         automated time / the defaults' time over the run
//   ratio_steady  automated time / the steady instances' time: what moving
//                 costs over holding the same settings still, which the
//                 sweep passes through (a resonant filter or a detuned
//                 shifter costs more than the defaults, moving or not)
//   static_us     the defaults' time per block, in microseconds
//   steady_us     the steady instances' mean time per block
//   auto_us       the automated instance's

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/plugins/BenchCase.h"

namespace bench {

inline constexpr std::uint32_t automationFrames = 64;
// Blocks each instance processes in its turn.
inline constexpr std::uint32_t batchBlocks = 32;
// A triangle up and down across the whole range every two seconds, as an
// automation lane that a host plays back; even, so that no two frames in a
// row share a value.
inline constexpr std::uint64_t sweepPeriodFrames = 96000;

// Where the sweep is at `frame`, from 0 (the minimum) to 1 (the maximum).
inline double sweep(std::uint64_t frame)
{
    constexpr std::uint64_t half = sweepPeriodFrames / 2;
    const std::uint64_t phase = frame % sweepPeriodFrames;
    return static_cast<double>(phase < half ? phase : sweepPeriodFrames - phase) / static_cast<double>(half);
}

// Instances held still across the swept range, and where instance k holds
// it, from 0 (the minimum) to 1 (the maximum): the middles of steadyCount
// equal parts, which the triangle sweep visits for equal times.
inline constexpr std::uint32_t steadyCount = 8;
inline double steadyPosition(std::uint32_t k) { return (k + 0.5) / steadyCount; }

// Runs the instances in turns of batchBlocks blocks: `staticBlock()`
// processes the defaults' next block, `steadyBlock(k)` steady instance k's,
// `prepareBatch()` builds the automated instance's next batch and
// `automatedBlock(i)` processes block i of it. Each batch times the defaults,
// one steady instance (in turn) and the automated one. All warm up for
// warmUpSeconds first, the automated one under its sweep.
template <class StaticBlock, class SteadyBlock, class PrepareBatch, class AutomatedBlock>
void timeAgainstStatic(benchmark::State& state, StaticBlock&& staticBlock, SteadyBlock&& steadyBlock,
                       PrepareBatch&& prepareBatch, AutomatedBlock&& automatedBlock)
{
    using Clock = std::chrono::steady_clock;
    const auto warmUpBatches =
        static_cast<int>(std::ceil(warmUpSeconds * sampleRate / (automationFrames * batchBlocks)));
    for (int i = 0; i < warmUpBatches; ++i) {
        prepareBatch();
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            staticBlock();
        for (std::uint32_t k = 0; k < steadyCount; ++k)
            for (std::uint32_t b = 0; b < batchBlocks; ++b)
                steadyBlock(k);
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            automatedBlock(b);
    }

    double staticSeconds = 0.0;
    double steadySeconds = 0.0;
    double automatedSeconds = 0.0;
    std::uint32_t turn = 0;
    for (auto _ : state) {
        prepareBatch();
        const std::uint32_t k = turn++ % steadyCount;
        const auto start = Clock::now();
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            staticBlock();
        const auto defaultsDone = Clock::now();
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            steadyBlock(k);
        const auto steadyDone = Clock::now();
        for (std::uint32_t b = 0; b < batchBlocks; ++b)
            automatedBlock(b);
        const auto end = Clock::now();
        benchmark::ClobberMemory();
        const double automated = std::chrono::duration<double>(end - steadyDone).count();
        staticSeconds += std::chrono::duration<double>(defaultsDone - start).count();
        steadySeconds += std::chrono::duration<double>(steadyDone - defaultsDone).count();
        automatedSeconds += automated;
        state.SetIterationTime(automated);
    }
    const double blocks = static_cast<double>(state.iterations()) * batchBlocks;
    if (blocks == 0.0 || staticSeconds <= 0.0 || steadySeconds <= 0.0)
        return;
    state.counters["ratio"] = automatedSeconds / staticSeconds;
    state.counters["ratio_steady"] = automatedSeconds / steadySeconds;
    state.counters["static_us"] = staticSeconds / blocks * 1e6;
    state.counters["steady_us"] = steadySeconds / blocks * 1e6;
    state.counters["auto_us"] = automatedSeconds / blocks * 1e6;
}

// timeAgainstStatic over players that process their next block of noise
// (`processNext()`, or `processNext(batch.block(i))` for the automated one)
// and a batch of automation (`fillNext()`, `block(i)`).
template <class Player, class Batch>
void timePlayers(benchmark::State& state, Player& defaults, std::vector<std::unique_ptr<Player>>& steady, Batch& batch,
                 Player& automated)
{
    timeAgainstStatic(
        state, [&] { defaults.processNext(); }, [&](std::uint32_t k) { steady[k]->processNext(); },
        [&] { batch.fillNext(); }, [&](std::uint32_t b) { automated.processNext(batch.block(b)); });
}

} // namespace bench
