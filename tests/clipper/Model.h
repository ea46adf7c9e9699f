/*
 * A double-precision scalar model of the clipper that the plugin tests compare output for output
 * against the effect. The Model constructor turns Settings into input and output gains, a bias and
 * per-polarity knee widths. It then puts each lane's history at the clip shaper's rest state for
 * that bias, and for Fold restarts the input and cosine histories. process gains the input and
 * adds the bias, then shapes it with either the clip antiderivative or the sine fold. It then
 * subtracts a one-pole DC estimate and applies the output gain; each lane must be fed in frame
 * order because every call updates that lane's history.
 */
#pragma once
// A plain scalar model of the clipper, one lane at a time, written straight
// from its formulas with no shared code: the effect's two-lane arithmetic must
// reproduce it to the bit.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace ClipperTest {

// The defaults are the parameter defaults the hosts list: Clip, 0 dB gain, 50 % knee, no asymmetry
// and 0 dB output.
struct Settings {
    float type = 0.0f; // 0 Clip, 1 Fold
    float gain = 0.0f; // dB
    float knee = 50.0f; // %
    float asymmetry = 0.0f; // %
    float output = 0.0f; // dB
};

// Polynomial cosine: t = |x|/π + 0.5, n its integer part, e the offset in [-0.5, 0.5) and s the
// sign taken from bit 1 of floor(2t). For example x = 0 gives t = 0.5, e = 0, s = 1 and a result
// of 1; x = π gives t = 1.5, bit 1 of 3 is set, so s = -1.
inline double modelCos(double x)
{
    const double t = std::fabs(x * static_cast<double>(0.31830987f)) + 0.5;
    const auto n = static_cast<std::int32_t>(t);
    const double s = 1.0 - static_cast<double>(static_cast<std::int32_t>(2.0 * t) & 2);
    const double e = t - (static_cast<double>(n) + 0.5);
    const double e2 = e * e;
    // The coefficients are float constants widened to double, so the model rounds as the effect's
    // float coefficients do; 4.934802 is about π²/2 for cos(πe).
    return (((static_cast<double>(-1.2223177f) * e2 + static_cast<double>(4.0447884f)) * e2 -
             static_cast<double>(4.934802f)) * e2 + 1.0) * s;
}

// Sine as the cosine a quarter period later, using the float value of π/2.
inline double modelSin(double x) { return modelCos(x - static_cast<double>(1.5707964f)); }

// The shape is linear up to 1 - k, then m + d/sqrt((d/k)² + 1), which tends to 1 as d grows; F is
// its antiderivative.
struct ModelClip {
    double positive = 0.5, negative = 0.5; // knee widths for x >= 0 and x < 0

    // Zero takes the positive knee.
    double kneeOf(double x) const { return 0.0 <= x ? positive : negative; }
    double f(double x) const
    {
        const double k = kneeOf(x), m = 1.0 - k, a = std::fabs(x);
        if (a <= m)
            return x;
        // With k = 0.5 and x = 1: m = 0.5, d = 0.5, s = √2, so f = 0.5 + 0.354 = 0.854.
        const double d = a - m, s = std::sqrt((d / k) * (d / k) + 1.0);
        return x < 0.0 ? -(m + d / s) : m + d / s;
    }
    double F(double x) const
    {
        const double k = kneeOf(x), m = 1.0 - k, a = std::fabs(x);
        // F is even, so f is odd; at a = m, d = 0 and s = 1, so the branch below gives m²/2 and F
        // stays continuous.
        if (a <= m)
            return (x * 0.5) * x;
        const double d = a - m, s = std::sqrt((d / k) * (d / k) + 1.0);
        // The grouping of the sums is fixed so the rounding matches the effect to the bit.
        return k * k * s + (a * m + ((-0.5 * m) * m - k * k));
    }
};

class Model {
public:
    explicit Model(std::int32_t rate, const Settings& s)
    {
        // One-pole step per frame; at 48000 Hz this is 1/2400, a time constant of 2400 frames.
        coef = 20.0 / rate;
        // exp(dB × 0.11513) ≈ 10^(dB/20), rounded to float; 12 dB gives about 3.981.
        inGain = static_cast<float>(std::exp(static_cast<double>(s.gain) * 0.11513));
        outGain = static_cast<float>(std::exp(static_cast<double>(s.output) * 0.11513));
        const float a = static_cast<float>(static_cast<double>(s.asymmetry) * 0.01);
        // Knee 0..100 % maps to a width of 0.05..0.95, so 50 % gives 0.5.
        const float c = (s.knee - 0.0f) / (100.0f - 0.0f) * 0.9f + 0.05f;
        // Asymmetry widens the other polarity's knee by |a|, capped at 0.95: knee 50 with
        // asymmetry 30 gives 0.5 positive and 0.8 negative.
        clip.positive = a >= 0.0f ? c : std::min(0.95f, c - a);
        clip.negative = a >= 0.0f ? std::min(0.95f, c + a) : c;
        bias = a;
        // The first hand-over: the clip shaper's rest state for the bias, then
        // a Fold setting restarts the histories from 0 and keeps the DC state.
        for (int lane = 0; lane < 2; ++lane) {
            // With silence in, x equals the bias, so the fallback returns f(bias) and the DC
            // estimate already equals it, which gives exactly zero out.
            last[lane] = bias;
            lastIntegral[lane] = clip.F(bias);
            dc[lane] = clip.f(bias);
        }
        // Type is rounded, so 0.6 selects Fold.
        fold = std::lroundf(s.type) != 0;
        if (fold)
            for (int lane = 0; lane < 2; ++lane) {
                last[lane] = 0.0;
                // cos(0) = 1, matching the last input of 0.
                lastCos[lane] = 1.0;
            }
    }

    double process(int lane, double in)
    {
        // The bias is added after the input gain, so it shifts the operating point whatever Gain
        // is.
        const double x = in * inGain + bias;
        const double delta = x - last[lane];
        double y;
        if (fold) {
            const double c = modelCos(x);
            // The difference of -cos over the step gives the mean of sin over [last, x]. Steps
            // under 1e-4 use sin(x) directly instead of dividing by a near-zero delta.
            y = std::fabs(delta) < 0.0001 ? modelSin(x) : (lastCos[lane] - c) / delta;
            lastCos[lane] = c;
        } else {
            const double integral = clip.F(x);
            // Same scheme for the clip shaper: a difference quotient of F, or f(x) directly for
            // tiny steps.
            y = std::fabs(delta) < 0.0001 ? clip.f(x) : (integral - lastIntegral[lane]) / delta;
            lastIntegral[lane] = integral;
        }
        last[lane] = x;
        // The DC estimate low-passes the shaper output; subtracting it gives the DC blocker.
        dc[lane] = (y - dc[lane]) * coef + dc[lane];
        return (y - dc[lane]) * outGain;
    }

    ModelClip clip;
    bool fold = false;
    double inGain = 1.0, outGain = 1.0, bias = 0.0, coef = 0.0;
    // lastIntegral is used only by Clip and lastCos only by Fold; dc carries across a type change.
    std::array<double, 2> last{}, lastIntegral{}, lastCos{}, dc{};
};

} // namespace ClipperTest
