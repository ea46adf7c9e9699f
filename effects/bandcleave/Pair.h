#pragma once
// Two lanes of double precision, lane 0 left and lane 1 right. Both channels of
// a frame go through the crossover together with shared coefficients; every
// operation acts lane by lane, so each lane rounds exactly as scalar code would.

namespace Bandcleave {

struct Pair {
    double l = 0.0;
    double r = 0.0;

    static constexpr Pair both(double v) { return {v, v}; }
};

constexpr Pair operator+(Pair x, Pair y) { return {x.l + y.l, x.r + y.r}; }
constexpr Pair operator-(Pair x, Pair y) { return {x.l - y.l, x.r - y.r}; }
constexpr Pair operator*(Pair x, Pair y) { return {x.l * y.l, x.r * y.r}; }
constexpr Pair operator*(double k, Pair x) { return {k * x.l, k * x.r}; }

} // namespace Bandcleave
