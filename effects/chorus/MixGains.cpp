/*
 * Computes the chorus output's dry, direct and cross gains, normalised to constant power through a
 * refined reciprocal square-root estimate.
 */
#include "effects/chorus/MixGains.h"

#include <xmmintrin.h>

#include "kiv/dsp/StereoWidth.h"

namespace Chorus {

float refinedInvSqrt(float o)
{
    const float h0 = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(o)));
    // One Newton step for 1/sqrt(o), h0 (3 - o h0²) / 2, which roughly doubles the estimate's
    // correct bits.
    return (h0 * -0.5f) * (o * h0 * h0 - 3.0f);
}

MixGains mixGains(float mix, bool invert, float widthPercent, float voices)
{
    // Invert flips only the wet gain; dry stays 1 - mix either way.
    const float g = invert ? -mix : mix;
    const float dry = 1.0f - mix;
    const kiv::WidthGains width = kiv::stereoWidthGains(static_cast<double>(widthPercent) * 0.01);
    const auto direct = static_cast<float>(width.direct * static_cast<double>(g));
    const auto cross = static_cast<float>(width.cross * static_cast<double>(g));
    const float o = (cross * cross + direct * direct) * voices + dry * dry;
    const float h = refinedInvSqrt(o);
    return {dry * h, direct * h, h * cross};
}

} // namespace Chorus
