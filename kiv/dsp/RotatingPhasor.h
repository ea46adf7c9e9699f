#pragma once
// Sine oscillator by rotation: (x, y) = R (sin θ, cos θ) advances by one
// complex multiplication per sample. Rounding slowly changes the radius, so
// effects renormalise once per block.

#include <cmath>

#include "kiv/dsp/FastMath.h"

namespace kiv {

class RotatingPhasor {
public:
    explicit RotatingPhasor(double radius = 0.5) : x(0.0), y(radius) {}

    // φ = 2π (as a float) · frequency / rate.
    static double angle(double frequency, double rate) { return 6.2831854820251465 * frequency / rate; }

    void setAngle(double phi)
    {
        const double s = std::sin(phi);
        const double c = std::cos(phi);
        row1[0] = c;
        row1[1] = -s;
        row2[0] = s;
        row2[1] = c;
    }

    // (x, y) := x · row1 + y · row2
    void advance()
    {
        const double nx = x * row1[0] + y * row2[0];
        const double ny = x * row1[1] + y * row2[1];
        x = nx;
        y = ny;
    }

    void renormalize(double radius)
    {
        const double scale = radius * fastInvSqrt(x * x + y * y);
        x *= scale;
        y *= scale;
    }

    double x;
    double y;
    double row1[2] = {1.0, 0.0};
    double row2[2] = {0.0, 1.0};
};

} // namespace kiv
