/*
 * Builds each section's |H|² as a ratio of linear functions of s, multiplies numerators and
 * denominators into quadratics, and checks s = 0, s = 1 and the roots of the derivative's
 * numerator in (0, 1).
 */
#include "effects/delay/LoopPeak.h"

#include <algorithm>
#include <cmath>

namespace Delay {

namespace {

// |H|^2 of one section as numerator and denominator, each linear in s.
struct Linear {
    double at0;
    double slope;
};

struct SquaredMagnitude {
    Linear num{1.0, 0.0};
    Linear den{1.0, 0.0};
};

SquaredMagnitude squaredMagnitude(const kiv::OnePoleState* s)
{
    // A bypassed section has numerator and denominator 1 with zero slope, so it leaves the product
    // unchanged.
    if (s == nullptr)
        return {};
    const double dc = s->b0 + s->b1;
    const double pole = 1.0 + s->a1;
    return {{dc * dc, -4.0 * s->b0 * s->b1}, {pole * pole, -4.0 * s->a1}};
}

struct Quadratic {
    double c0;
    double c1;
    double c2;
    double at(double s) const { return (c2 * s + c1) * s + c0; }
};

Quadratic product(Linear a, Linear b) { return {a.at0 * b.at0, a.at0 * b.slope + a.slope * b.at0, a.slope * b.slope}; }

} // namespace

double cascadePeak(const kiv::OnePoleState* first, const kiv::OnePoleState* second)
{
    if (first == nullptr && second == nullptr)
        return 1.0;
    const SquaredMagnitude a = squaredMagnitude(first);
    const SquaredMagnitude b = squaredMagnitude(second);
    const Quadratic n = product(a.num, b.num);
    const Quadratic m = product(a.den, b.den);
    auto squared = [&](double s) { return n.at(s) / m.at(s); };

    double peak = std::max(squared(0.0), squared(1.0));
    const double qa = n.c2 * m.c1 - n.c1 * m.c2;
    const double qb = 2.0 * (n.c2 * m.c0 - n.c0 * m.c2);
    const double qc = n.c1 * m.c0 - n.c0 * m.c1;
    auto consider = [&](double s) {
        if (s > 0.0 && s < 1.0)
            peak = std::max(peak, squared(s));
    };
    // With one section engaged, both quadratics have c2 = 0, so qa and qb vanish; the peak then
    // lies at DC or Nyquist, since a ratio of linear functions is monotonic.
    if (qa == 0.0) {
        if (qb != 0.0)
            consider(-qc / qb);
    } else {
        const double discriminant = qb * qb - 4.0 * qa * qc;
        if (discriminant >= 0.0) {
            const double root = std::sqrt(discriminant);
            consider((-qb + root) / (2.0 * qa));
            consider((-qb - root) / (2.0 * qa));
        }
    }
    // peak holds |H|², so its square root is the magnitude.
    return std::sqrt(peak);
}

} // namespace Delay
