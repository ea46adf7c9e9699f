#pragma once
// Four single-precision lanes in one SSE register. Each operation rounds every
// lane exactly as the scalar expression would, so four lanes computed together
// equal four scalar computations bit for bit (SSE2 only: the same on every
// x86-64 build, Linux or Windows).

#include <cstdint>

#include <emmintrin.h>

namespace Reverb {

struct Lanes {
    __m128 v;

    static Lanes all(float x) { return {_mm_set1_ps(x)}; }
    static Lanes of(float l0, float l1, float l2, float l3) { return {_mm_setr_ps(l0, l1, l2, l3)}; }
    static Lanes load(const float* p) { return {_mm_loadu_ps(p)}; }
    // Lanes 0 and 1 from `low`, lanes 2 and 3 from `high` (two floats each).
    static Lanes halves(const float* low, const float* high)
    {
        const __m128 l = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(low)));
        const __m128 h = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(high)));
        return {_mm_movelh_ps(l, h)};
    }
    void store(float* p) const { _mm_storeu_ps(p, v); }

    float lane0() const { return _mm_cvtss_f32(v); }
    float lane3() const { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_ps(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_ps(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_ps(a.v, b.v)}; }
    friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_ps(a.v, b.v)}; }
};

// (x[i0], x[i1], x[i2], x[i3])
template <int i0, int i1, int i2, int i3>
inline Lanes pick(Lanes x)
{
    return {_mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(i3, i2, i1, i0))};
}

// Flips the sign of the lanes whose flag is set (exact: only the sign bit changes).
template <bool n0, bool n1, bool n2, bool n3>
inline Lanes negate(Lanes x)
{
    const __m128 mask = _mm_setr_ps(n0 ? -0.0f : 0.0f, n1 ? -0.0f : 0.0f, n2 ? -0.0f : 0.0f, n3 ? -0.0f : 0.0f);
    return {_mm_xor_ps(x.v, mask)};
}

// Whole parts truncated toward zero (the lane is INT32_MIN when it does not fit)
// and what is left: x = whole + fraction, fraction in (-1, 1).
struct Split {
    __m128i whole;
    Lanes fraction;
};
inline Split splitTruncated(Lanes x)
{
    const __m128i whole = _mm_cvttps_epi32(x.v);
    return {whole, x - Lanes{_mm_cvtepi32_ps(whole)}};
}

} // namespace Reverb
