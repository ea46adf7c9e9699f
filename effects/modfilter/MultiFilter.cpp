#include "effects/modfilter/MultiFilter.h"

#include <algorithm>
#include <cmath>

namespace ModFilter {

namespace {

// pi as a float, used in double.
constexpr double piF = 3.1415927410125732;

// Saturation gain of the 2-pole resonance loop.
inline double saturation2(double v) { return 1.0 / (0.5329686235104 * v * v + 1.1605589854) + 0.1071000671; }

// Saturation gain of the 4-pole loop; the two forms meet at |u| = 3.
inline double saturation4(double u)
{
    const double m = std::fabs(u);
    if (m > 3.0)
        return 0.9892117240840131 / m;
    return 1.0 / (0.37011709966 * u * u + 1.1605589854) + 0.1071000671;
}

} // namespace

// Starts with a one-frame comb line so an unsized unit never reads outside
// its buffer; setCombFrames gives it its real length.
MultiFilter::MultiFilter() : combBuffer(2, 0.0) {}

void MultiFilter::setResonance(double q)
{
    const double k = 4.4 * q;
    ladderFeedback = {k, k};
    const double makeup = 1.0 + 0.5 * k;
    ladderMakeup = {makeup, makeup};
    const double twoPole = 2.4 * q;
    twoPoleFeedback = {twoPole, twoPole};
    const double notch = 3.98 * q - 1.99;
    notchFeedback = {notch, notch};
    const double qm1 = q - 1.0;
    const double f = 0.99 * (1.0 - qm1 * qm1);
    if (type == AP4Plus) {
        allpassFeedback = f;
        allpassGain = 1.0 + f;
    } else {
        allpassFeedback = -f;
        allpassGain = -1.0 - f;
    }
    combFeedback = 0.99 * std::sqrt(q);
}

void MultiFilter::clear()
{
    for (Pair& s : allpassState)
        s = {};
    for (Pair& s : ladderState)
        s = {};
    for (Pair& s : twoPoleState)
        s = {};
    ladderShape = {1.0, 1.0};
    std::fill(combBuffer.begin(), combBuffer.end(), 0.0);
}

void MultiFilter::setCombFrames(std::uint32_t frames)
{
    combBuffer.assign(2 * static_cast<std::size_t>(frames), 0.0);
    combWrite = 0;
    combMask = frames - 1;
}

double MultiFilter::twoPole(std::int32_t t, double x, double g, int lane)
{
    double& s1 = twoPoleState[0][lane];
    double& s2 = twoPoleState[1][lane];
    const double G1 = 1.0 / (g + 1.0);
    const double G = g * G1;
    const double B = G - G * G;
    const double S = (G * s1 + s2) * G1;
    const double fb = t == Notch2 ? notchFeedback[lane] : twoPoleFeedback[lane];
    const double K = fb * saturation2(s2 + saturationOffset);
    const double den = 1.0 - B * K;
    double y;
    switch (t) {
    case LP2:
        y = (G * G * x + S) / den;
        s1 = 2.0 * ((x - K * y) * g + s1) * G1 - s1;
        s2 = 2.0 * y - s2;
        break;
    case HP2:
        y = ((G * G - 2.0 * G + 1.0) * x + S) / den;
        s1 = 2.0 * ((x - K * y) * g + s1) * G1 - s1;
        s2 = 2.0 * (y - x) - s2;
        break;
    case BP2:
        y = (B * x + S) / den;
        s1 = 2.0 * (s1 - (x + K * y) * g) * G1 - s1;
        s2 = 2.0 * y - s2;
        break;
    default: // Notch2
        y = (x - 2.0 * B * x + S) / den;
        s1 = 2.0 * ((2.0 * x - K * y) * g + s1) * G1 - s1;
        s2 = 2.0 * (y - x) - s2;
        break;
    }
    return y;
}

double MultiFilter::lowpass4(double x, double g, int lane)
{
    double& l1 = ladderState[0][lane];
    double& l2 = ladderState[1][lane];
    double& l3 = ladderState[2][lane];
    double& l4 = ladderState[3][lane];
    const double k = ladderFeedback[lane];
    const double G1 = 1.0 / (g + 1.0);
    const double G = g * G1;
    const double n = saturation4(x - k * l4 + saturationOffset);
    const double P = G * G * (G * G) * n;
    const double S4 = (((G * l1 + l2) * G + l3) * G + l4) * G1;
    const double y = (P * x + S4) / (1.0 + P * k);
    const double t1 = ((x - k * y) * n * g + l1) * G1;
    const double t2 = (g * t1 + l2) * G1;
    const double t3 = (g * t2 + l3) * G1;
    l1 = 2.0 * t1 - l1;
    l2 = 2.0 * t2 - l2;
    l3 = 2.0 * t3 - l3;
    l4 = 2.0 * y - l4;
    return ladderMakeup[lane] * y;
}

double MultiFilter::highpass4(double x, double g, int lane)
{
    double& l1 = ladderState[0][lane];
    double& l2 = ladderState[1][lane];
    double& l3 = ladderState[2][lane];
    double& l4 = ladderState[3][lane];
    const double k = ladderFeedback[lane];
    const double G1 = 1.0 / (g + 1.0);
    // The loop input is estimated with the previous sample's saturation gain.
    const double u = (x + k * (l1 + l2 + l3 + l4)) / (1.0 + k * ladderShape[lane]) + saturationOffset;
    const double n = saturation4(u);
    ladderShape[lane] = n;
    const double P = G1 * G1 * (G1 * G1) * n;
    const double S4 = (((G1 * l1 + l2) * G1 + l3) * G1 + l4) * G1;
    const double y = (P * x - S4) / (1.0 + P * k);
    const double t1 = ((x - k * y) * n - l1) * G1;
    const double t2 = (t1 - l2) * G1;
    const double t3 = (t2 - l3) * G1;
    l1 = l1 + 2.0 * g * t1;
    l2 = l2 + 2.0 * g * t2;
    l3 = l3 + 2.0 * g * t3;
    l4 = l4 + 2.0 * g * y;
    return ladderMakeup[lane] * y;
}

double MultiFilter::bandpass4(double x, double g, int lane)
{
    double& l1 = ladderState[0][lane];
    double& l2 = ladderState[1][lane];
    double& l3 = ladderState[2][lane];
    double& l4 = ladderState[3][lane];
    const double k = ladderFeedback[lane];
    const double G1 = 1.0 / (g + 1.0);
    const double G = g * G1;
    const double n = saturation4(x + k * (l3 - l4) + saturationOffset);
    const double GG1 = G * G1;
    const double P = GG1 * GG1 * n;
    const double S4 = (((G1 * l1 - l2) * G + l3) * G1 - l4) * G1;
    const double y = (P * x + S4) / (1.0 - P * k);
    const double t1 = ((x + k * y) * n * g + l1) * G1;
    const double t2 = (t1 - l2) * G1;
    const double t3 = (g * t2 + l3) * G1;
    l1 = 2.0 * t1 - l1;
    l2 = l2 + 2.0 * g * t2;
    l3 = 2.0 * t3 - l3;
    l4 = l4 + 2.0 * g * y;
    return ladderMakeup[lane] * y;
}

double MultiFilter::allpass4(double x, double g, int lane)
{
    double& r1 = allpassState[0][lane];
    double& r2 = allpassState[1][lane];
    double& r3 = allpassState[2][lane];
    double& r4 = allpassState[3][lane];
    const double f = allpassFeedback;
    const double a = (g - 2.0) / (g + 2.0);
    const double A = a * a * (a * a);
    const double S = ((r1 * a + r2) * a + r3) * a + r4;
    const double y = (A * x + S) / (1.0 - f * A);
    const double z0 = x + f * y;
    const double z1 = a * z0 + r1;
    const double z2 = a * z1 + r2;
    const double z3 = a * z2 + r3;
    r1 = z0 - a * z1;
    r2 = z1 - a * z2;
    r3 = z2 - a * z3;
    r4 = z3 - a * y;
    return allpassGain * y;
}

Pair MultiFilter::processSample(Pair x, Pair g)
{
    Pair y = x;
    switch (type) {
    case LP2:
    case HP2:
    case BP2:
    case Notch2:
        for (int j = 0; j < 2; ++j)
            y[j] = twoPole(type, x[j], g[j], j);
        break;
    case LP4:
        for (int j = 0; j < 2; ++j)
            y[j] = lowpass4(x[j], g[j], j);
        break;
    case HP4:
        for (int j = 0; j < 2; ++j)
            y[j] = highpass4(x[j], g[j], j);
        break;
    case BP4:
        for (int j = 0; j < 2; ++j)
            y[j] = bandpass4(x[j], g[j], j);
        break;
    case AP4Plus:
    case AP4Minus:
        for (int j = 0; j < 2; ++j)
            y[j] = allpass4(x[j], g[j], j);
        break;
    case CombPlus:
    case CombMinus: {
        // Delay from a written frame to its read: d + 1 = pi/g frames. For
        // g above pi, d lies in (-1, 0) and the newest two frames extrapolate.
        const double c = combFeedback;
        Pair w;
        for (int j = 0; j < 2; ++j) {
            double d = piF / g[j] - 1.0;
            // The inverted comb cannot extrapolate: with its negated feedback the
            // extrapolation weights exceed one and the line runs away to infinity.
            // It reads the newest frame instead.
            if (type == CombMinus && d < 0.0)
                d = 0.0;
            const auto i = static_cast<std::int32_t>(d);
            const double f = d - static_cast<double>(i);
            const std::uint32_t back = combWrite - static_cast<std::uint32_t>(i);
            const double a = combBuffer[2 * static_cast<std::size_t>(back & combMask) + j];
            const double b = combBuffer[2 * static_cast<std::size_t>((back - 1u) & combMask) + j];
            const double read = a + f * (b - a);
            w[j] = type == CombPlus ? x[j] + c * read : -x[j] - c * read;
            y[j] = read + c * read;
        }
        combWrite = (combWrite + 1u) & combMask;
        combBuffer[2 * static_cast<std::size_t>(combWrite)] = w[0];
        combBuffer[2 * static_cast<std::size_t>(combWrite) + 1] = w[1];
        break;
    }
    default:
        break;
    }
    return y;
}

} // namespace ModFilter
