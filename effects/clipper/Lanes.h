#pragma once
// The few two-lane operations the shapers need beyond kiv::Pair: per-lane
// selection, magnitude and sign, on SSE2 registers. Every operation is exact
// or rounds once per lane, as the scalar expression would.

#include <emmintrin.h>

#include "kiv/dsp/Pair.h"

namespace Clipper::lanes {

inline __m128d load(const kiv::Pair<double>& p) { return _mm_load_pd(&p.left); }
inline kiv::Pair<double> store(__m128d v)
{
    kiv::Pair<double> p;
    _mm_store_pd(&p.left, v);
    return p;
}
inline __m128d both(double v) { return _mm_set1_pd(v); }
// mask ? a : b, lane by lane (mask lanes all ones or all zeros).
inline __m128d select(__m128d mask, __m128d a, __m128d b)
{
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}
inline __m128d abs(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }
// |magnitude| with the sign bit of `sign`.
inline __m128d copySign(__m128d magnitude, __m128d sign)
{
    const __m128d bit = _mm_set1_pd(-0.0);
    return _mm_or_pd(_mm_andnot_pd(bit, magnitude), _mm_and_pd(bit, sign));
}

} // namespace Clipper::lanes
