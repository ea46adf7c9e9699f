#include "effects/delay/WowFilter.h"

#include <cmath>

namespace Delay {

WowCoefficients WowCoefficients::forRate(double rate)
{
    // 43 Hz as a fraction of the rate in single precision, then 2π as a float.
    const double w = static_cast<double>(43.0f / static_cast<float>(rate)) * 6.2831854820251465;
    WowCoefficients k;
    k.a2 = std::exp(-1.8478 * w);
    k.a1 = -2.0 * std::sqrt(k.a2) * std::cos(0.38263401573827688 * w);

    // Target magnitudes of the numerator at π/3 and 2π/3: the analogue
    // magnitude there times the denominator's.
    const double a1 = k.a1;
    const double a2 = k.a2;
    const double l = 1.0 + a1 + a2;
    const double q = 1.0471975803375244 / w;
    const double h1 = std::sqrt((1.0 + a1 - a2 + a1 * a1 + a1 * a2 + a2 * a2) /
                                ((1.0 - q * q) * (1.0 - q * q) + (1.8478 * q) * (1.8478 * q)));
    const double h2 = std::sqrt((1.0 - a1 - a2 + a1 * a1 - a1 * a2 + a2 * a2) /
                                ((1.0 - 4.0 * q * q) * (1.0 - 4.0 * q * q) + 4.0 * (1.8478 * q) * (1.8478 * q)));
    const double b1 = (l - std::sqrt(l * l - 2.0 * h1 * h1 + 2.0 * h2 * h2)) / 2.0;
    // Divided by 6 as a product with the double nearest 1/6.
    const double b2 =
        (3.0 * (l - b1) - std::sqrt(12.0 * h1 * h1 - 3.0 * l * l - 6.0 * l * b1 - 3.0 * b1 * b1)) * (1.0 / 6.0);
    k.b0 = l - b1 - b2;
    k.b1 = b1;
    k.b2 = b2;
    return k;
}

} // namespace Delay
