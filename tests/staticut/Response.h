#pragma once
// Magnitude responses: of a designed section at a frequency in radians per
// sample, and of the analogue prototypes the designs follow.

#include <cmath>
#include <complex>

#include "effects/staticut/Sections.h"

namespace StaticutTest {

inline double magnitude(const Staticut::FirstOrder& f, double omega)
{
    const std::complex<double> z1 = std::polar(1.0, -omega);
    return std::abs((f.b0 + f.b1 * z1) / (1.0 + f.a1 * z1));
}

inline double magnitude(const Staticut::Biquad& b, double omega)
{
    const std::complex<double> z1 = std::polar(1.0, -omega), z2 = z1 * z1;
    return std::abs((b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2));
}

// 1 / (s² + d s + 1) and s² / (s² + d s + 1) at s = i x.
inline double prototypeLowpass(double x, double d) { return 1.0 / std::hypot(1.0 - x * x, d * x); }
inline double prototypeHighpass(double x, double d) { return x * x / std::hypot(1.0 - x * x, d * x); }
// 1 / (s + 1) and s / (s + 1) at s = i x.
inline double onePoleLowpass(double x) { return 1.0 / std::hypot(1.0, x); }
inline double onePoleHighpass(double x) { return x / std::hypot(1.0, x); }

} // namespace StaticutTest
