// The delay's DSP blocks alone: wow filter, loop peak and feedback gains.
#include <cmath>
#include <complex>
#include <numbers>

#include <gtest/gtest.h>

#include "effects/delay/FeedbackGains.h"
#include "effects/delay/LoopPeak.h"
#include "effects/delay/Saturation.h"
#include "effects/delay/WowFilter.h"
#include "kiv/dsp/Random.h"

namespace {

using Delay::FeedbackSettings;
using Delay::feedbackGains;
using Pair = kiv::Pair<double>;

// Checks the delay's DSP pieces on their own: the wow filter's biquad coefficients and response,
// the saturation cubic, the peak gain of the cascaded cut filters, and the per-channel feedback
// gains. Frequency responses are worked out straight from the coefficients by putting z⁻¹ =
// e^(−jω). They are then compared with closed forms or with brute-force scans, not with processed
// audio. The wow filter alone is also run on seeded noise. The feedback tests build their settings
// through one helper, so each case varies only mode, link, amount, compensation and loop peak.
TEST(DelayWow, CoefficientsAt44100)
{
    // EXPECT_EQ compares bit for bit, so any change to the coefficient formula, or to the order in
    // which it rounds, fails here.
    const Delay::WowCoefficients c = Delay::WowCoefficients::forRate(44100.0);
    EXPECT_EQ(c.a1, -1.9887060374150969);
    EXPECT_EQ(c.a2, 0.98874335918442724);
    EXPECT_EQ(c.b0, 2.8618480521844624e-5);
    EXPECT_EQ(c.b1, 8.9214176486181362e-6);
    EXPECT_EQ(c.b2, -2.1812884010651305e-7);
}

// |H| of the wow filter at ω.
double wowGain(const Delay::WowCoefficients& c, double w)
{
    // z1 is the unit delay on the unit circle. The response is the ratio of two second-order
    // polynomials in it, with a0 normalized to 1.
    const std::complex<double> z1 = std::polar(1.0, -w);
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1));
}

TEST(DelayWow, MatchesTheAnalogueLowPassAcrossRates)
{
    for (double rate : {1.0, 100.0, 1000.0, 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 768000.0}) {
        SCOPED_TRACE(rate);
        const Delay::WowCoefficients c = Delay::WowCoefficients::forRate(rate);
        // At DC the gain is (b0 + b1 + b2) / (1 + a1 + a2), which must be 1 at every rate.
        EXPECT_NEAR(wowGain(c, 0.0), 1.0, 1e-9);
        // At fs/6 and fs/3 the magnitude is the analogue prototype's at 43 Hz.
        const double w43 = static_cast<double>(43.0f / static_cast<float>(rate)) * 6.2831854820251465;
        for (double w : {std::numbers::pi / 3.0, 2.0 * std::numbers::pi / 3.0}) {
            // w43 is formed in float (43f / rate times 2π rounded to float) before widening, and q
            // is the test frequency over that corner. Example: at 768000 Hz, w43 ≈ 3.5e-4, so at
            // π/3 q ≈ 3000.
            const double q = w / w43;
            const double analogue = 1.0 / std::sqrt((1 - q * q) * (1 - q * q) + (1.8478 * q) * (1.8478 * q));
            // The absolute 1e-12 keeps the bound from collapsing where the analogue magnitude is
            // tiny. At 768000 Hz it is about 1/q² ≈ 1.1e-7.
            EXPECT_NEAR(wowGain(c, w), analogue, 1e-6 * analogue + 1e-12);
        }
    }
}

TEST(DelayWow, TurnsNoiseIntoASlowWanderAroundOne)
{
    Delay::WowFilter f;
    f.setRate(48000.0);
    // Each channel gets its own seeded generator. Adding 1.0 centres the input on 1, and the
    // filter's unity DC gain carries that centre to the output.
    kiv::Random left(kiv::Random::leftSeed), right(kiv::Random::rightSeed);
    double sum = 0.0, lo = 2.0, hi = 0.0, step = 0.0, previous = 0.0;
    const int n = 480000;
    for (int i = 0; i < n; ++i) {
        const Pair y = f.process({left.next() + 1.0, right.next() + 1.0});
        // The first 48000 samples are skipped so the start-up transient does not count. Only the
        // left output is measured.
        if (i > 48000) {
            sum += y.left;
            lo = std::fmin(lo, y.left);
            hi = std::fmax(hi, y.left);
            step = std::fmax(step, std::fabs(y.left - previous));
        }
        // previous is updated on skipped samples too, so the first measured step compares against
        // a real output rather than 0.
        previous = y.left;
    }
    // Indices 48001 to 479999 give n − 48001 = 431999 measured samples.
    EXPECT_NEAR(sum / (n - 48001), 1.0, 0.01);
    EXPECT_GT(lo, 0.8);
    EXPECT_LT(hi, 1.2);
    EXPECT_LT(step, 1e-3); // smooth: no sample-to-sample jumps
}

