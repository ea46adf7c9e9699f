/*
 * Checks ModFilter::MultiFilter, a two-lane filter unit, on its own. It covers each type's
 * magnitude against its design formula, the comb's delay, interpolation and wrap-around, and the
 * feedback terms setResonance derives. It also checks lane independence, boundedness at full
 * resonance, and what clear() resets. A unit is set up with setCombFrames, then type, then
 * setResonance, since the allpass terms take their sign from the type; processSample then takes
 * one two-lane frame with a per-lane coefficient g = pi·cutoff/rate. measureGain drives a copy of
 * a unit with a small sine, and the DesignCase table gives the magnitude each type is expected to
 * have.
 */
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "effects/modfilter/MultiFilter.h"
#include "kiv/dsp/Random.h"

namespace {

using ModFilter::MultiFilter;
using ModFilter::Pair;
using Complex = std::complex<double>;

constexpr double pi = std::numbers::pi;
// Pi rounded to float; with it, g = piF/32 gives a comb delay of exactly 32 frames.
constexpr double piF = 3.1415927410125732;

// Small-signal saturation gains at the loops' bias point 0.08.
const double n2 = 1.0 / (0.5329686235104 * 0.08 * 0.08 + 1.1605589854) + 0.1071000671;
const double n4 = 1.0 / (0.37011709966 * 0.08 * 0.08 + 1.1605589854) + 0.1071000671;

// The comb line has 8192 frames. The type is set before setResonance because the allpass feedback
// sign is read from the type.
MultiFilter makeUnit(std::int32_t type, double q)
{
    MultiFilter unit;
    unit.setCombFrames(8192);
    unit.type = type;
    unit.setResonance(q);
    return unit;
}

// Gain of the unit at frequency f (rate 48 kHz) for a small sine, measured by
// correlation over whole periods after the response has settled.
double measureGain(MultiFilter unit, Pair g, double f, int lane)
{
    // The unit is taken by value, so each measurement starts from the state makeUnit built.
    constexpr double rate = 48000.0;
    constexpr double amplitude = 1e-3;
    constexpr int settle = 96000;
    // 96000 frames, two seconds, to settle. 5120 frames are 40 periods of 375 Hz (128 frames) and
    // 640 of 6000 Hz (8 frames), so no partial period is left in the sums.
    constexpr int window = 128 * 40; // whole periods of every test frequency
    double si = 0.0;
    double co = 0.0;
    for (int n = 0; n < settle + window; ++n) {
        const double phase = 2.0 * pi * f * n / rate;
        // An amplitude of 1e-3 keeps the saturating loops near their bias point, at the
        // small-signal gains n2 and n4.
        const double x = amplitude * std::sin(phase);
        const Pair y = unit.processSample({x, x}, g);
        if (n >= settle) {
            si += y[lane] * std::sin(phase);
            co += y[lane] * std::cos(phase);
        }
    }
    // For y = G·A·sin(phase + θ), the sums come to G·A·window/2·(cos θ, sin θ), so their length
    // times 2/window/A is G.
    return 2.0 * std::hypot(si, co) / window / amplitude;
}

struct DesignCase {
    const char* name;
    std::int32_t type;
    double q;
    // Expected response from the analogue prototype at s = j·w (w = frequency
    // over cutoff after the bilinear warp) or, for the discrete designs, from z.
    std::function<Complex(Complex s, Complex z, double g)> response;
};

// First-order lowpass and highpass prototypes with their cutoff at w = 1.
Complex lp(Complex s) { return 1.0 / (1.0 + s); }
Complex hp(Complex s) { return s / (1.0 + s); }

// Resonant rows use q 0.5, whose terms are the midpoints of setResonance's ends: two-pole 1.2,
// ladder 2.2 and ladder makeup 2.1. The notch row at q 0 uses a notch feedback of −1.99.
const DesignCase designCases[] = {
    {"LP2", ModFilter::LP2, 0.0, [](Complex s, Complex, double) { return lp(s) * lp(s); }},
    {"HP2", ModFilter::HP2, 0.0, [](Complex s, Complex, double) { return hp(s) * hp(s); }},
    {"BP2", ModFilter::BP2, 0.0, [](Complex s, Complex, double) { return lp(s) * hp(s); }},
    {"LP2 resonant", ModFilter::LP2, 0.5,
     [](Complex s, Complex, double) { return 1.0 / (s * s + (2.0 - 1.2 * n2) * s + 1.0); }},
    {"Notch2", ModFilter::Notch2, 0.0,
     [](Complex s, Complex, double) { return (s * s + 1.0) / (s * s + (2.0 + 1.99 * n2) * s + 1.0); }},
    {"LP4", ModFilter::LP4, 0.0, [](Complex s, Complex, double) { return n4 * std::pow(lp(s), 4); }},
    {"LP4 resonant", ModFilter::LP4, 0.5,
     [](Complex s, Complex, double) { return 2.1 * n4 / (std::pow(1.0 + s, 4) + 2.2 * n4); }},
    {"HP4", ModFilter::HP4, 0.0, [](Complex s, Complex, double) { return n4 * std::pow(hp(s), 4); }},
    {"HP4 resonant", ModFilter::HP4, 0.5,
     [](Complex s, Complex, double) {
         return 2.1 * n4 * std::pow(s, 4) / (std::pow(1.0 + s, 4) + 2.2 * n4 * std::pow(s, 4));
     }},
    {"BP4 resonant", ModFilter::BP4, 0.5,
     [](Complex s, Complex, double) { return 2.1 * n4 * s * s / (std::pow(1.0 + s, 4) - 2.2 * n4 * s * s); }},
    {"AP4plus resonant", ModFilter::AP4Plus, 0.5,
     [](Complex, Complex z, double g) {
         // a is the coefficient of one first-order allpass section at coefficient g; four in
         // series form the chain.
         const double a = (g - 2.0) / (g + 2.0);
         const Complex chain = std::pow((a + 1.0 / z) / (1.0 + a / z), 4);
         // The allpass feedback at q 0.5 is 0.99 × 0.75.
         const double f = 0.99 * 0.75;
         return (1.0 + f) * chain / (1.0 - f * chain);
     }},
    {"AP4minus resonant", ModFilter::AP4Minus, 0.5,
     [](Complex, Complex z, double g) {
         const double a = (g - 2.0) / (g + 2.0);
         const Complex chain = std::pow((a + 1.0 / z) / (1.0 + a / z), 4);
         const double f = 0.99 * 0.75;
         // The minus type negates both the output and the sign in the feedback loop.
         return -(1.0 + f) * chain / (1.0 + f * chain);
     }},
};

// Lets gtest print a case by its name.
void PrintTo(const DesignCase& c, std::ostream* out) { *out << c.name; }

class MultiFilterDesign : public ::testing::TestWithParam<DesignCase> {};

TEST_P(MultiFilterDesign, MagnitudeFollowsTheDesignFormula)
{
    const DesignCase& c = GetParam();
    constexpr double rate = 48000.0;
    constexpr double cutoff = 1500.0;
    const double g = pi * cutoff / rate; // no pre-warping
    for (const double f : {375.0, 750.0, 1500.0, 3000.0, 6000.0}) {
        // g ≈ 0.0982 with no pre-warping, so s maps f through tan: at 1500 Hz, w = tan(g)/g ≈
        // 1.003 rather than 1.
        const Complex s(0.0, std::tan(pi * f / rate) / g);
        const Complex z = std::polar(1.0, 2.0 * pi * f / rate);
        const double expected = std::abs(c.response(s, z, g));
        EXPECT_NEAR(measureGain(makeUnit(c.type, c.q), {g, g}, f, 0), expected, 2e-4 + 1e-4 * expected)
            << c.name << " at " << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P(Types, MultiFilterDesign, ::testing::ValuesIn(designCases),
                         [](const auto& info) {
                             // gtest names may hold only letters, digits and underscores, so "LP2
                             // resonant" becomes "LP2_resonant".
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST(MultiFilter, CombPeaksAtMultiplesOfTheCutoff)
{
    // Delay pi/g = 32 frames at 48 kHz: fundamental 1500 Hz.
    const double g = piF / 32.0;
    // c ≈ 0.700, so the peak gain is 1.700/0.300 ≈ 5.67. At 750 Hz the 32-frame delay is half a
    // period, and the gain is 1.
    const double c = 0.99 * std::sqrt(0.5);
    const double peak = (1.0 + c) / (1.0 - c);
    EXPECT_NEAR(measureGain(makeUnit(ModFilter::CombPlus, 0.5), {g, g}, 1500.0, 0), peak, 1e-6);
    EXPECT_NEAR(measureGain(makeUnit(ModFilter::CombPlus, 0.5), {g, g}, 750.0, 0), 1.0, 1e-6);
    // The inverted comb peaks half-way between.
    EXPECT_NEAR(measureGain(makeUnit(ModFilter::CombMinus, 0.5), {g, g}, 750.0, 0), peak, 1e-6);
    EXPECT_NEAR(measureGain(makeUnit(ModFilter::CombMinus, 0.5), {g, g}, 1500.0, 0), 1.0, 1e-6);
}

TEST(MultiFilter, CombImpulseArrivesAfterPiOverGFrames)
{
    for (const auto type : {ModFilter::CombPlus, ModFilter::CombMinus}) {
        MultiFilter unit = makeUnit(type, 0.0);
        const double g = piF / 32.0;
        for (int n = 0; n < 40; ++n) {
            const double x = n == 0 ? 1.0 : 0.0;
            const Pair y = unit.processSample({x, x}, {g, g});
            // With q 0 there is no feedback, so the impulse comes back once, exactly 32 frames
            // later, negated for CombMinus.
            const double expected = n == 32 ? (type == ModFilter::CombPlus ? 1.0 : -1.0) : 0.0;
            EXPECT_EQ(y[0], expected) << "frame " << n;
        }
    }
}

TEST(MultiFilter, CombLanesReadAtTheirOwnDelays)
{
    MultiFilter unit = makeUnit(ModFilter::CombPlus, 0.0);
    for (int n = 0; n < 40; ++n) {
        const double x = n == 0 ? 1.0 : 0.0;
        // Delays of pi/g = 10 and 20 frames, one per lane.
        const Pair y = unit.processSample({x, x}, {piF / 10.0, piF / 20.0});
        EXPECT_EQ(y[0], n == 10 ? 1.0 : 0.0) << "frame " << n;
        EXPECT_EQ(y[1], n == 20 ? 1.0 : 0.0) << "frame " << n;
    }
}

TEST(MultiFilter, InvertedCombAboveTheRateStaysBounded)
{
    // Full resonance, cutoff an octave above the internal rate: the inverted comb
    // reads the newest frame, w = -x - c·w[n-1], which decays for c < 1.
    MultiFilter unit = makeUnit(ModFilter::CombMinus, 1.0);
    kiv::Random noise;
    double peak = 0.0;
    for (int n = 0; n < 20000; ++n) {
        const double x = noise.next();
        // pi/g is 0.5 frame on the left lane and about 0.67 on the right.
        const Pair y = unit.processSample({x, x}, {2.0 * piF, 1.5 * piF});
        peak = std::max({peak, std::fabs(y[0]), std::fabs(y[1])});
    }
    EXPECT_LT(peak, 400.0);
    // Impulse: -1, then the feedback's alternating decay.
    MultiFilter impulse = makeUnit(ModFilter::CombMinus, 0.0);
    // Nothing comes out on the impulse's own frame; it appears one frame later, inverted.
    EXPECT_EQ(impulse.processSample({1.0, 1.0}, {2.0 * piF, 2.0 * piF})[0], 0.0);
    EXPECT_EQ(impulse.processSample({0.0, 0.0}, {2.0 * piF, 2.0 * piF})[0], -1.0);
}

TEST(MultiFilter, CombAboveTheRateExtrapolatesFromTheNewestFrames)
{
    // g = 2·pi: d = -0.5, so y = 1.5·x[n-1] - 0.5·x[n-2], half a frame past the newest.
    MultiFilter unit = makeUnit(ModFilter::CombPlus, 0.0);
    for (int n = 0; n < 8; ++n) {
        const Pair y = unit.processSample({double(n), double(n)}, {2.0 * piF, 2.0 * piF});
        if (n >= 2) {
            // Input x[n] = n gives 1.5(n − 1) − 0.5(n − 2) = n − 0.5. Frames 0 and 1 still read
            // the zeroed line.
            EXPECT_DOUBLE_EQ(y[0], n - 0.5) << "frame " << n;
        }
    }
}

TEST(MultiFilter, CombWriteWrapsAtTheMask)
{
    MultiFilter unit;
    unit.setCombFrames(4);
    unit.type = ModFilter::CombPlus;
    EXPECT_EQ(unit.combMask, 3u);
    // Four frames give mask 3 and 8 values, two per frame.
    EXPECT_EQ(unit.combBuffer.size(), 8u);
    for (std::uint32_t n = 1; n <= 5; ++n) {
        unit.processSample({1.0, 1.0}, {piF / 2.0, piF / 2.0});
        // After the fourth write the index wraps to 0, and after the fifth it is 1.
        EXPECT_EQ(unit.combWrite, n & 3u);
    }
}

TEST(MultiFilter, AnUnsizedCombStaysInsideItsBuffer)
{
    MultiFilter unit;
    unit.type = ModFilter::CombMinus;
    EXPECT_EQ(unit.combBuffer.size(), 2u);
    // An unsized unit holds one frame, yet a delay of pi/1e-4 ≈ 31416 frames must still read
    // within it and give finite output.
    const Pair y = unit.processSample({1.0, 1.0}, {1e-4, 1e-4});
    EXPECT_TRUE(std::isfinite(y[0]) && std::isfinite(y[1]));
}

TEST(MultiFilter, OffAndUnknownTypesPassTheFrameUntouched)
{
    for (const std::int32_t type : {0, 12, -1, 1000}) {
        MultiFilter unit = makeUnit(ModFilter::LP4, 1.0);
        unit.processSample({0.7, -0.3}, {0.1, 0.2}); // leave some state behind
        unit.type = type;
        const MultiFilter before = unit;
        const Pair x = {0.123456789, -std::numeric_limits<double>::denorm_min()};
        const Pair y = unit.processSample(x, {0.1, 0.2});
        // memcmp demands the same bits, so a subnormal flushed to zero or a changed sign fails
        // where == might not.
        EXPECT_EQ(std::memcmp(&y, &x, sizeof x), 0) << "type " << type;
        // The state and write index stay as the LP4 frame left them.
        EXPECT_EQ(std::memcmp(unit.ladderState, before.ladderState, sizeof unit.ladderState), 0);
        EXPECT_EQ(unit.combWrite, before.combWrite);
    }
}

TEST(MultiFilter, ResonanceTermsAtBothEndsOfQ)
{
    MultiFilter unit;
    unit.setResonance(0.0);
    EXPECT_EQ(unit.ladderFeedback[0], 0.0);
    EXPECT_EQ(unit.ladderMakeup[0], 1.0);
    EXPECT_EQ(unit.twoPoleFeedback[0], 0.0);
    EXPECT_EQ(unit.notchFeedback[0], -1.99);
    EXPECT_EQ(unit.allpassFeedback, -0.0);
    // With the default type, the allpass terms take the negative sign, hence −0.0 and −1.
    EXPECT_EQ(unit.allpassGain, -1.0);
    EXPECT_EQ(unit.combFeedback, 0.0);

    unit.setResonance(1.0);
    // At q 1: ladder feedback 4.4 with makeup 3.2, two-pole 2.4, notch 1.99, and comb and allpass
    // feedback 0.99 with an allpass gain of 1.99.
    EXPECT_DOUBLE_EQ(unit.ladderFeedback[1], 4.4);
    EXPECT_DOUBLE_EQ(unit.ladderMakeup[1], 3.2);
    EXPECT_DOUBLE_EQ(unit.twoPoleFeedback[1], 2.4);
    EXPECT_DOUBLE_EQ(unit.notchFeedback[1], 1.99);
    EXPECT_DOUBLE_EQ(unit.allpassFeedback, -0.99);
    EXPECT_DOUBLE_EQ(unit.allpassGain, -1.99);
    EXPECT_DOUBLE_EQ(unit.combFeedback, 0.99);
}

TEST(MultiFilter, AllpassSignsFollowTheType)
{
    MultiFilter unit;
    unit.type = ModFilter::AP4Plus;
    unit.setResonance(1.0);
    EXPECT_DOUBLE_EQ(unit.allpassFeedback, 0.99);
    EXPECT_DOUBLE_EQ(unit.allpassGain, 1.99);
    unit.type = ModFilter::AP4Minus;
    // setResonance reads the type, so it is called again after each type change.
    unit.setResonance(1.0);
    EXPECT_DOUBLE_EQ(unit.allpassFeedback, -0.99);
    EXPECT_DOUBLE_EQ(unit.allpassGain, -1.99);

    // Without feedback the chain has gain +1 or -1 at every frequency.
    const double g = pi * 1500.0 / 48000.0;
    // q 0 gives zero feedback, leaving the bare four-section chain with magnitude 1 at 3000 Hz.
    EXPECT_NEAR(measureGain(makeUnit(ModFilter::AP4Plus, 0.0), {g, g}, 3000.0, 0), 1.0, 1e-9);
    MultiFilter minus = makeUnit(ModFilter::AP4Minus, 0.0);
    double y = 0.0;
    // 1000 frames let the chain settle on the constant input.
    for (int n = 0; n < 1000; ++n)
        y = minus.processSample({1.0, 1.0}, {g, g})[0];
    EXPECT_NEAR(y, -1.0, 1e-9); // DC passes inverted
}

TEST(MultiFilter, LanesRunIndependently)
{
    for (const auto type : {ModFilter::LP2, ModFilter::HP4, ModFilter::BP4, ModFilter::AP4Plus, ModFilter::CombPlus}) {
        MultiFilter both = makeUnit(type, 0.7);
        MultiFilter left = makeUnit(type, 0.7);
        MultiFilter right = makeUnit(type, 0.7);
        kiv::Random noise;
        for (int n = 0; n < 2000; ++n) {
            const Pair x = {noise.next(), noise.next()};
            // For each listed type, one unit fed two different lanes matches, bit for bit, two
            // units each fed one lane, with coefficients 0.05 and 0.2.
            const Pair y = both.processSample(x, {0.05, 0.2});
            EXPECT_EQ(y[0], left.processSample({x[0], x[0]}, {0.05, 0.05})[0]);
            EXPECT_EQ(y[1], right.processSample({x[1], x[1]}, {0.2, 0.2})[1]);
        }
    }
}

TEST(MultiFilter, LoudInputStaysBoundedAtFullResonance)
{
    // The lowest coefficient the plugin sets at 44100 with oversampling: piF over the 8818-frame
    // longest delay, as in ControlTest.
    const double minCutoff = piF / (88200.0 * 0.1 - 2.0);
    for (std::int32_t type = 1; type <= 11; ++type) {
        // Every type from 1 to 11 is run with coefficients from that minimum up to 6, above pi.
        // The right lane's coefficient is 10 % higher and its input inverted.
        for (const double g : {minCutoff, 0.04, 0.7, 2.8, 6.0}) {
            // Comb- reading a delay below one frame (g above pi) is unstable
            // at high feedback; see MultiFilter.h.
            if (type == ModFilter::CombMinus && g * 1.1 > piF)
                continue;
            MultiFilter unit;
            unit.setCombFrames(16384);
            unit.type = type;
            unit.setResonance(1.0);
            kiv::Random noise;
            double peak = 0.0;
            for (int n = 0; n < 100000; ++n) {
                const double x = noise.next();
                const Pair y = unit.processSample({x, -x}, {g, g * 1.1});
                peak = std::fmax(peak, std::fmax(std::fabs(y[0]), std::fabs(y[1])));
            }
            EXPECT_TRUE(peak < 1000.0) << "type " << type << " g " << g << " peak " << peak;
        }
    }
}

TEST(MultiFilter, ClearingZeroesStatesAndKeepsSettings)
{
    MultiFilter unit = makeUnit(ModFilter::CombPlus, 0.3);
    unit.wetGain = 0.25;
    unit.cutoffCurrent = {-3.0, -4.0};
    // Running four types in turn leaves the two-pole, ladder, allpass and comb states all non-zero
    // before clear.
    for (const auto type : {ModFilter::LP2, ModFilter::HP4, ModFilter::AP4Minus, ModFilter::CombPlus}) {
        unit.type = type;
        for (int n = 0; n < 50; ++n)
            unit.processSample({0.5, -0.5}, {0.1, 0.1});
    }
    const std::uint32_t write = unit.combWrite;
    // clear zeroes every filter state and the comb line and resets the ladder shape to 1. The
    // write index, type, wet gain, cutoff ramp and resonance terms stay.
    unit.clear();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unit.allpassState[i], (Pair{0.0, 0.0}));
        EXPECT_EQ(unit.ladderState[i], (Pair{0.0, 0.0}));
    }
    EXPECT_EQ(unit.twoPoleState[0], (Pair{0.0, 0.0}));
    EXPECT_EQ(unit.twoPoleState[1], (Pair{0.0, 0.0}));
    EXPECT_EQ(unit.ladderShape, (Pair{1.0, 1.0}));
    for (const double v : unit.combBuffer)
        ASSERT_EQ(v, 0.0);
    EXPECT_EQ(unit.combWrite, write);
    EXPECT_EQ(unit.type, ModFilter::CombPlus);
    EXPECT_EQ(unit.wetGain, 0.25);
    EXPECT_EQ(unit.cutoffCurrent, (Pair{-3.0, -4.0}));
    // Comb feedback is 0.99·√q: 0.99·√0.3 ≈ 0.542.
    EXPECT_DOUBLE_EQ(unit.combFeedback, 0.99 * std::sqrt(0.3));
}

TEST(MultiFilter, HighpassLadderStartsFromUnitShapeAfterClearing)
{
    MultiFilter unit = makeUnit(ModFilter::HP4, 1.0);
    unit.processSample({1.0, 1.0}, {0.1, 0.1});
    // Loop input estimate with the previous gain 1: x / (1 + k) + 0.08.
    const double u = 1.0 / (1.0 + 4.4) + 0.08;
    // u = 1/5.4 + 0.08 ≈ 0.2652, giving a shape of about 0.9499 after the first frame.
    const double expected = 1.0 / (0.37011709966 * u * u + 1.1605589854) + 0.1071000671;
    EXPECT_DOUBLE_EQ(unit.ladderShape[0], expected);
}

TEST(MultiFilter, NotANumberStaysUntilCleared)
{
    MultiFilter unit = makeUnit(ModFilter::LP2, 0.5);
    unit.processSample({std::numeric_limits<double>::quiet_NaN(), 0.0}, {0.1, 0.1});
    // A NaN in the left lane stays in the filter state and keeps coming out on zero input; only
    // clear() removes it.
    EXPECT_TRUE(std::isnan(unit.processSample({0.0, 0.0}, {0.1, 0.1})[0]));
    unit.clear();
    EXPECT_EQ(unit.processSample({0.0, 0.0}, {0.1, 0.1})[0], 0.0);
}

} // namespace
