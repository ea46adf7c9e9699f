#pragma once
// The noise of the modulator: two multiplicative congruential generators side
// by side, uniform in [-1, 1). Mono noise starts both lanes from one seed, so
// they stay identical; wide noise gives each lane its own seed.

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

    kiv::Pair<double> next() { return {left.next(), right.next()}; }

    kiv::Random left{kiv::Random::leftSeed};
    kiv::Random right{kiv::Random::rightSeed};
};

} // namespace Erosion
