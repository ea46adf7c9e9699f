#pragma once
// Stereo audio for every bus of an effect, as tests hand it to an effect class
// or a plug-in host: buses[bus][channel][frame].

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace kivtest {

template <class Sample>
using Bus = std::array<std::vector<Sample>, 2>;
template <class Sample>
using Buses = std::vector<Bus<Sample>>;

// `count` buses of `frames` samples, every sample `value`.
template <class Sample>
Buses<Sample> filledBuses(std::size_t count, std::size_t frames, Sample value = Sample(0))
{
    Bus<Sample> bus{std::vector<Sample>(frames, value), std::vector<Sample>(frames, value)};
    return Buses<Sample>(count, bus);
}

// Deterministic noise in [-amplitude, amplitude), different on every channel of
// every bus. Every sample is a float, so float and double buffers carry the
// same signal.
template <class Sample>
Buses<Sample> noiseBuses(std::size_t count, std::size_t frames, std::uint32_t seed = 1, float amplitude = 0.5f)
{
    Buses<Sample> buses = filledBuses<Sample>(count, frames);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (Bus<Sample>& bus : buses)
        for (std::vector<Sample>& channel : bus)
            for (Sample& s : channel) {
                state = state * 1664525u + 1013904223u; // LCG; the top 24 bits are used
                const float unit = static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
                s = static_cast<Sample>(amplitude * (2.0f * unit - 1.0f));
            }
    return buses;
}

template <class To, class From>
Buses<To> convertBuses(const Buses<From>& from)
{
    Buses<To> to(from.size());
    for (std::size_t b = 0; b < from.size(); ++b)
        for (std::size_t c = 0; c < 2; ++c)
            to[b][c].assign(from[b][c].begin(), from[b][c].end());
    return to;
}

// Whether two samples have the same bits (a NaN equals itself, -0 differs from 0).
template <class Sample>
bool sameBits(Sample a, Sample b)
{
    using Bits = std::conditional_t<sizeof(Sample) == 4, std::uint32_t, std::uint64_t>;
    return std::bit_cast<Bits>(a) == std::bit_cast<Bits>(b);
}

} // namespace kivtest
