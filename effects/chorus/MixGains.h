#pragma once
// Dry, direct and cross gains of the output mix
//     out = dry X + direct Z + cross (Z right, Z left)
// with the wet pair scaled by the mix b (negated by Invert), spread by the
// stereo width law, and the whole normalised to constant power:
//     o = (cross² + direct²) k + dry²,   every gain times 1/sqrt(o)
// where k is the number of voices the type sums. Single precision; 1/sqrt is
// the processor's reciprocal square-root estimate with one Newton step
// (within about 1e-6, and not the same on every processor).

namespace Chorus {

struct MixGains {
    float dry = 0.0f;
    float direct = 0.0f;
    float cross = 0.0f;
};

// mix: the Mix fraction b in [0, 1]; widthPercent: 0 to 200; voices: k.
MixGains mixGains(float mix, bool invert, float widthPercent, float voices);

// h0 (-0.5) (o h0 h0 - 3), h0 the processor's estimate of 1/sqrt(o).
float refinedInvSqrt(float o);

} // namespace Chorus
