#pragma once
// Frequency-domain helpers for the crossover tests: impulse responses of the
// three outputs and their discrete-time Fourier transform at chosen frequencies.

#include <array>
#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <ostream>
#include <vector>

namespace BandcleaveTest {

using Response = std::vector<double>;

// A crossover setting: order, band count and split frequencies in Hz (split 2
// is only used with three bands; two bands put "Split Freq 2" at its top).
struct Mode {
    bool order4;
    bool threeBand;
    double split1;
    double split2;
};

inline std::ostream& operator<<(std::ostream& os, const Mode& m)
{
    return os << "order " << (m.order4 ? 4 : 2) << (m.threeBand ? ", three bands, " : ", two bands, ") << m.split1
              << "/" << m.split2 << " Hz";
}

// H(f) = sum h[n] e^{-j 2 pi f n / fs}
inline std::complex<double> transfer(const Response& h, double freq, double rate)
{
    const double w = 2.0 * std::numbers::pi * freq / rate;
    std::complex<double> sum{};
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -w * static_cast<double>(n));
    return sum;
}

inline Response add(const Response& a, const Response& b)
{
    Response sum(a.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        sum[i] = a[i] + b[i];
    return sum;
}

// Magnitudes of the Linkwitz-Riley bands of order 2 or 4 at the bilinear
// frequency Omega = tan(pi f / fs) for the prewarped cutoff g; with r = Omega/g:
//   |low| = 1 / (1 + r^order),  |high| = r^order / (1 + r^order)
struct Bands {
    double low, high;
};

inline Bands lrMagnitudes(int order, double g, double freq, double rate)
{
    const double r = std::tan(std::numbers::pi * freq / rate) / g;
    const double rn = std::pow(r, order);
    return {1.0 / (1.0 + rn), rn / (1.0 + rn)};
}

} // namespace BandcleaveTest
