#pragma once
// Multiplicative congruential noise: state *= 48267 (mod 2^64), then the low 52
// bits become the mantissa of a double in [2, 4), minus 3: uniform in [-1, 1).
// Odd seeds keep the state from ever reaching 0.

#include <bit>
#include <cstdint>

namespace kiv {

class Random {
public:
    static constexpr std::uint64_t leftSeed = 0xa3c4dea366f5c3a1ull;
    static constexpr std::uint64_t rightSeed = 0x237a9e9bdc00f421ull;

    explicit Random(std::uint64_t seed = leftSeed) : state(seed) {}

    double next()
    {
        state *= 48267u;
        const std::uint64_t bits = 0x4000000000000000ull | (state & 0x000fffffffffffffull);
        return std::bit_cast<double>(bits) - 3.0;
    }

    std::uint64_t state;
};

} // namespace kiv