TEST(DelaySaturation, TheCubicInsideItsZerosAndZeroBeyond)
{
    // The zeros of s(1.05 − 0.1 s²) are at s² = 1.05 / 0.1 = 10.5.
    EXPECT_EQ(Delay::saturationLimit, std::sqrt(10.5));
    // s runs from −4 to 4 in steps of 0.001, past the zeros at about ±3.24 on both sides.
    for (int i = -4000; i <= 4000; ++i) {
        const double s = i * 0.001;
        const double cubic = s * (1.05 - 0.1 * (s * s));
        if (std::fabs(s) <= Delay::saturationLimit)
            ASSERT_EQ(Delay::saturate(s), cubic) << s;
        else
            ASSERT_LE(std::fabs(Delay::saturate(s)), 1e-15) << s;
        // The cubic peaks at s = sqrt(3.5) ≈ 1.8708, with value 0.7 × 1.8708 ≈ 1.30958, so 1.3096
        // bounds it with little slack.
        ASSERT_LE(std::fabs(Delay::saturate(s)), 1.3096) << s;
    }
    EXPECT_NEAR(Delay::saturate(std::sqrt(3.5)), 0.7 * std::sqrt(3.5), 1e-15); // the peak
    // Inputs far beyond the zeros come out as zero, while NaN still comes out as NaN.
    EXPECT_LE(std::fabs(Delay::saturate(1e300)), 1e-15);
    EXPECT_TRUE(std::isnan(Delay::saturate(std::nan(""))));
}

// |H| of a cascade of one-pole sections at ω, directly.
double gainAt(const kiv::OnePoleState* a, const kiv::OnePoleState* b, double w)
{
    // Each section contributes (b0 + b1 z⁻¹) / (1 + a1 z⁻¹). A null pointer is skipped, so it
    // counts as gain 1.
    const std::complex<double> z1 = std::polar(1.0, -w);
    std::complex<double> h = 1.0;
    for (const kiv::OnePoleState* s : {a, b})
        if (s != nullptr)
            h *= (s->b0 + s->b1 * z1) / (1.0 + s->a1 * z1);
    return std::abs(h);
}

// Over a grid even in frequency and one even in octaves (for peaks near DC).
double scannedPeak(const kiv::OnePoleState* a, const kiv::OnePoleState* b)
{
    double p = std::fmax(gainAt(a, b, 0.0), gainAt(a, b, std::numbers::pi));
    for (int i = 0; i <= 100000; ++i) {
        p = std::fmax(p, gainAt(a, b, std::numbers::pi * i / 100000.0));
        // The octave grid goes down 24 octaves, to π / 2^24 ≈ 1.9e-7 rad. That is far below the
        // linear grid's spacing of π / 100000.
        p = std::fmax(p, gainAt(a, b, std::numbers::pi * std::exp2(-24.0 * i / 100000.0)));
    }
    return p;
}

TEST(DelayLoopPeak, FindsThePeakOfTheCutFilters)
{
    const struct {
        double low, high, rate;
    } cases[] = {
        {2000, 19900, 44100}, {2000, 19000, 44100}, {200, 2000, 44100},  {20.1, 19900, 48000},
        {2000, 200, 48000},   {1000, 1000, 96000},  {2000, 20000, 8000}, {500, 3000, 768000},
    };
    // The cases include a low cut above the high cut, equal corners, and a high cut above Nyquist
    // at 8000 Hz.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " " << c.rate);
        kiv::OnePoleHighpass low;
        kiv::OnePoleLowpass high;
        low.setRatio(c.low / c.rate);
        high.setRatio(c.high / c.rate);
        // The low-pass is passed first and the high-pass second.
        const double both = Delay::cascadePeak(&high, &low);
        EXPECT_NEAR(both, scannedPeak(&high, &low), 1e-9);
        // A scan can only find a peak at or below the true one, so an analytic result below the
        // scan would be an underestimate.
        EXPECT_GE(both, scannedPeak(&high, &low) - 1e-15);
        // Each filter alone never gains.
        EXPECT_LE(Delay::cascadePeak(&high, nullptr), 1.0 + 1e-12);
        EXPECT_LE(Delay::cascadePeak(nullptr, &low), 1.0 + 1e-12);
        EXPECT_NEAR(Delay::cascadePeak(&high, nullptr), scannedPeak(&high, nullptr), 1e-9);
    }
    // With no sections, the peak is exactly 1.
    EXPECT_EQ(Delay::cascadePeak(nullptr, nullptr), 1.0);
}

FeedbackSettings settings(long mode, bool linked, double amount, double compensation = 1.0, double peak = 1.0)
{
    FeedbackSettings s;
    s.mode = mode;
    s.linked = linked;
    s.amount = amount;
    // log2(0) would be −infinity, so amount 0 stores 0 instead.
    s.amountLog2 = amount > 0.0 ? std::log2(amount) : 0.0;
    s.compensation = compensation;
    s.loopPeak = peak;
    return s;
}

