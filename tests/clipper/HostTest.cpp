// What twClipper sounds like, through the built library in the CLAP test host
// (32-bit samples) and the VST3 test host (32- and 64-bit samples).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twClipper.h"
#include "tests/support/Tone.h"

namespace {

using kivtest::Stereo;

enum Id : std::uint32_t { Gain = 0, Knee = 1, Asymmetry = 2, Output = 3, Type = 4 };

template <class Host>
class ClipperHost : public ::testing::Test {};
TYPED_TEST_SUITE(ClipperHost, kivtest::HostsOf<Clipper::Plugin>, kivtest::HostNames);

Stereo tone(std::size_t frames, double cyclesPerSample, double amplitude)
{
    const std::vector<double> s = kivtest::sineWave(frames, cyclesPerSample, amplitude);
    std::vector<double> negated(s.size());
    std::transform(s.begin(), s.end(), negated.begin(), [](double v) { return -v; });
    return Stereo(s, negated);
}

// One period of 48 samples whose second half is exactly the negated first
// half, repeated: a 1 kHz sine at 48 kHz with no even harmonic at all.
Stereo antisymmetricTone(std::size_t frames, double amplitude)
{
    std::vector<double> period(48);
    for (int i = 0; i < 24; ++i) {
        period[i] = static_cast<float>(amplitude * std::sin(kivtest::twoPi * i / 48.0));
        period[i + 24] = -period[i];
    }
    Stereo s(frames);
    for (std::size_t i = 0; i < frames; ++i)
        s.left[i] = s.right[i] = period[i % 48];
    return s;
}

TYPED_TEST(ClipperHost, SilenceIsExactlySilentOnceTheTypeHasSettled)
{
    for (const char* type : {"0", "1"})
        for (const char* asymmetry : {"0", "100", "-100", "42.5", "-7"}) {
            TypeParam d(48000.0);
            d.set(Type, type);
            d.set(Gain, "24");
            d.run(tone(1024, 0.01, 0.9));
            // Knee and Asymmetry changes set the rest state for the bias.
            d.set(Knee, "61");
            d.set(Asymmetry, asymmetry);
            const Stereo out = d.run(Stereo(2048), 256);
            for (std::size_t i = 0; i < out.frames(); ++i) {
                ASSERT_EQ(out.left[i], 0.0) << type << " " << asymmetry << " frame " << i;
                ASSERT_EQ(out.right[i], 0.0) << type << " " << asymmetry << " frame " << i;
            }
        }
}

// Below the knee the shaper is linear and its anti-aliasing averages two
// neighbouring inputs, |H| = cos(π f/fs); the DC blocker after it is
// H(z) = (1 - c)(1 - z⁻¹) / (1 - (1 - c) z⁻¹) with c = 20 / fs, which is
// 3 dB down near 3.2 Hz.
TYPED_TEST(ClipperHost, SmallSignalResponseOfTheShaperAndTheDcBlocker)
{
    const double rate = 48000.0, c = 20.0 / rate;
    const struct {
        double hz;
        std::size_t period;
    } tones[] = {{3.2, 15000}, {20.0, 2400}, {1000.0, 48}, {12000.0, 4}, {16000.0, 3}};
    for (const auto& t : tones) {
        TypeParam d(rate);
        const double f = t.hz / rate;
        const std::size_t settle = 24000, span = std::max<std::size_t>(t.period * 2, 4800 / t.period * t.period);
        const Stereo out = d.run(tone(settle + span, f, 0.25));
        const double w = kivtest::twoPi * f;
        const double re = 1.0 - std::cos(w), im = std::sin(w);
        const double pr = 1.0 - (1.0 - c) * std::cos(w), pi = (1.0 - c) * std::sin(w);
        const double dc = (1.0 - c) * std::sqrt((re * re + im * im) / (pr * pr + pi * pi));
        const double expected = 0.25 * std::cos(w / 2.0) * dc;
        EXPECT_NEAR(kivtest::toneAmplitude(out.left, f, settle, span), expected, expected * 2e-4) << t.hz << " Hz";
        EXPECT_NEAR(kivtest::toneAmplitude(out.right, f, settle, span), expected, expected * 2e-4) << t.hz << " Hz";
    }
}

// Driven hard, the clipper makes a near-square wave whose level no longer
// follows the input gain: plateaus just below 1 (the DC blocker tilts them by
// under 1 %), a fundamental just below the square wave's 4/π.
TYPED_TEST(ClipperHost, ClippedLevelAtHighGain)
{
    const double f = 1.0 / 48.0;
    const Stereo in = tone(24000, f, 1.0);
    double fundamentals[2] = {};
    int n = 0;
    for (const char* gain : {"18", "24"}) {
        TypeParam d(48000.0);
        d.set(Gain, gain);
        const Stereo out = d.run(in);
        const double peak = *std::max_element(out.left.begin() + 12000, out.left.end());
        const double trough = *std::min_element(out.right.begin() + 12000, out.right.end());
        EXPECT_GT(peak, 0.98) << gain;
        EXPECT_LT(peak, 1.01) << gain;
        EXPECT_LT(trough, -0.98) << gain;
        EXPECT_GT(trough, -1.01) << gain;
        fundamentals[n] = kivtest::toneAmplitude(out.left, f, 12000, 12000);
        EXPECT_GT(fundamentals[n], 1.2) << gain;
        EXPECT_LT(fundamentals[n], 4.0 / 3.141592653589793) << gain;
        ++n;
    }
    EXPECT_NEAR(fundamentals[1] / fundamentals[0], 1.0, 0.02);

    TypeParam d(48000.0);
    d.set(Gain, "24");
    d.set(Output, "12");
    const Stereo out = d.run(in);
    EXPECT_NEAR(kivtest::toneAmplitude(out.left, f, 12000, 12000) / fundamentals[1], 3.9811072, 1e-4);
}

// Both shapers are odd functions of a symmetric input: a symmetric setting
// makes odd harmonics only, a bias makes even ones.
TYPED_TEST(ClipperHost, AsymmetryAddsEvenHarmonicsAndSymmetryNone)
{
    const double f = 1.0 / 48.0;
    const Stereo in = antisymmetricTone(24000 + 4800, 0.9);
    for (const char* type : {"0", "1"})
        for (const char* asymmetry : {"0", "50", "-25"}) {
            TypeParam d(48000.0);
            d.set(Type, type);
            d.set(Gain, "12");
            d.set(Asymmetry, asymmetry);
            const Stereo out = d.run(in);
            const double fundamental = kivtest::toneAmplitude(out.left, f, 24000, 4800);
            const double second = kivtest::toneAmplitude(out.left, 2 * f, 24000, 4800) / fundamental;
            const double third = kivtest::toneAmplitude(out.left, 3 * f, 24000, 4800) / fundamental;
            const double fourth = kivtest::toneAmplitude(out.left, 4 * f, 24000, 4800) / fundamental;
            EXPECT_GT(fundamental, 0.05) << type << " " << asymmetry;
            EXPECT_GT(third, 0.01) << type << " " << asymmetry;
            if (std::string(asymmetry) == "0") {
                EXPECT_LT(second, 1e-6) << type;
                EXPECT_LT(fourth, 1e-6) << type;
            } else {
                EXPECT_GT(second, 0.01) << type << " " << asymmetry;
            }
        }
}

} // namespace
