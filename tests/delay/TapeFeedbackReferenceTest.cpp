// twDelay's Tape feedback path against a model written from its rules and run
// beside the effect frame by frame. Per frame, on both channels: the delay
// glides to its target by two one-pole stages (and jumps there at a block
// start once within half a sample); the noise generator's first draw, plus 1,
// feeds the 43 Hz wow low-pass whose output adds about a millisecond; the
// line is read by linear interpolation; then
//     s = gain x wet + input;  s = s (1.05 - 0.1 s^2);  s += 0.0004 x draw;
//     s = lowCut(highCut(s));  written into the line;
// and the output mixes the dry input and the wet signal. The generators are
// the effect's own seeded sequences (state x 48267, the low 52 bits as the
// mantissa of a double in [2, 4), minus 3), so the hiss is modelled exactly.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "effects/delay/Plugin.h"
#include "tests/support/Buses.h"
#include "tests/support/EffectHarness.h"

namespace {

using Delay::Plugin;
using kivtest::Buses;

struct Random {
    std::uint64_t state;
    double next()
    {
        state *= 48267u;
        return std::bit_cast<double>(0x4000000000000000ull | (state & 0x000fffffffffffffull)) - 3.0;
    }
};

// y = b0 x + z; z = b1 x - a1 y, one state per channel.
struct OnePole {
    double a1, b0, b1;
    double z[2] = {0.0, 0.0};
    double tick(double x, int c)
    {
        const double y = b0 * x + z[c];
        z[c] = b1 * x - a1 * y;
        return y;
    }
};

// High-pass by the bilinear transform.
OnePole lowCutFor(double fc, double rate)
{
    const double k = std::tan(fc / rate * 3.1415927410125732);
    return {(k - 1.0) / (k + 1.0), 1.0 / (k + 1.0), -1.0 / (k + 1.0)};
}

// Matched pole, unit gain at DC, the analogue one-pole's gain at rate / 4.
OnePole highCutFor(double fc, double rate)
{
    const double w = fc / rate * 6.2831854820251465;
    const double e = std::exp(-w);
    const double l = 1.0 - e;
    const double h = std::sqrt((std::exp(-2.0 * w) + 1.0) / (9.8696050643920898 / (4.0 * w * w) + 1.0));
    const double b0 = (std::sqrt(2.0 * h * h - l * l) + l) / 2.0;
    return {-e, b0, l - b0};
}

// Two-pole wow low-pass: the poles of 1 / (s^2 + 1.8478 s + 1) at 43 Hz mapped
// by z = e^(sT); the numerator matches the analogue magnitude at DC, rate / 6
// and rate / 3.
struct Wow {
    explicit Wow(double rate)
    {
        const double w = static_cast<double>(43.0f / static_cast<float>(rate)) * 6.2831854820251465;
        a2 = std::exp(-1.8478 * w);
        a1 = -2.0 * std::sqrt(a2) * std::cos(0.38263401573827688 * w);
        const double l = 1.0 + a1 + a2;
        const double q = 1.0471975803375244 / w;
        const double h1 = std::sqrt((1.0 + a1 - a2 + a1 * a1 + a1 * a2 + a2 * a2) /
                                    ((1.0 - q * q) * (1.0 - q * q) + (1.8478 * q) * (1.8478 * q)));
        const double h2 = std::sqrt((1.0 - a1 - a2 + a1 * a1 - a1 * a2 + a2 * a2) /
                                    ((1.0 - 4.0 * q * q) * (1.0 - 4.0 * q * q) + 4.0 * (1.8478 * q) * (1.8478 * q)));
        b1 = (l - std::sqrt(l * l - 2.0 * h1 * h1 + 2.0 * h2 * h2)) / 2.0;
        b2 = (3.0 * (l - b1) - std::sqrt(12.0 * h1 * h1 - 3.0 * l * l - 6.0 * l * b1 - 3.0 * b1 * b1)) / 6.0;
        b0 = l - b1 - b2;
    }
    double tick(double u, int c)
    {
        const double y = b0 * u + z1[c];
        z1[c] = b1 * u - a1 * y + z2[c];
        z2[c] = b2 * u - a2 * y;
        return y;
    }
    double a1, a2, b0, b1, b2;
    double z1[2] = {0.0, 0.0}, z2[2] = {0.0, 0.0};
};

struct Setting {
    float factor;      // Delay Factor L (linked: both channels)
    float feedback;    // shown percent
    float lowCutHz;    // off at 20 Hz
    float highCutHz;   // off at 20 kHz
};

// The effect at Character Tape, Delay Link on, Mod Depth 0, Ping Pong Off,
// Input Stereo, Width 100 %, Mix 50 %, Output 0 dB, from a new instance.
class TapeModel {
public:
    TapeModel(const kivtest::EffectHarness<Plugin>& h, double rate)
        : rate(rate), highCutOn(position(h.parameter(Plugin::HighCut)) < 0.999f),
          lowCutOn(position(h.parameter(Plugin::LowCut)) > 0.001f),
          highCut(highCutFor(std::exp2(h.parameter(Plugin::HighCut).get()), rate)),
          lowCut(lowCutFor(std::exp2(h.parameter(Plugin::LowCut).get()), rate)), wow(rate)
    {
        const float shown = -7500.0f / (h.parameter(Plugin::Feedback).get() + 50.0f) + 150.0f;
        double compensation = 1.0;
        if (highCutOn && lowCutOn) {
            const float fL = std::exp2(h.parameter(Plugin::LowCut).get());
            const float fH = std::exp2(h.parameter(Plugin::HighCut).get());
            compensation = static_cast<double>((fL + fH) / fH);
        }
        gain = compensation * (static_cast<double>(shown) * 0.01);
        const double seconds = std::min(4.0, std::exp2(h.parameter(Plugin::DelayFactorL).get()) * 0.1);
        target = std::round(seconds * rate);
    }

