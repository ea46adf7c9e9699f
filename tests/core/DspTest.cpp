/*
 * Unit tests for the small DSP helpers, each pinned to worked values. They cover the seeded random
 * source; the fast exp2, log2 and inverse square root with their known offsets; dB-to-gain and
 * next power of two; the rotating phasor; stereo width gains; one-pole filter responses computed
 * from their coefficients; and the scoped flush-to-zero guard, checked against the SSE control
 * register.
 */
#include <cfloat>
#include <cmath>
#include <complex>

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include "kiv/dsp/FastMath.h"
#include "kiv/dsp/FlushToZero.h"
#include "kiv/dsp/OnePole.h"
#include "kiv/dsp/Random.h"
#include "kiv/dsp/RotatingPhasor.h"
#include "kiv/dsp/StereoWidth.h"

namespace {

TEST(Random, FirstDrawAndRange)
{
    // One draw leaves the state equal to the seed times 48267. The first value from leftSeed is
    // fixed to the last digit, and 10000 draws from rightSeed must stay in [-1, 1).
    kiv::Random r(kiv::Random::leftSeed);
    EXPECT_DOUBLE_EQ(r.next(), -0.38948557445969323);
    EXPECT_EQ(r.state, kiv::Random::leftSeed * 48267u);
    kiv::Random right(kiv::Random::rightSeed);
    for (int i = 0; i < 10000; ++i) {
        const double v = right.next();
        ASSERT_GE(v, -1.0);
        ASSERT_LT(v, 1.0);
    }
}

TEST(FastMath, Exp2IsExactAtWholeNumbers)
{
    for (float x : {0.0f, 1.0f, -1.0f, 10.0f, -20.0f}) {
        EXPECT_EQ(kiv::fastExp2(x), std::exp2(x)) << x;
        EXPECT_EQ(kiv::fastExp2(static_cast<double>(x)), std::exp2(static_cast<double>(x))) << x;
    }
    // Between whole exponents the result drifts: at 0.5 it gives 1.41525, about 0.07 % above the
    // true 1.41421, and at -2.75 it must stay within 0.3 %.
    EXPECT_NEAR(kiv::fastExp2(0.5f), 1.41525f, 1e-5f);
    EXPECT_NEAR(kiv::fastExp2(0.5), 1.41525, 1e-5);
    EXPECT_NEAR(kiv::fastExp2(-2.75f), std::exp2(-2.75f), std::exp2(-2.75f) * 0.003f);
}

TEST(FastMath, Log2AndInvSqrtExamples)
{
    // The log2 is not exact even at powers of two: 1 gives -2.4e-6 and 1024 gives 9.999998.
    EXPECT_NEAR(kiv::fastLog2(1.0f), -0.0000024f, 1e-6f);
    EXPECT_NEAR(kiv::fastLog2(1024.0f), 9.999998f, 1e-5f);
    EXPECT_NEAR(kiv::fastLog2(3.0f), std::log2(3.0f), 1e-3f);
    // The inverse square root runs about 0.17 % low: it gives 1.99665 for 0.25, whose exact answer
    // is 2.
    EXPECT_NEAR(kiv::fastInvSqrt(0.25), 1.9966456, 1e-6);
    EXPECT_NEAR(kiv::fastInvSqrt(1.0), 0.9983228, 1e-6);
}

TEST(FastMath, DbToGainAndNextPow2)
{
    EXPECT_EQ(kiv::dbToGain(0.0f), 1.0f);
    // The expected gains are the function's own outputs. At 24 dB it gives 15.849216, a little
    // above the exact 15.848932.
    EXPECT_NEAR(kiv::dbToGain(-6.0f), 0.501185f, 1e-6f);
    EXPECT_NEAR(kiv::dbToGain(24.0f), 15.849216f, 1e-5f);
    // Powers of two map to themselves and anything else rounds up, so 4410 becomes 8192 and 8193
    // becomes 16384.
    const std::uint32_t in[] = {1, 4410, 8192, 8193};
    const std::uint32_t out[] = {1, 8192, 8192, 16384};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kiv::nextPow2(in[i]), out[i]) << in[i];
}

