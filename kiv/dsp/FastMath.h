#pragma once
// Per-sample approximations that avoid library calls in inner loops.

#include <bit>
#include <cmath>
#include <cstdint>

namespace kiv {

// 2^x = 2^n (1 + f (0.661 + 0.339 f)), n = floor(x), f = x - n. Exact at whole
// numbers, about 0.07 % high at f = 0.5. Valid for x above -256 with a normal
// result (the exponent field is built directly; outside that range it wraps).
inline float fastExp2(float x)
{
    const auto i = static_cast<std::int32_t>(x + 256.0f);
    const float n = static_cast<float>(i - 256);
    const float f = x - n;
    const float p = std::bit_cast<float>((static_cast<std::uint32_t>(i) << 23) - 0x40800000u);
    return ((f * 0.339f + 0.661f) * p) * f + p;
}

inline double fastExp2(double x)
{
    const auto i = static_cast<std::int64_t>(x + 256.0);
    const double n = static_cast<double>(i - 256);
    const double f = x - n;
    const double p = std::bit_cast<double>(static_cast<std::uint64_t>(i + 767) << 52);
    return ((f * 0.339 + 0.661) * p) * f + p;
}

// log2 x from the exponent bits and a rational fit of the mantissa; for
// positive normal x, absolute error around 1e-4.
inline float fastLog2(float x)
{
    const std::uint32_t b = std::bit_cast<std::uint32_t>(x);
    const float m = std::bit_cast<float>((b & 0x7fffffu) | 0x3f000000u);
    const float t = static_cast<float>(b) * 1.1920928955078125e-7f + -124.22551727294922f;
    const float u = m * -1.4980303049087524f + t;
    return -1.7258800268173218f / (m + 0.35208871960639954f) + u;
}

// 1/sqrt(s) by the bit-level first guess and one Newton step (within 0.2 %).
inline double fastInvSqrt(double s)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(s);
    const double r0 = std::bit_cast<double>(0x5fe6ec85e7de30daull - (bits >> 1));
    return ((-0.5 * s) * r0 * r0 + 1.5) * r0;
}

// exp(dB * 0.11513): a constant close to, not equal to, ln(10)/20, so +24 dB
// gives 15.849216 rather than 15.848932.
inline float dbToGain(float db) { return static_cast<float>(std::exp(static_cast<double>(db) * 0.11513)); }

// Smallest power of two not below n (n at least 1); sizes delay lines for masking.
inline std::uint32_t nextPow2(std::uint32_t n)
{
    std::uint32_t m = n - 1;
    m |= m >> 1;
    m |= m >> 2;
    m |= m >> 4;
    m |= m >> 8;
    m |= m >> 16;
    return m + 1;
}

} // namespace kiv
