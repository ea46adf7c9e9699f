/*
 * Sets the LFO rates, and once per block pulls the ensemble phasors back to radius 0.5 and the
 * triangle phases back into [0, 2).
 */
#include "effects/chorus/Lfos.h"

#include <cmath>

namespace Chorus {

void Lfos::setRate(double f, bool chorusPlus)
{
    constexpr double twoPi = 6.2831854820251465; // 2π as a float
    triangleIncrement = chorusPlus ? kiv::Pair<double>{0.415736 * f, 1.3 * f} : kiv::Pair<double>::both(f);
    slowLfo.setAngle((0.89 * f) * twoPi);
    fastLfo.setAngle((5.83 * f) * twoPi);
    unitLfo.setAngle(f * twoPi);
}

void Lfos::beginBlock()
{
    slowLfo.renormalize(0.5);
    fastLfo.renormalize(0.5);
    for (int lane = 0; lane < 2; ++lane) {
        double& t = trianglePhase[lane];
        // Written negated so that only a phase outside the range, or NaN, reaches the costly fmod.
        if (!(t >= 0.0 && t < 2.0))
            t = std::fmod(t, 2.0);
    }
}

} // namespace Chorus