TEST(RotatingPhasor, QuarterRateSine)
{
    kiv::RotatingPhasor phasor(0.5);
    // A quarter turn per step, starting from x = 0 with radius 0.5, gives x = 0, 0.5, 0, -0.5.
    // After 100000 further steps, renormalize(0.5) must bring the magnitude back to within 1e-3.
    phasor.setAngle(kiv::RotatingPhasor::angle(1.0, 4.0));
    const double expected[] = {0.0, 0.5, 0.0, -0.5, 0.0};
    for (double e : expected) {
        EXPECT_NEAR(phasor.x, e, 1e-7);
        phasor.advance();
    }
    for (int i = 0; i < 100000; ++i)
        phasor.advance();
    phasor.renormalize(0.5);
    EXPECT_NEAR(std::hypot(phasor.x, phasor.y), 0.5, 1e-3);
}

TEST(StereoWidth, Gains)
{
    const auto unchanged = kiv::stereoWidthGains(1.0);
    EXPECT_DOUBLE_EQ(unchanged.direct, 1.0);
    EXPECT_DOUBLE_EQ(unchanged.cross, 0.0);
    const auto half = kiv::stereoWidthGains(0.5);
    EXPECT_DOUBLE_EQ(half.direct, 0.85);
    EXPECT_DOUBLE_EQ(half.cross, 0.35);
    const auto wide = kiv::stereoWidthGains(2.0);
    EXPECT_NEAR(wide.direct, 0.7, 1e-15);
    EXPECT_NEAR(wide.cross, -0.7, 1e-15);
}

// |H(e^jw)| of y = b0 x + z, z = b1 x - a1 y, i.e. (b0 + b1 z^-1) / (1 + a1 z^-1).
double magnitudeAt(const kiv::OnePoleState& f, double cyclesPerSample)
{
    // Evaluates z^-1 on the unit circle: 0.25 cycles per sample is a quarter of the rate, and 0.5
    // is Nyquist, where z^-1 = -1.
    const std::complex<double> zInv = std::polar(1.0, -2.0 * M_PI * cyclesPerSample);
    return std::abs((f.b0 + f.b1 * zInv) / (1.0 + f.a1 * zInv));
}

TEST(OnePole, LowpassMatchesAnalogueAtDcAndQuarterRate)
{
    const double fs = 48000.0, fc = 1000.0;
    kiv::OnePoleLowpass lp;
    lp.setRatio(fc / fs);
    EXPECT_NEAR(lp.b0 + lp.b1, 1.0 + lp.a1, 1e-12); // unity gain at DC
    // The analogue first-order magnitude at fs/4 = 12 kHz with fc = 1 kHz is 1/sqrt(1 + 144),
    // about 0.0830, and the digital filter must match it.
    EXPECT_NEAR(magnitudeAt(lp, 0.25), 1.0 / std::sqrt(1.0 + std::pow(fs / (4.0 * fc), 2)), 1e-6);
    EXPECT_NEAR(magnitudeAt(lp, 0.0), 1.0, 1e-12);
}

TEST(OnePole, HighpassHalfPowerAtCutoff)
{
    kiv::OnePoleHighpass hp;
    hp.setRatio(1000.0 / 48000.0);
    // Half power at the cutoff means a magnitude of sqrt(0.5), about 0.7071. Nyquist must pass at
    // 1 and DC must be fully blocked.
    EXPECT_NEAR(magnitudeAt(hp, 1000.0 / 48000.0), std::sqrt(0.5), 1e-7); // pi is taken in single precision
    EXPECT_NEAR(magnitudeAt(hp, 0.5), 1.0, 1e-12);
    EXPECT_NEAR(magnitudeAt(hp, 0.0), 0.0, 1e-12);
}

TEST(FlushToZero, DenormalsVanishAndRegisterIsRestored)
{
    const unsigned int before = _mm_getcsr();
    // volatile keeps the multiply at run time, so it executes under whatever MXCSR setting is
    // current.
    volatile float tiny = FLT_MIN;
    float decayed;
    {
        kiv::ScopedFlushToZero guard;
        // 0x8040 combines the MXCSR bits FTZ (0x8000) and DAZ (0x40), and both must be set inside
        // the guard.
        EXPECT_EQ(_mm_getcsr() & 0x8040u, 0x8040u);
        decayed = tiny * 0.25f;
    }
    EXPECT_EQ(decayed, 0.0f);
    EXPECT_EQ(_mm_getcsr(), before);
    // FLT_MIN * 0.25 is a denormal, so outside the guard it stays above zero, which shows the
    // restored register no longer flushes.
    EXPECT_GT(tiny * 0.25f, 0.0f);
}

} // namespace
