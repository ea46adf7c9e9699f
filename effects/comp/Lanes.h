#pragma once
// Four frames' values side by side in one vector of floats, for the stages of
// the compressor that do not feed back: GCC's vector extensions compile each
// operator to one packed SSE2 instruction on every x86-64 target, and each
// lane rounds exactly as the scalar expression would (no contraction, no
// reassociation). The fast logarithm and power are kiv::fastLog2 and
// kiv::fastExp2 (kiv/dsp/FastMath.h) written on lanes, step for step.

#include <cstdint>

#include <emmintrin.h>

namespace Comp::lanes {

using Float4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));
using UInt4 = std::uint32_t __attribute__((vector_size(16)));
// Result of a lane-wise comparison: all ones where true.
using Mask4 = decltype(Float4{} < Float4{});

inline Float4 splat(float v) { return Float4{v, v, v, v}; }
inline Float4 select(Mask4 m, Float4 a, Float4 b) { return m ? a : b; }
inline Float4 load(const float* p)
{
    Float4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}
inline void store(float* p, Float4 v) { __builtin_memcpy(p, &v, sizeof v); }

// The unsigned 32-bit integers u as floats, rounded once as a conversion of
// the unsigned value rounds: the upper and lower halves are exact as floats
// and their sum is the only rounding.
inline Float4 unsignedToFloat(Int4 u)
{
    const Int4 high = reinterpret_cast<Int4>(_mm_srli_epi32(reinterpret_cast<__m128i>(u), 16));
    const Int4 low = u & 0xffff;
    return __builtin_convertvector(high, Float4) * 65536.0f + __builtin_convertvector(low, Float4);
}

// kiv::fastLog2 per lane.
inline Float4 fastLog2(Float4 x)
{
    const Int4 b = reinterpret_cast<Int4>(x);
    const Float4 m = reinterpret_cast<Float4>((b & 0x7fffff) | 0x3f000000);
    const Float4 t = unsignedToFloat(b) * 1.1920928955078125e-7f + -124.22551727294922f;
    const Float4 u = m * -1.4980303049087524f + t;
    return -1.7258800268173218f / (m + 0.35208871960639954f) + u;
}

// kiv::fastExp2 per lane: the integer part of x + 256 by truncation, 2^n in
// the exponent field (wrapping as the scalar form does outside its range).
inline Float4 fastExp2(Float4 x)
{
    const UInt4 i = reinterpret_cast<UInt4>(_mm_cvttps_epi32(reinterpret_cast<__m128>(x + 256.0f)));
    const Float4 n = __builtin_convertvector(reinterpret_cast<Int4>(i - 256u), Float4);
    const Float4 f = x - n;
    const Float4 p = reinterpret_cast<Float4>((i << 23) - 0x40800000u);
    return ((f * 0.339f + 0.661f) * p) * f + p;
}

} // namespace Comp::lanes
