#include "kiv/dsp/NoiseRing.h"

#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/Tail.h"
#include "kiv/dsp/FlushToZero.h"

namespace kiv {

namespace {

constexpr int maxStates = LinearFilter::maxStates;
constexpr double noiseVariance = 1.0 / 3.0; // uniform in [-1, 1)
constexpr double floorLevel = 3.1622776601683795e-5; // -90 dBFS
constexpr double crestFactor = 3.0;
constexpr int maxPower = 30; // 2^30 = kiv::longestFiniteTail
static_assert(kiv::longestFiniteTail == 1u << maxPower);

struct Matrix {
    double m[maxStates][maxStates] = {};
};

Matrix product(int n, const Matrix& x, const Matrix& y)
{
    Matrix out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double sum = 0.0;
            for (int k = 0; k < n; ++k)
                sum += x.m[i][k] * y.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

Matrix transposed(int n, const Matrix& x)
{
    Matrix out;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            out.m[i][j] = x.m[j][i];
    return out;
}

void add(int n, Matrix& to, const Matrix& x)
{
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            to.m[i][j] += x.m[i][j];
}

// tr(q m p mᵀ)
double energy(int n, const Matrix& q, const Matrix& m, const Matrix& p)
{
    const Matrix mp = product(n, m, p);
    const Matrix qm = product(n, q, m);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            sum += qm.m[i][j] * mp.m[i][j];
    return sum;
}

} // namespace

LinearFilter firstOrderSection(double b0, double b1, double a1)
{
    LinearFilter f;
    f.size = 1;
    f.a[0][0] = -a1;
    f.b[0] = b1 - a1 * b0;
    f.c[0] = 1.0;
    f.d = b0;
    return f;
}

LinearFilter biquadSection(double b0, double b1, double b2, double a1, double a2)
{
    LinearFilter f;
    f.size = 2;
    f.a[0][0] = -a1;
    f.a[0][1] = 1.0;
    f.a[1][0] = -a2;
    f.b[0] = b1 - a1 * b0;
    f.b[1] = b2 - a2 * b0;
    f.c[0] = 1.0;
    f.d = b0;
    return f;
}

LinearFilter inSeries(const LinearFilter& first, const LinearFilter& second)
{
    // States (first's, second's); second's input is C1 s1 + D1 x.
    LinearFilter f;
    const int n1 = first.size;
    if (n1 + second.size > maxStates)
        return f; // the effects build eight states at most
    f.size = n1 + second.size;
    for (int i = 0; i < n1; ++i) {
        for (int j = 0; j < n1; ++j)
            f.a[i][j] = first.a[i][j];
        f.b[i] = first.b[i];
        f.c[i] = second.d * first.c[i];
    }
    for (int i = 0; i < second.size; ++i) {
        for (int j = 0; j < n1; ++j)
            f.a[n1 + i][j] = second.b[i] * first.c[j];
        for (int j = 0; j < second.size; ++j)
            f.a[n1 + i][n1 + j] = second.a[i][j];
        f.b[n1 + i] = second.b[i] * first.d;
        f.c[n1 + i] = second.c[i];
    }
    f.d = second.d * first.d;
    return f;
}

std::uint32_t noiseRingFrames(const LinearFilter& filter, std::uint32_t noiseFrames, double slowestRadius,
                              bool oscillates)
{
    // Decaying powers pass through denormal numbers: slow, and rounded as the
    // calling thread's mode says. Flushed, every thread gets the same answer.
    const ScopedFlushToZero flushToZero;
    const int n = filter.size;
    if (n <= 0 || n > maxStates)
        return 0;
    if (!(slowestRadius < 1.0))
        return infiniteTail;

    Matrix powers[maxPower + 1]; // A^(2^j)
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            powers[0].m[i][j] = filter.a[i][j];
    Matrix p, q, output;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            p.m[i][j] = noiseVariance * filter.b[i] * filter.b[j];
            output.m[i][j] = filter.c[i] * filter.c[j];
        }
    q = output;
    // Noise over 2^j frames and the sums of Q over 2^j frames, power by power,
    // Q until the powers have died away.
    int top = 0;
    bool noiseDone = noiseFrames <= 1;
    for (int j = 0; j < maxPower; ++j) {
        const Matrix& a = powers[j];
        const Matrix at = transposed(n, a);
        if (!noiseDone)
            add(n, p, product(n, product(n, a, p), at));
        noiseDone = noiseDone || (std::uint64_t{2} << j) >= noiseFrames;
        add(n, q, product(n, product(n, at, q), a));
        powers[j + 1] = product(n, a, a);
        top = j + 1;
        double size = 0.0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                size = std::fmax(size, std::fabs(powers[j + 1].m[r][c]));
        if (!std::isfinite(size))
            return infiniteTail;
        if (noiseDone && size < 1e-30)
            break;
    }

    // The frame's variance: as it is where it falls smoothly, from what is
    // left of the energy where it oscillates.
    const Matrix& weight = oscillates ? q : output;
    const double scale = oscillates ? 2.0 * (1.0 - slowestRadius * slowestRadius) : 1.0;
    const double limit = floorLevel * floorLevel;
    Matrix identity;
    for (int i = 0; i < n; ++i)
        identity.m[i][i] = 1.0;
    if (!(scale * energy(n, weight, identity, p) > limit))
        return 0; // the RMS never reaches the floor
    const double peakLimit = limit / (crestFactor * crestFactor);
    // The largest m whose crests are above the floor, from the top power down.
    if (scale * energy(n, weight, powers[top], p) > peakLimit)
        return infiniteTail;
    Matrix at = identity;
    std::uint64_t m = 0;
    for (int j = top - 1; j >= 0; --j) {
        const Matrix next = product(n, at, powers[j]);
        if (scale * energy(n, weight, next, p) > peakLimit) {
            at = next;
            m += std::uint64_t{1} << j;
        }
    }
    return m + 1 < longestFiniteTail ? static_cast<std::uint32_t>(m + 1) : infiniteTail;
}

} // namespace kiv