    void beginBlock()
    {
        if (std::fabs(target - glide2) <= 0.5)
            glide1 = glide2 = target;
    }

    void tick(const double in[2], double out[2])
    {
        const double k = 1.0 / (0.02 * rate + 0.52);
        glide1 += (target - glide1) * k;
        glide2 += (glide1 - glide2) * k;
        double wowFrames[2]; // both generators and filters advance
        for (int c = 0; c < 2; ++c)
            wowFrames[c] = rate * 0.0010000000474974513 * wow.tick(noise[c].next() + 1.0, c);
        const double d = glide2 + wowFrames[0]; // Mod Stereo off: the left wow on both
        const auto whole = static_cast<std::int32_t>(d);
        const double f = d - whole;
        double wet[2], s[2];
        for (int c = 0; c < 2; ++c) {
            const double a = line[(newest - static_cast<std::uint32_t>(whole)) & mask][c];
            const double b = line[(newest - static_cast<std::uint32_t>(whole) - 1) & mask][c];
            wet[c] = a + (b - a) * f;
            s[c] = gain * wet[c] + in[c];
            loudest = std::max(loudest, std::fabs(s[c]));
            s[c] = s[c] * (1.05 - 0.1 * (s[c] * s[c]));
            s[c] += noise[c].next() * 0.0004;
            if (highCutOn)
                s[c] = highCut.tick(s[c], c);
            if (lowCutOn)
                s[c] = lowCut.tick(s[c], c);
        }
        newest = (newest + 1) & mask;
        line[newest] = {s[0], s[1]};
        for (int c = 0; c < 2; ++c) // Mix 50 %: dry and wet both 1 - 0.5^2; Width 100 %: no crossing
            out[c] = 0.75 * in[c] + 0.75 * wet[c];
    }

    double loudest = 0.0; // the largest sum that entered the saturation

private:
    static constexpr std::uint32_t mask = (1u << 14) - 1;
    // Where a stored value lies in its range: each cut is off at its far end.
    static float position(const kiv::Parameter& p) { return (p.get() - p.min) / (p.max - p.min); }

    const double rate;
    const bool highCutOn, lowCutOn;
    OnePole highCut, lowCut;
    Wow wow;
    Random noise[2] = {{0xa3c4dea366f5c3a1ull}, {0x237a9e9bdc00f421ull}};
    double gain = 0.0, target = 0.0, glide1 = 0.0, glide2 = 0.0;
    std::vector<std::array<double, 2>> line = std::vector<std::array<double, 2>>(mask + 1);
    std::uint32_t newest = 0;
};

// The model's wow filter at 44100 Hz has the coefficients the filter's design
// gives there, so the model's own arithmetic is not in question below.
TEST(DelayTapeReference, WowModelHasTheDesignedCoefficients)
{
    const Wow w(44100.0);
    EXPECT_NEAR(w.a1, -1.9887060374150969, 1e-15);
    EXPECT_NEAR(w.a2, 0.98874335918442724, 1e-15);
    EXPECT_NEAR(w.b0, 2.8618480521844624e-5, 1e-18);
    EXPECT_NEAR(w.b1, 8.9214176486181362e-6, 1e-18);
    EXPECT_NEAR(w.b2, -2.1812884010651305e-7, 1e-19);
}

// A loud burst, then silence in which the loop holds echoes and hiss: the
// saturation shapes the burst's repeats, the hiss is all that is left at the
// end, and the cuts colour both on every pass.
TEST(DelayTapeReference, EveryFrameFollowsSaturationThenHissThenTheCuts)
{
    const Setting settings[] = {
        {0.01f, 75.0f, 200.0f, 4000.0f},
        {0.02f, 90.0f, 20.0f, 2500.0f},
        {0.015f, 60.0f, 500.0f, 20000.0f},
    };
    constexpr std::int32_t rate = 48000;
    constexpr std::size_t frames = 4000, burst = 1200, block = 128;
    Buses<double> in = kivtest::noiseBuses<double>(1, frames, 6, 1.0f);
    for (auto& channel : in[0])
        std::fill(channel.begin() + burst, channel.end(), 0.0);

    for (const Setting& s : settings) {
        kivtest::EffectHarness<Plugin> h(rate);
        h.set(Plugin::Character, 1.0f);
        h.set(Plugin::DelayLink, 1.0f);
        h.setShown(Plugin::DelayFactorL, s.factor);
        h.setShown(Plugin::Feedback, s.feedback);
        h.setShown(Plugin::LowCut, s.lowCutHz);
        h.setShown(Plugin::HighCut, s.highCutHz);
        const Buses<double> out = h.run(in, block);

        TapeModel model(h, rate);
        for (std::size_t i = 0; i < frames; ++i) {
            if (i % block == 0)
                model.beginBlock();
            const double x[2] = {in[0][0][i], in[0][1][i]};
            double y[2];
            model.tick(x, y);
            ASSERT_NEAR(out[0][0][i], y[0], 1e-10) << s.factor << " x, frame " << i;
            ASSERT_NEAR(out[0][1][i], y[1], 1e-10) << s.factor << " x, frame " << i;
        }
        EXPECT_GT(model.loudest, 1.0) << "the burst drives the saturation";
    }
}

} // namespace
