#include "effects/modfilter/Ring.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "effects/modfilter/MultiFilter.h"
#include "kiv/EffectTraits.h"
#include "kiv/Tail.h"
#include "kiv/dsp/FlushToZero.h"

namespace ModFilter {

namespace {

constexpr double piF = 3.1415927410125732; // pi as a float, used in double

// States of one lane, at most four.
struct Matrix {
    double m[4][4] = {};
};

Matrix operator*(const Matrix& a, const Matrix& b)
{
    Matrix c;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            c.m[i][j] = sum;
        }
    return c;
}

// Largest row sum of magnitudes; NaN when an entry is (an overflowed power
// times 0).
double norm(const Matrix& a)
{
    double largest = 0.0;
    for (const auto& row : a.m) {
        const double sum = std::fabs(row[0]) + std::fabs(row[1]) + std::fabs(row[2]) + std::fabs(row[3]);
        if (std::isnan(sum))
            return sum;
        largest = std::max(largest, sum);
    }
    return largest;
}

// Frames n until |A^n| <= ringDecay, or infiniteTail. The powers A^(2^j) are
// squared up until one has fallen; the count below it is then built from the
// largest powers down, keeping each one that leaves the product above the
// limit. A NaN or infinite norm (a growing A) never counts as fallen.
std::uint32_t framesToFall(const Matrix& a)
{
    constexpr int maxPower = 30; // 2^30 = kiv::longestFiniteTail
    static_assert(kiv::longestFiniteTail == 1u << maxPower);
    Matrix powers[maxPower + 1];
    powers[0] = a;
    int top = -1;
    for (int j = 0; j <= maxPower; ++j) {
        if (j > 0)
            powers[j] = powers[j - 1] * powers[j - 1];
        const double size = norm(powers[j]);
        if (size <= ringDecay) {
            top = j;
            break;
        }
        if (!std::isfinite(size)) // overflowed: it grows for good
            return kiv::infiniteTail;
    }
    if (top < 0)
        return kiv::infiniteTail;
    if (top == 0)
        return 1;
    Matrix product = powers[top - 1];
    std::uint32_t n = 1u << (top - 1);
    for (int j = top - 2; j >= 0; --j) {
        const Matrix next = product * powers[j];
        if (!(norm(next) <= ringDecay)) {
            product = next;
            n += 1u << j;
        }
    }
    return n + 1;
}

// The per-host-frame matrix of a non-comb type near rest, its loop at the
// saturators' largest gain.
Matrix restMatrix(std::int32_t type, double q, double g, int steps)
{
    MultiFilter unit{MultiFilter::NoCombLine{}};
    unit.type = type;
    unit.setResonance(q);
    unit.saturationOffset = 0.0;

    Pair* states = unit.ladderState;
    int count = 4;
    if (type == LP2 || type == HP2 || type == BP2 || type == Notch2) {
        states = unit.twoPoleState;
        count = 2;
    } else if (type == AP4Plus || type == AP4Minus) {
        states = unit.allpassState;
    }

    const Pair none = {0.0, 0.0};
    const Pair coefficient = {g, g};
    // One step from rest settles the high-pass ladder's remembered gain.
    unit.processSample(none, coefficient);
    const Pair restShape = unit.ladderShape;

    constexpr double delta = 1e-6;
    Matrix a;
    for (int k = 0; k < count; ++k) {
        for (int i = 0; i < count; ++i)
            states[i] = {i == k ? delta : 0.0, 0.0};
        unit.ladderShape = restShape;
        for (int s = 0; s < steps; ++s)
            unit.processSample(none, coefficient);
        for (int i = 0; i < count; ++i)
            a.m[i][k] = states[i][0] / delta;
    }
    return a;
}

std::uint32_t combFrames(std::int32_t type, double q, double g, int steps)
{
    const double c = 0.99 * std::sqrt(q);
    double d = piF / g - 1.0;
    if (type == CombMinus && d < 0.0)
        d = 0.0;
    if (d < 0.0) {
        // w(n) = c ((1 - d) w(n - 1) + d w(n - 2)), d in (-1, 0).
        Matrix step;
        step.m[0][0] = c * (1.0 - d);
        step.m[0][1] = c * d;
        step.m[1][0] = 1.0;
        Matrix a = step;
        for (int s = 1; s < steps; ++s)
            a = a * step;
        return framesToFall(a);
    }
    if (!(d < static_cast<double>(kiv::longestFiniteTail)))
        return kiv::infiniteTail;
    // Trips of at most i + 2 frames, each lowering the line by c; one more
    // trip empties what the line held when the input stopped.
    const double trip = std::floor(d) + 2.0;
    const double trips = c > 0.0 ? std::ceil(std::log(ringDecay) / std::log(c)) : 0.0;
    const double frames = std::ceil((trips + 1.0) * trip / steps) + 1.0;
    return frames < static_cast<double>(kiv::longestFiniteTail) ? static_cast<std::uint32_t>(frames)
                                                                : kiv::infiniteTail;
}

} // namespace

std::uint32_t ringFrames(std::int32_t type, double q, double g, int steps)
{
    // Decaying powers pass through denormal numbers: slow, and rounded as the
    // calling thread's mode says. Flushed, every thread gets the same answer.
    const kiv::ScopedFlushToZero flushToZero;
    if (type <= Off || type > CombMinus)
        return 0;
    if (type == CombPlus || type == CombMinus)
        return combFrames(type, q, g, steps);
    return framesToFall(restMatrix(type, q, g, steps));
}

} // namespace ModFilter
