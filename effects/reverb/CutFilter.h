#pragma once
// A first-order section on both channels in single precision:
// y = b0 x + s, s = b1 x - a1 y. The coefficients come from the shared
// double-precision designs (kiv/dsp/OnePole.h) and are rounded to float here,
// where they are applied; a new design keeps the state, so a swept cut does
// not click.

#include "kiv/dsp/OnePole.h"
#include "kiv/dsp/Pair.h"

namespace Reverb {

struct CutFilter {
    void design(const kiv::OnePoleState& coefficients)
    {
        a1 = static_cast<float>(coefficients.a1);
        b0 = static_cast<float>(coefficients.b0);
        b1 = static_cast<float>(coefficients.b1);
    }

    kiv::Pair<float> process(kiv::Pair<float> x)
    {
        const kiv::Pair<float> y = b0 * x + state;
        state = b1 * x - a1 * y;
        return y;
    }

    float a1 = 0.0f;
    float b0 = 1.0f;
    float b1 = 0.0f;
    kiv::Pair<float> state{};
};

// High-pass by the bilinear transform for the cutoff ratio fc/fs. At 0.5 and
// above (a low cut at or above half of a very low sample rate) its pole would
// leave the unit circle; such ratios are held just below 0.5, which keeps
// the filter stable and cuts all but the top of the band.
inline kiv::OnePoleHighpass highpassFor(float ratio)
{
    constexpr float highest = 0.499f;
    kiv::OnePoleHighpass h;
    h.setRatio(static_cast<double>(ratio < highest ? ratio : highest));
    return h;
}

// Low-pass with a matched pole and unit gain at DC, for the ratio fc/fs.
inline kiv::OnePoleLowpass lowpassFor(float ratio)
{
    kiv::OnePoleLowpass l;
    l.setRatio(static_cast<double>(ratio));
    return l;
}

} // namespace Reverb
