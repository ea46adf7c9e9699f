#pragma once
// The six voice types: how the wet pair W of one frame is read from the delay
// line, and which LFO moves. O and D are the offset and depth in samples
// (floats); every LFO value is taken before that LFO steps.
//
//   Chorus    W = read(O + D (tri(t0), 1 - tri(t1)))
//   Chorus+   M = (tri(t0) + 1 - tri(t1), tri(t0) + tri(t1)) kp,
//             W = read(O + D M) + read(O + D (2 kp - M))
//   Ensemble  three voices from the sines of two phasors (0.89 and 5.83 times
//             the rate) at 0°, 120° and 240°, a fifth of O and D deep:
//             W = read(side voices) + 0.707 read(centre voice, both lanes)
//   Dim       q = (sin, cos) of the unit phasor; W = q read(2 O, 2 (O + D))
//   Dim+      W = q read(2 O + D (0.35, 0.8)) - q read(2 O + D (1.35, 2))
//   Wobble    W = read(O + D/2 (q + 1))
//
// The longest delay is 2 (O + D), from "Dim" and "Dim+".

#include <cstdint>

#include "effects/chorus/DelayLine.h"
#include "effects/chorus/Lfos.h"
#include "kiv/dsp/Pair.h"

namespace Chorus {

enum VoiceType : std::int32_t { ChorusVoices = 0, ChorusPlus = 1, Ensemble = 2, Dim = 3, DimPlus = 4, Wobble = 5 };

// Voices summed into the wet pair, for the power normalisation of the mix
// (any type outside 1 to 5 plays as "Chorus").
inline float voiceCount(std::int32_t type)
{
    return type == ChorusPlus || type == Ensemble || type == DimPlus ? 2.0f : 1.0f;
}

// The delays of one block in samples, in the precision each type forms them.
struct VoiceDelays {
    VoiceDelays(float offsetSamples, float depthSamples)
        : offset(offsetSamples), depth(depthSamples), ensembleOffset(offsetSamples * 0.2f),
          ensembleDepth(depthSamples * 0.2f), dimLong(2.0 * static_cast<double>(offsetSamples + depthSamples)),
          doubleOffset(offsetSamples + offsetSamples), wobbleDepth(depthSamples * 0.5f)
    {
    }

    double offset;         // O
    double depth;          // D
    double ensembleOffset; // O × 0.2 in float
    double ensembleDepth;  // D × 0.2 in float
    double dimLong;        // 2 (O + D), the sum in float
    double doubleOffset;   // O + O in float
    double wobbleDepth;    // D × 0.5 in float
};

inline constexpr double chorusPlusScale = 0.7576923076923078;

template <VoiceType type>
inline kiv::Pair<double> wet(const DelayLine& line, Lfos& lfos, const VoiceDelays& v)
{
    using P = kiv::Pair<double>;
    const P offset = P::both(v.offset);
    if constexpr (type == ChorusVoices) {
        const P tri = lfos.triangles();
        const P shape{tri.left, 1.0 - tri.right};
        const P w = line.read(offset + v.depth * shape);
        lfos.advanceTriangles();
        return w;
    } else if constexpr (type == ChorusPlus) {
        const P tri = lfos.triangles();
        const P m = P{tri.left + 1.0 - tri.right, tri.left + tri.right} * chorusPlusScale;
        const P mirrored = P::both(2.0 * chorusPlusScale) - m;
        const P w = line.read(offset + v.depth * m) + line.read(offset + v.depth * mirrored);
        lfos.advanceTriangles();
        return w;
    } else if constexpr (type == Ensemble) {
        const kiv::RotatingPhasor& s = lfos.slowLfo;
        const kiv::RotatingPhasor& f = lfos.fastLfo;
        const double s120 = cos120 * s.x + sin120 * s.y;
        const double f120 = cos120 * f.x + sin120 * f.y;
        const double s240 = -s120 - s.x;
        const double f240 = -f120 - f.x;
        const double eo = v.ensembleOffset;
        const double ed = v.ensembleDepth;
        const double centre = eo + ed * ((s.x + 0.5) + (f.x + 0.5) * 0.5);
        const P side{eo + ed * ((s240 + 0.5) + (f240 + 0.5) * 0.5), eo + ed * ((s120 + 0.5) + (f120 + 0.5) * 0.5)};
        const P w = line.read(side) + 0.707 * line.read(P::both(centre));
        lfos.slowLfo.advance();
        lfos.fastLfo.advance();
        return w;
    } else if constexpr (type == Dim) {
        const P q{lfos.unitLfo.x, lfos.unitLfo.y};
        const P w = line.read({v.offset + v.offset, v.dimLong}) * q;
        lfos.unitLfo.advance();
        return w;
    } else if constexpr (type == DimPlus) {
        const P q{lfos.unitLfo.x, lfos.unitLfo.y};
        const P o2 = P::both(v.doubleOffset);
        const P a = o2 + v.depth * P{static_cast<double>(0.35f), static_cast<double>(0.8f)};
        const P b = o2 + v.depth * P{static_cast<double>(1.35f), 2.0};
        const P w = q * line.read(a) - q * line.read(b);
        lfos.unitLfo.advance();
        return w;
    } else {
        static_assert(type == Wobble);
        const P q{lfos.unitLfo.x, lfos.unitLfo.y};
        const P w = line.read(offset + v.wobbleDepth * (q + P::both(1.0)));
        lfos.unitLfo.advance();
        return w;
    }
}

} // namespace Chorus
