#pragma once
// The noise of the modulator: two multiplicative congruential generators side
// by side, uniform in [-1, 1). Mono noise starts both lanes from one seed, so
// they stay identical; wide noise gives each lane its own seed.

#include <bit>
#include <cstdint>

#include "kiv/dsp/Pair.h"
#include "kiv/dsp/Random.h"

namespace Erosion {

struct Noise {
    // Both lanes back to their seeds.
    void restart(bool wide)
    {
        left.state = kiv::Random::leftSeed;
        right.state = wide ? kiv::Random::rightSeed : kiv::Random::leftSeed;
    }

    // One draw of each lane, the arithmetic of kiv::Random::next.
    kiv::Pair<double> next()
    {
        std::uint64_t l = left.state * 48267u;
        std::uint64_t r = right.state * 48267u;
        // Keeps each product in a general register: vectorised, the two
        // 64-bit multiplications become a chain of ten shifts and additions,
        // slower than two scalar multiplications.
        asm("" : "+r"(l), "+r"(r));
        left.state = l;
        right.state = r;
        return {uniform(l), uniform(r)};
    }

    kiv::Random left{kiv::Random::leftSeed};
    kiv::Random right{kiv::Random::rightSeed};

private:
    // The low 52 bits as the mantissa of a number in [2, 4), minus 3.
    static double uniform(std::uint64_t state)
    {
        return std::bit_cast<double>(0x4000000000000000ull | (state & 0x000fffffffffffffull)) - 3.0;
    }
};

} // namespace Erosion