TEST(DelayFeedbackGains, RoutingAndUnequalTimes)
{
    // Each exponent is that channel's delay over the geometric mean of both. With 4410 and 8820
    // the mean is about 6236.6, so left gets sqrt(0.5) ≈ 0.707 and right gets sqrt(2).
    const double gL = std::pow(0.5, std::sqrt(0.5)), gR = std::pow(0.5, std::sqrt(2.0));
    const struct {
        const char* what;
        FeedbackSettings s;
        double dL, dR;
        Pair expected;
    } cases[] = {
        {"linked off", settings(0, true, 0.5), 4410, 8820, {0.5, 0.5}},
        {"linked left in", settings(1, true, 0.5), 4410, 4410, {1.0, 0.25}},
        {"linked right in", settings(2, true, 0.5), 4410, 4410, {0.25, 1.0}},
        {"linked both in", settings(3, true, 0.5), 4410, 4410, {0.5, 0.5}},
        {"no feedback", settings(0, false, 0.0), 4410, 8820, {0.0, 0.0}},
        {"no feedback, left in", settings(1, false, 0.0), 4410, 8820, {1.0, 0.0}},
        {"unequal", settings(0, false, 0.5), 4410, 8820, {gL, gR}},
        {"unequal both in", settings(3, false, 0.5), 4410, 8820, {gL, gR}},
        {"unequal left in", settings(1, false, 0.5), 4410, 8820, {1.0, gL * gR}},
        {"unequal right in", settings(2, false, 0.5), 4410, 8820, {gL * gR, 1.0}},
        {"equal unlinked", settings(0, false, 0.5), 4410, 4410, {0.5, 0.5}},
        {"compensated", settings(0, true, 0.5, 1.1, 0.9), 4410, 4410, {0.55, 0.55}},
    };
    for (const auto& c : cases) {
        // In the ping-pong cases the fed channel gets 1 and the other gets the product of the two
        // plain gains. For example, linked left in at 0.5 gives 0.5 × 0.5 = 0.25. In
        // "compensated", 0.5 × 1.1 = 0.55, and with a peak of 0.9 the loop stays below 1, so no
        // cap applies.
        const Pair g = feedbackGains(c.s, c.dL, c.dR);
        EXPECT_NEAR(g.left, c.expected.left, 1e-15) << c.what;
        EXPECT_NEAR(g.right, c.expected.right, 1e-15) << c.what;
    }
    // The values a user reads off: 50 % at 4410 and 8820 samples.
    const Pair g = feedbackGains(settings(0, false, 0.5), 4410, 8820);
    EXPECT_NEAR(g.left, 0.6125, 5e-5);
    EXPECT_NEAR(g.right, 0.3752, 5e-5);
    // Both channels lose the same factor per unit of time.
    EXPECT_NEAR(std::pow(g.left, 1.0 / 4410.0), std::pow(g.right, 1.0 / 8820.0), 1e-15);
}

TEST(DelayFeedbackGains, TheLoopNeverGains)
{
    // Peak gain of the cut filters 0.95 with compensation 1.105: at 100 %
    // the loop would gain 1.05 per pass.
    const double peak = 0.95;
    for (long mode = 0; mode < 4; ++mode)
        for (bool linked : {true, false})
            for (double amount : {1.0, 0.97, 0.9, 0.5}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << " linked " << linked << " amount " << amount);
                const Pair g = feedbackGains(settings(mode, linked, amount, 1.105, peak), 4410, 6000);
                // A peak of 0 puts the cap at infinity: the gains as computed.
                const Pair uncapped = feedbackGains(settings(mode, linked, amount, 1.105, 0.0), 4410, 6000);
                // Loop gain per pass (mode 0) or per round trip (ping-pong).
                const double loop = mode == 0 ? std::fmax(g.left, g.right) * peak : g.left * g.right * peak * peak;
                // before is the same loop measure taken on the uncapped gains.
                const double before = mode == 0 ? std::fmax(uncapped.left, uncapped.right) * peak
                                                : uncapped.left * uncapped.right * peak * peak;
                EXPECT_LE(loop, 1.0 + 1e-15);
                // In mode 0, linked, 0.9 × 1.105 × 0.95 ≈ 0.945, so that case keeps its gains. At
                // 0.97, 0.97 × 1.05 ≈ 1.019, which must be pulled down to exactly 1.
                if (before <= 1.0) {
                    // Loops already at or below unity keep their gains.
                    EXPECT_EQ(g, uncapped);
                } else {
                    EXPECT_NEAR(loop, 1.0, 1e-15);
                }
            }
}

TEST(DelayFeedbackGains, ZeroDelaysGiveEqualFiniteGains)
{
    for (long mode = 0; mode < 4; ++mode)
        for (const auto& [dL, dR] : {std::pair{0.0, 0.0}, std::pair{0.0, 3.0}, std::pair{3.0, 0.0}}) {
            // With a zero delay on either side, the unlinked gains must equal the linked ones. The
            // geometric mean there would be 0, and the time scaling must not leave the gains
            // infinite or unequal.
            const Pair g = feedbackGains(settings(mode, false, 0.5), dL, dR);
            EXPECT_EQ(g, feedbackGains(settings(mode, true, 0.5), dL, dR)) << mode << " " << dL << " " << dR;
        }
}

} // namespace
