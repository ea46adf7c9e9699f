#pragma once
// The material every benchmark reads: a few seconds of deterministic noise at
// about -12 dBFS, different on each channel, read block after block so that no
// two blocks in a row are the same. A block repeated every iteration lets the
// branch predictor learn it, which hides exactly the data-dependent costs a
// host's real audio brings out.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

namespace kivbench {

// Length of the noise the blocks are read from.
inline constexpr std::uint32_t noiseFrames = 4 * 48000;

// A fixed hash of (channel, frame) mapped to [-0.25, 0.25).
inline float testSignal(int channel, std::uint32_t frame)
{
    std::uint32_t x = frame * 2654435761u + static_cast<std::uint32_t>(channel) * 40503u + 12345u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return static_cast<float>(x >> 8) / 16777216.0f * 0.5f - 0.25f;
}

// noiseFrames frames of testSignal on one channel (0 or 1), built once per sample type.
template <class Sample>
const std::vector<Sample>& noise(int channel)
{
    static const std::vector<Sample> channels[2] = {
        [] {
            std::vector<Sample> v(noiseFrames);
            for (std::uint32_t i = 0; i < noiseFrames; ++i)
                v[i] = static_cast<Sample>(testSignal(0, i));
            return v;
        }(),
        [] {
            std::vector<Sample> v(noiseFrames);
            for (std::uint32_t i = 0; i < noiseFrames; ++i)
                v[i] = static_cast<Sample>(testSignal(1, i));
            return v;
        }(),
    };
    return channels[channel];
}

// Start of the block after the one at `position`: blocks follow each other
// through the noise and start again at its beginning when the next one would
// run past its end.
inline std::uint32_t nextBlock(std::uint32_t position, std::uint32_t frames)
{
    position += frames;
    return position + frames > noiseFrames ? 0 : position;
}

// Frames per second and the real-time factor (seconds of audio at `rate`
// per second of CPU), given the frames processed per iteration.
inline void reportThroughput(benchmark::State& state, std::uint32_t frames, double rate = 48000.0)
{
    // Rates are divided by the CPU time of the timed loop.
    const double processed = static_cast<double>(frames) * static_cast<double>(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(processed, benchmark::Counter::kIsRate);
    state.counters["rt_factor"] = benchmark::Counter(processed / rate, benchmark::Counter::kIsRate);
}

} // namespace kivbench
