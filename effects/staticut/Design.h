#pragma once
// Coefficients of the slope filter's sections from the cutoff as a fraction
// of the sample rate, w = fc / fs, in double precision. Constants that are
// single-precision roundings (π, 2π, π/3, π²) are used as doubles.
//
// High-pass sections come from the bilinear transform with prewarping,
// c = tan(π w): stable only while π w stays below π/2, that is for cutoffs
// below half the sample rate (highpassRatio keeps them there). Low-pass
// sections take their poles from the matched z-transform (always inside the
// unit circle) and fit their numerator to the analogue prototype's magnitude.

#include <cstdint>

#include "effects/staticut/Sections.h"

namespace Staticut::design {

inline constexpr double piS = 3.1415927410125732;     // π in single precision
inline constexpr double twoPiS = 6.2831854820251465;  // 2π in single precision
inline constexpr double piThirdS = 1.0471975803375244; // π/3 in single precision
inline constexpr double piSquaredS = 9.86960506439209; // (π in single precision)², rounded to single

// The largest ratio a single-precision cutoff below half an integer sample
// rate can have is 1/2 - 2⁻²⁵ (rates below 2²⁴ Hz): at and above 1/2 the
// high-pass designs use it instead, a high-pass at the top of the band whose
// poles stay just inside the unit circle. Every cutoff below half the rate is
// left as it is.
inline constexpr double maxHighpassRatio = 0.5 - 0x1p-25;
inline double highpassRatio(double w) { return w < 0.5 ? w : maxHighpassRatio; }

// First order. Low-pass: matched pole p = exp(-2π w), unit gain at 0 Hz and
// the analogue one-pole's magnitude at a quarter of the rate. High-pass:
// bilinear, unit gain at half the rate.
void firstOrderLowpass(FirstOrder& f, double w);
void firstOrderHighpass(FirstOrder& f, double w);

// Second order with damping d (prototype s² + d s + 1 in the denominator).
// Low-pass: poles exp(-d W/2 ± i k W), W = 2π w, k = sqrt(1 - d²/4) given by
// the caller; the numerator has unit gain at 0 Hz and the prototype's
// magnitude at a sixth and a third of the rate. High-pass: bilinear, unit gain
// at half the rate.
void secondOrderLowpass(Biquad& b, double w, double d, double k);
void secondOrderHighpass(Biquad& b, double w, double d);

// k for the 12 dB section, sqrt(1 - d²/4) as sqrt(-0.25 d d + 1).
double poleFrequency(double d);

} // namespace Staticut::design
