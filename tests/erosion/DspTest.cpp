// The erosion effect's blocks alone: the integrate-delay-differentiate line,
// the noise filter and the noise generators.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/erosion/BandpassSvf.h"
#include "effects/erosion/DelayLine.h"
#include "effects/erosion/Noise.h"

namespace {

using Erosion::BandpassSvf;
using Erosion::DelayLine;
using Erosion::Pair;

constexpr double pi = 3.14159265358979323846;

// A line of `frames` frames over `buffer`, with guard values on both sides of
// the frames it may use.
struct Line {
    explicit Line(std::uint32_t frames) : buffer(2 * frames + 2 * guard, guardValue)
    {
        for (std::uint32_t i = 0; i < 2 * frames; ++i)
            buffer[guard + i] = 0.0;
        line.frames = buffer.data() + guard;
        line.indexMask = frames - 1;
    }
    bool guardsIntact() const
    {
        for (std::size_t i = 0; i < guard; ++i)
            if (buffer[i] != guardValue || buffer[buffer.size() - 1 - i] != guardValue)
                return false;
        return true;
    }
    Pair process(double in, double delay) { return line.process(Pair::both(in), Pair::both(delay)); }

    static constexpr std::size_t guard = 8;
    static constexpr double guardValue = 12345.0;
    std::vector<double> buffer;
    DelayLine line;
};

TEST(ErosionDelayLine, AtDelayZeroTheStepResponseIsTheLeak)
{
    // (1 - z^-1) / (1 - 0.9999 z^-1): a step gives 0.9999^n.
    Line l(16);
    double integral = 0.0;
    for (int n = 0; n < 20000; ++n) {
        const double previous = integral;
        integral = 0.9999 * integral + 1.0;
        const Pair y = l.process(1.0, 0.0);
        ASSERT_EQ(y.left, integral - previous) << n;
        ASSERT_EQ(y.right, y.left) << n;
        ASSERT_NEAR(y.left, std::pow(0.9999, n), 1e-11) << n;
    }
}

TEST(ErosionDelayLine, ConstantDelaysPlaceAnImpulseBetweenFrames)
{
    const struct {
        double delay;
        int at;            // first frame of the impulse
        double first, second;
    } cases[] = {
        {0.0, 0, 1.0, 0.0}, {1.0, 1, 1.0, 0.0}, {5.0, 5, 1.0, 0.0}, {7.25, 7, 0.75, 0.25}, {100.5, 100, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        Line l(256);
        std::vector<double> out;
        for (int n = 0; n < 120; ++n)
            out.push_back(l.process(n == 0 ? 1.0 : 0.0, c.delay).left);
        for (int n = 0; n < 120; ++n) {
            // After the impulse the integral's leak gives -0.0001 per frame.
            const double expected = n == c.at ? c.first : n == c.at + 1 ? c.second : 0.0;
            EXPECT_NEAR(out[n], expected, 2e-4) << c.delay << " frame " << n;
            if (n < c.at) {
                EXPECT_EQ(out[n], 0.0) << c.delay << " frame " << n;
            }
        }
    }
}

TEST(ErosionDelayLine, AnyMovementOfTheReadGivesTheMeanOfAConstantInput)
{
    // Jumps forward and back, half-speed and double-speed reads and a read
    // that stands still, all within what the line has taken in: the mean of a
    // constant is the constant, less the leak (under 2 % over 150 frames).
    const double delays[] = {0,  0.5, 1,  1.5, 4.25, 4.25, 12, 13, 14, 15, 15.75, 3, 3,  3.5, 20, 20.5,
                             21, 22,  23, 2,   2.5,  3,    30, 30, 31, 32, 0.25,  0, 40, 39,  38, 41};
    Line l(64);
    for (int n = 0; n < 50; ++n)
        l.process(0.5, 0.0);
    for (int n = 0; n < 100; ++n) {
        const double y = l.process(0.5, delays[n % 32]).left;
        ASSERT_TRUE(std::isfinite(y)) << n;
        ASSERT_GE(y, 0.5 * 0.98) << n;
        ASSERT_LE(y, 0.5 * 1.0001) << n;
    }
}

TEST(ErosionDelayLine, AStandingReadGivesTheLimitOfTheQuotient)
{
    // Five frames of a ramp at a delay of half a sample, then the delay grows
    // by exactly one sample a frame: the read stands between the last two
    // inputs, and the quotient is 0/0. Twin lines whose delay grows by
    // 1 -+ 2^-20 (tiny non-zero denominators) show the limit from both sides.
    const double eps = 1.0 / 1048576.0;
    const double steps[] = {1.0, 1.0 - eps, 1.0 + eps};
    Line lines[] = {Line(64), Line(64), Line(64)};
    for (Line& l : lines)
        for (int n = 0; n < 5; ++n)
            l.process(0.1 * (n + 1), 0.5);
    for (int n = 1; n <= 20; ++n) {
        double y[3];
        for (int i = 0; i < 3; ++i)
            y[i] = lines[i].process(0.0, 0.5 + steps[i] * n).left;
        ASSERT_TRUE(std::isfinite(y[0])) << n;
        EXPECT_NEAR(y[0], y[1], 1e-6) << n;
        EXPECT_NEAR(y[0], y[2], 1e-6) << n;
        EXPECT_NEAR(y[0], 0.5, 1e-3) << n; // the input under the read, less the leak
    }
}

TEST(ErosionDelayLine, DelaysBeyondTheRingWrapAroundIt)
{
    Line shorter(16), wrapped(16), far(16);
    for (int n = 0; n < 200; ++n) {
        const double x = std::sin(0.3 * n) + 0.1 * n;
        const Pair a = shorter.process(x, 3.25);
        const Pair b = wrapped.process(x, 16.0 * 5 + 3.25);
        const Pair c = far.process(x, 1.5e9);
        ASSERT_EQ(a.left, b.left) << n;
        ASSERT_TRUE(std::isfinite(c.left)) << n;
    }
    EXPECT_TRUE(shorter.guardsIntact());
    EXPECT_TRUE(wrapped.guardsIntact());
    EXPECT_TRUE(far.guardsIntact());
}

TEST(ErosionDelayLine, AOneFrameRingStaysInsideItsFrame)
{
    Line l(1);
    for (int n = 0; n < 100; ++n) {
        const Pair y = l.process(std::sin(0.1 * n), 0.37 * n);
        ASSERT_TRUE(std::isfinite(y.left)) << n;
    }
    EXPECT_TRUE(l.guardsIntact());
}

TEST(ErosionDelayLine, LanesReadTheirOwnDelays)
{
    Line l(64);
    for (int n = 0; n < 20; ++n) {
        const Pair y = l.line.process({n == 0 ? 1.0 : 0.0, n == 0 ? -1.0 : 0.0}, {3.0, 9.0});
        EXPECT_NEAR(y.left, n == 3 ? 1.0 : 0.0, 2e-4) << n;
        EXPECT_NEAR(y.right, n == 9 ? -1.0 : 0.0, 2e-4) << n;
    }
}

// Steady-state gain of the band-pass for a sine of `cyclesPerFrame`.
double bandpassGain(double g, double k, double cyclesPerFrame)
{
    BandpassSvf svf;
    const auto c = BandpassSvf::coefficients(g, k);
    const int settle = 40000, measure = 40000;
    double s = 0.0, co = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const double phase = 2.0 * pi * cyclesPerFrame * n;
        const double y = svf.process(Pair::both(std::sin(phase)), c).left;
        if (n >= settle) {
            s += y * std::sin(phase);
            co += y * std::cos(phase);
        }
    }
    return 2.0 / measure * std::sqrt(s * s + co * co);
}

TEST(ErosionBandpassSvf, FollowsTheBilinearBandPass)
{
    // |H| = W k' / ... of s / (s^2 + k s + 1) at W = tan(pi f / fs) / g; the
    // peak, 1/k, lies where tan(pi f / fs) = g.
    const struct {
        double g, k, relative; // frequency relative to the peak
    } cases[] = {
        {0.05, 2.0, 1.0}, {0.05, 0.5, 1.0}, {0.2, 0.05, 1.0}, {0.05, 2.0, 4.0},
        {0.05, 0.5, 0.25}, {0.2, 0.05, 1.1}, {0.01, 1.0, 3.0},
    };
    for (const auto& c : cases) {
        const double peak = std::atan(c.g) / pi;
        const double f = peak * c.relative;
        const double w = std::tan(pi * f) / c.g;
        const double expected = w / std::sqrt((1.0 - w * w) * (1.0 - w * w) + c.k * c.k * w * w);
        EXPECT_NEAR(bandpassGain(c.g, c.k, f), expected, expected * 2e-3) << c.g << " " << c.k << " " << c.relative;
        if (c.relative == 1.0) {
            EXPECT_NEAR(expected, 1.0 / c.k, 1e-12);
        }
    }
}

TEST(ErosionNoise, MonoLanesAreIdenticalAndWideLanesDiffer)
{
    Erosion::Noise noise;
    noise.restart(false);
    const Pair first = noise.next();
    EXPECT_EQ(first.left, -0.38948557445969323);
    EXPECT_EQ(first.right, first.left);
    for (int i = 0; i < 1000; ++i) {
        const Pair u = noise.next();
        ASSERT_EQ(u.left, u.right);
        ASSERT_GE(u.left, -1.0);
        ASSERT_LT(u.left, 1.0);
    }
    noise.restart(true);
    EXPECT_EQ(noise.next().left, -0.38948557445969323);
    int differ = 0;
    for (int i = 0; i < 1000; ++i) {
        const Pair u = noise.next();
        differ += u.left != u.right;
    }
    EXPECT_EQ(differ, 1000);
}

} // namespace
