#include "kiv/dsp/NoiseRing.h"

#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/Tail.h"
#include "kiv/dsp/FlushToZero.h"

namespace kiv {

namespace {

constexpr int maxStates = LinearFilter::maxStates;
static_assert(maxStates == 8, "noiseRingFrames has a case for every size");
constexpr double noiseVariance = 1.0 / 3.0; // uniform in [-1, 1)
constexpr double floorLevel = 3.1622776601683795e-5; // -90 dBFS
constexpr double crestFactor = 3.0;
constexpr int maxPower = 30; // 2^30 = kiv::longestFiniteTail
static_assert(kiv::longestFiniteTail == 1u << maxPower);

// An N x N matrix, N the filter's state count: a fixed size keeps the
// products in registers and touches nothing beyond the states in use.
template <int N>
struct Matrix {
    double m[N][N];

    static Matrix zero()
    {
        Matrix out;
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                out.m[i][j] = 0.0;
        return out;
    }
};

template <int N>
Matrix<N> product(const Matrix<N>& x, const Matrix<N>& y)
{
    Matrix<N> out;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            double sum = 0.0;
            for (int k = 0; k < N; ++k)
                sum += x.m[i][k] * y.m[k][j];
            out.m[i][j] = sum;
        }
    return out;
}

template <int N>
Matrix<N> transposed(const Matrix<N>& x)
{
    Matrix<N> out;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            out.m[i][j] = x.m[j][i];
    return out;
}

template <int N>
void add(Matrix<N>& to, const Matrix<N>& x)
{
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            to.m[i][j] += x.m[i][j];
}

// tr(q m p mᵀ)
template <int N>
double energy(const Matrix<N>& q, const Matrix<N>& m, const Matrix<N>& p)
{
    const Matrix<N> mp = product(m, p);
    const Matrix<N> qm = product(q, m);
    double sum = 0.0;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j)
            sum += qm.m[i][j] * mp.m[i][j];
    return sum;
}

template <int N>
std::uint32_t ringFrames(const LinearFilter& filter, std::uint32_t noiseFrames, double slowestRadius, bool oscillates)
{
    Matrix<N> powers[maxPower + 1]; // A^(2^j), filled as far as they are needed
    Matrix<N> p, q, output;
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            powers[0].m[i][j] = filter.a[i][j];
            p.m[i][j] = noiseVariance * filter.b[i] * filter.b[j];
            output.m[i][j] = filter.c[i] * filter.c[j];
        }
    q = output;
    // Noise over 2^j frames and the sums of Q over 2^j frames, power by power,
    // Q until the powers have died away.
    int top = 0;
    bool noiseDone = noiseFrames <= 1;
    for (int j = 0; j < maxPower; ++j) {
        const Matrix<N>& a = powers[j];
        const Matrix<N> at = transposed(a);
        if (!noiseDone)
            add(p, product(product(a, p), at));
        noiseDone = noiseDone || (std::uint64_t{2} << j) >= noiseFrames;
        add(q, product(product(at, q), a));
        powers[j + 1] = product(a, a);
        top = j + 1;
        double size = 0.0;
        for (int r = 0; r < N; ++r)
            for (int c = 0; c < N; ++c)
                size = std::fmax(size, std::fabs(powers[j + 1].m[r][c]));
        if (!std::isfinite(size))
            return infiniteTail;
        if (noiseDone && size < 1e-30)
            break;
    }

    // The frame's variance: as it is where it falls smoothly, from what is
    // left of the energy where it oscillates.
    const Matrix<N>& weight = oscillates ? q : output;
    const double scale = oscillates ? 2.0 * (1.0 - slowestRadius * slowestRadius) : 1.0;
    const double limit = floorLevel * floorLevel;
    Matrix<N> identity = Matrix<N>::zero();
    for (int i = 0; i < N; ++i)
        identity.m[i][i] = 1.0;
    if (!(scale * energy(weight, identity, p) > limit))
        return 0; // the RMS never reaches the floor
    const double peakLimit = limit / (crestFactor * crestFactor);
    // The largest m whose crests are above the floor, from the top power down.
    if (scale * energy(weight, powers[top], p) > peakLimit)
        return infiniteTail;
    Matrix<N> at = identity;
    std::uint64_t m = 0;
    for (int j = top - 1; j >= 0; --j) {
        const Matrix<N> next = product(at, powers[j]);
        if (scale * energy(weight, next, p) > peakLimit) {
            at = next;
            m += std::uint64_t{1} << j;
        }
    }
    return m + 1 < longestFiniteTail ? static_cast<std::uint32_t>(m + 1) : infiniteTail;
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
    if (!(slowestRadius < 1.0) && filter.size > 0 && filter.size <= maxStates)
        return infiniteTail;
    switch (filter.size) {
    case 1: return ringFrames<1>(filter, noiseFrames, slowestRadius, oscillates);
    case 2: return ringFrames<2>(filter, noiseFrames, slowestRadius, oscillates);
    case 3: return ringFrames<3>(filter, noiseFrames, slowestRadius, oscillates);
    case 4: return ringFrames<4>(filter, noiseFrames, slowestRadius, oscillates);
    case 5: return ringFrames<5>(filter, noiseFrames, slowestRadius, oscillates);
    case 6: return ringFrames<6>(filter, noiseFrames, slowestRadius, oscillates);
    case 7: return ringFrames<7>(filter, noiseFrames, slowestRadius, oscillates);
    case 8: return ringFrames<8>(filter, noiseFrames, slowestRadius, oscillates);
    default: return 0;
    }
}

} // namespace kiv
