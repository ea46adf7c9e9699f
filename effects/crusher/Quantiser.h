#pragma once
// Amplitude quantiser: q = roundEven(x × 2^bits) / 2^bits, no dither; bypassed
// above 16 bits. Fractional bit counts give steps that are not powers of two.
//
// The rounding is to the nearest integer with ties to even, done with exact
// integer steps so that it does not follow the caller's floating-point
// rounding mode (a host may leave the FPU rounding upward or toward zero).

#include <cmath>
#include <cstdint>

#include "effects/crusher/Pair.h"

namespace Crusher {

class Quantiser {
public:
    // Ties to even whatever the rounding mode; NaN and infinities pass.
    static double roundEven(double y)
    {
        constexpr double twoPow52 = 4503599627370496.0;
        if (!(std::fabs(y) < twoPow52))
            return y; // already whole (or not a number)
        std::int64_t i = static_cast<std::int64_t>(y); // truncates in every mode
        const double f = y - static_cast<double>(i);   // exact
        const std::int64_t odd = i & 1;
        if (f > 0.5 || (f == 0.5 && odd))
            ++i;
        else if (f < -0.5 || (f == -0.5 && odd))
            --i;
        return std::copysign(static_cast<double>(i), y); // -0.3 rounds to -0
    }

    // scale = 2^bits in double; on for at most 16 bits (off for NaN).
    void setBits(float bits)
    {
        scale = std::exp2(static_cast<double>(bits));
        invScale = 1.0 / scale;
        on = bits <= 16.0f;
    }

    double process(double x) const { return on ? roundEven(x * scale) * invScale : x; }
    Pair process(Pair x) const { return {process(x.left), process(x.right)}; }

    double scale = 131072.0;
    double invScale = 1.0 / 131072.0;
    bool on = false;
};

} // namespace Crusher
