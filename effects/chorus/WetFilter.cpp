/*
 * Sets the wet-path filter coefficients for a given rate and estimates its ring time from the
 * pole; setHighpass120 and setLowpass8k each overwrite all three coefficients, so the last call
 * made decides the filter.
 */
#include "effects/chorus/WetFilter.h"

#include <cmath>

#include "kiv/dsp/OnePole.h"

namespace Chorus {

void WetFilter::setHighpass120(std::uint32_t rate)
{
    float t = 120.0f * (1.0f / static_cast<float>(rate));
    // A rate of 0 makes t infinite, and this negated test clamps it to 0.49 too.
    if (!(t < 0.49f))
        t = 0.49f;
    kiv::OnePoleHighpass h;
    h.setRatio(static_cast<double>(t));
    a1 = h.a1;
    b0 = h.b0;
    b1 = h.b1;
}

void WetFilter::setLowpass8k(std::uint32_t rate)
{
    const float u = (1.0f / static_cast<float>(rate)) * 8000.0f;
    const double w = static_cast<double>(u) * 6.2831854820251465;
    const double l = std::exp(-w);
    const double o = 1.0 - l;
    const double m = std::sqrt((std::exp(-2.0 * w) + 1.0) / (9.86960506439209 / (4.0 * w * w) + 1.0));
    b0 = (std::sqrt(2.0 * m * m - o * o) + o) * 0.5;
    b1 = o - b0;
    a1 = -l;
}

std::uint32_t WetFilter::ringFrames() const
{
    const double pole = std::fabs(a1);
    // A zero pole means the response ends after its first frame.
    if (!(pole > 1e-300))
        return 1;
    if (!(pole < 1.0))
        return 0xffffffffu;
    // The impulse shrinks by |a1| each frame: |a1| = 0.9 gives ceil(-10.36 / -0.105) = 99 frames.
    const double frames = std::ceil(std::log(3.1622776601683795e-5) / std::log(pole));
    return frames < 4294967295.0 ? static_cast<std::uint32_t>(frames) : 0xffffffffu;
}

} // namespace Chorus
