// The slope filter's section designs and sections alone.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Response.h"
#include "effects/staticut/Design.h"
#include "kiv/dsp/OnePole.h"

namespace {

using namespace Staticut;
using namespace Staticut::design;
using namespace StaticutTest;

constexpr double pi = 3.141592653589793;

// Cutoff ratios from 20 Hz at 384 kHz to 20 kHz at 44.1 kHz.
const double ratios[] = {20.0 / 384000, 20.0 / 44100, 1000.0 / 48000, 0.1, 5000.0 / 44100, 0.3, 20000.0 / 44100};

struct SecondOrder {
    double d, k;
};
const SecondOrder soft{2.0, 0.0};
const SecondOrder butterworth{1.4142135623730951, poleFrequency(1.4142135623730951)};
const SecondOrder sharp1{0.7654, 0.9238726697981708};
const SecondOrder sharp2{1.8478, 0.3826340157382769};
const SecondOrder lowpasses[] = {soft, butterworth, sharp1, sharp2};

TEST(StaticutDesign, PoleFrequencyOfTheTwelveDecibelSections)
{
    EXPECT_EQ(poleFrequency(2.0), 0.0);
    EXPECT_NEAR(poleFrequency(1.4142135623730951), std::sqrt(0.5), 1e-15);
    // The 24 dB constants are sqrt(1 - d²/4) of their dampings.
    EXPECT_NEAR(poleFrequency(0.7654), 0.9238726697981708, 1e-15);
    EXPECT_NEAR(poleFrequency(1.8478), 0.3826340157382769, 1e-15);
}

TEST(StaticutDesign, LowpassesPassDcAndMatchThePrototypeAtASixthAndAThirdOfTheRate)
{
    for (const double w : ratios)
        for (const SecondOrder& s : lowpasses) {
            Biquad b;
            secondOrderLowpass(b, w, s.d, s.k);
            EXPECT_NEAR(b.b0 + b.b1 + b.b2, 1.0 + b.a1 + b.a2, 1e-15) << w << " " << s.d;
            EXPECT_NEAR(magnitude(b, 0.0), 1.0, 1e-9) << w << " " << s.d;
            // The fit points: pi/3 and 2pi/3 rad per sample, ratios e and 2e to the cutoff.
            const double e = piThirdS / (w * twoPiS);
            EXPECT_NEAR(magnitude(b, pi / 3) / prototypeLowpass(e, s.d), 1.0, 1e-6) << w << " " << s.d;
            EXPECT_NEAR(magnitude(b, 2 * pi / 3) / prototypeLowpass(2 * e, s.d), 1.0, 1e-6) << w << " " << s.d;
            // Matched poles: radius exp(-d W / 2).
            EXPECT_NEAR(b.a2, std::exp(-s.d * w * twoPiS), 1e-15);
        }
    for (const double w : ratios) {
        FirstOrder f;
        firstOrderLowpass(f, w);
        EXPECT_NEAR(f.b0 + f.b1, 1.0 + f.a1, 1e-15) << w;
        // At a quarter of the rate, the analogue one-pole at the same ratio to the cutoff.
        EXPECT_NEAR(magnitude(f, pi / 2) / onePoleLowpass(0.25 / w), 1.0, 1e-6) << w;
    }
}

TEST(StaticutDesign, SoftSectionsHaveADoubleRealPole)
{
    for (const double w : ratios) {
        Biquad b;
        secondOrderLowpass(b, w, 2.0, 0.0);
        EXPECT_EQ(b.a1, -2.0 * std::sqrt(b.a2)) << w;
    }
}

// A 12 dB Butterworth low-pass at 1 kHz, 48 kHz: at 8 and 16 kHz exactly the
// prototype's magnitude at 8 and 16 times the cutoff.
TEST(StaticutDesign, ButterworthLowpassAtItsFitPoints)
{
    Biquad b;
    secondOrderLowpass(b, 1000.0 / 48000, 1.4142135623730951, poleFrequency(1.4142135623730951));
    EXPECT_NEAR(magnitude(b, 2 * pi * 8000 / 48000), 0.015623, 1e-6);
    EXPECT_NEAR(magnitude(b, 2 * pi * 16000 / 48000), 0.0039062, 1e-7);
    EXPECT_NEAR(magnitude(b, 2 * pi * 1000 / 48000), std::sqrt(0.5), 0.01);
}

// Bilinear high-passes are the prototype on the prewarped axis:
// |H(ω)| = |Hₐ(i tan(ω/2) / tan(π w))|, unit gain at half the rate, 0 at 0 Hz.
TEST(StaticutDesign, HighpassesFollowThePrototypeOnThePrewarpedAxis)
{
    for (const double w : ratios) {
        const double c = std::tan(pi * w);
        for (const double d : {2.0, 1.4142135623730951, 0.7654, 1.8478}) {
            Biquad b;
            secondOrderHighpass(b, w, d);
            EXPECT_EQ(b.b1, -2.0 * b.b0);
            EXPECT_EQ(b.b2, b.b0);
            EXPECT_NEAR(magnitude(b, pi), 1.0, 1e-9) << w << " " << d;
            EXPECT_NEAR(magnitude(b, 0.0), 0.0, 1e-12) << w << " " << d;
            for (double omega : {0.01, 0.3, 1.0, 2.5, 2 * pi * w})
                EXPECT_NEAR(magnitude(b, omega), prototypeHighpass(std::tan(omega / 2) / c, d), 1e-6)
                    << w << " " << d << " " << omega;
        }
        FirstOrder f;
        firstOrderHighpass(f, w);
        EXPECT_EQ(f.b1, -f.b0);
        EXPECT_NEAR(magnitude(f, pi), 1.0, 1e-9);
        EXPECT_NEAR(magnitude(f, 2 * pi * w), std::sqrt(0.5), 1e-6);
        // The shared one-pole high-pass is the same design.
        kiv::OnePoleHighpass shared;
        shared.setRatio(w);
        EXPECT_EQ(f.a1, shared.a1);
        EXPECT_EQ(f.b0, shared.b0);
        EXPECT_EQ(f.b1, shared.b1);
    }
}

// At and above half the rate tan(π w) is infinite or negative and the
// high-pass poles would leave the unit circle; the designs use the ratio of
// the highest single-precision cutoff below half the rate instead.
TEST(StaticutDesign, HighpassRatioStaysBelowHalfTheRate)
{
    EXPECT_EQ(highpassRatio(0.5), maxHighpassRatio);
    EXPECT_EQ(highpassRatio(0.9070294784580499), maxHighpassRatio);
    EXPECT_EQ(highpassRatio(20000.0 / 22050), maxHighpassRatio);
    EXPECT_EQ(highpassRatio(1e9), maxHighpassRatio);
    EXPECT_EQ(highpassRatio(0.3), 0.3);
    // Every cutoff below half the rate is kept to the bit.
    for (std::int32_t rate = 1; rate <= 768000; rate += rate < 50000 ? 1 : 1237) {
        const float below = std::nextafter(static_cast<float>(rate) * 0.5f, 0.0f);
        const double w = static_cast<double>(below) / rate;
        ASSERT_EQ(highpassRatio(w), w) << rate;
        ASSERT_LE(w, maxHighpassRatio) << rate;
    }
    // At the limit every high-pass is stable: poles inside the unit circle.
    const double c = std::tan(maxHighpassRatio * piS);
    EXPECT_GT(c, 1e6);
    EXPECT_TRUE(std::isfinite(c));
    for (const double d : {2.0, 1.4142135623730951, 0.7654, 1.8478}) {
        Biquad b;
        secondOrderHighpass(b, maxHighpassRatio, d);
        EXPECT_LT(b.a2, 1.0) << d;
        EXPECT_LT(std::fabs(b.a1), 1.0 + b.a2) << d;
    }
    FirstOrder f;
    firstOrderHighpass(f, maxHighpassRatio);
    EXPECT_LT(std::fabs(f.a1), 1.0);
}

TEST(StaticutSections, ProcessBothLanesByTheirDifferenceEquations)
{
    Biquad b;
    secondOrderLowpass(b, 0.05, 0.7654, 0.9238726697981708);
    FirstOrder f;
    firstOrderHighpass(f, 0.1);
    double s1[2] = {}, s2[2] = {}, s[2] = {};
    std::uint32_t seed = 7;
    for (int i = 0; i < 1000; ++i) {
        double x[2];
        for (double& v : x) {
            seed = seed * 1664525u + 1013904223u;
            v = (seed >> 8) * (2.0 / 16777216.0) - 1.0;
        }
        const Pair yb = b.process({x[0], x[1]});
        const Pair yf = f.process({x[0], x[1]});
        for (int lane = 0; lane < 2; ++lane) {
            const double y = b.b0 * x[lane] + s1[lane];
            s1[lane] = b.b1 * x[lane] - b.a1 * y + s2[lane];
            s2[lane] = b.b2 * x[lane] - b.a2 * y;
            ASSERT_EQ(yb[lane], y) << i;
            const double z = f.b0 * x[lane] + s[lane];
            s[lane] = f.b1 * x[lane] - f.a1 * z;
            ASSERT_EQ(yf[lane], z) << i;
        }
    }
    b.clear();
    f.clear();
    EXPECT_EQ(b.s1, Pair{});
    EXPECT_EQ(b.s2, Pair{});
    EXPECT_EQ(f.s, Pair{});
}

} // namespace
