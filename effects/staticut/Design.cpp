#include "effects/staticut/Design.h"

#include <cmath>

namespace Staticut::design {

void firstOrderLowpass(FirstOrder& f, double w)
{
    const double W = w * twoPiS;
    const double p = std::exp(-W);
    const double l = 1.0 - p;
    const double H = std::sqrt((std::exp(-2.0 * W) + 1.0) / (piSquaredS / (4.0 * W * W) + 1.0));
    f.b0 = (std::sqrt(2.0 * H * H - l * l) + l) * 0.5;
    f.b1 = l - f.b0;
    f.a1 = -p;
}

void firstOrderHighpass(FirstOrder& f, double w)
{
    const double c = std::tan(w * piS);
    f.a1 = (c - 1.0) / (c + 1.0);
    f.b0 = 1.0 / (c + 1.0);
    f.b1 = -f.b0;
}

double poleFrequency(double d) { return std::sqrt(-0.25 * d * d + 1.0); }

void secondOrderLowpass(Biquad& b, double w, double d, double k)
{
    const double W = w * twoPiS;
    const double a2 = std::exp(-d * W);
    const double a1 = -2.0 * std::sqrt(a2) * std::cos(k * W);

    // Unit gain at 0 Hz: b0 + b1 + b2 = r. Magnitudes at π/3 and 2π/3 rad per
    // sample, where the prototype is at the ratios e and 2e to the cutoff:
    // B² = Pa / |P(ie)|², D² = Pb / |P(2ie)|², Pa and Pb being |A(z)|² there.
    const double e = piThirdS / W;
    const double r = a2 + (a1 + 1.0);
    const double Pa = (1.0 + a1) - a2 + a1 * a1 + a1 * a2 + a2 * a2;
    const double Pb = (1.0 - a1) - a2 + a1 * a1 - a1 * a2 + a2 * a2;
    const double oneMinusE2 = 1.0 - e * e;
    const double oneMinus4E2 = 1.0 - 4.0 * (e * e);
    const double de = d * e;
    const double B = std::sqrt(Pa / (oneMinusE2 * oneMinusE2 + de * de));
    const double D = std::sqrt(Pb / (oneMinus4E2 * oneMinus4E2 + 4.0 * (de * de)));
    // Of the two roots of each quadratic, the smaller.
    const double b1 = (r - std::sqrt(r * r - 2.0 * (B * B) + 2.0 * (D * D))) * 0.5;
    const double b2 = (3.0 * (r - b1) - std::sqrt(12.0 * (B * B) - 3.0 * (r * r) - 6.0 * r * b1 - 3.0 * (b1 * b1))) *
                      0.16666666666666666;
    b.b0 = (r - b1) - b2;
    b.b1 = b1;
    b.b2 = b2;
    b.a1 = a1;
    b.a2 = a2;
}

void secondOrderHighpass(Biquad& b, double w, double d)
{
    const double c = std::tan(w * piS);
    const double c2 = c * c;
    const double n = 1.0 / (d * c + 1.0 + c2);
    b.a1 = (2.0 * c2 - 2.0) * n;
    b.a2 = (1.0 - d * c + c2) * n;
    b.b0 = n;
    b.b1 = -2.0 * n;
    b.b2 = n;
}

} // namespace Staticut::design
