// The clipper's DSP blocks alone: the cosine approximation, both shapers'
// anti-aliased steps against their scalar formulas, and the DC blocker.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Model.h"
#include "effects/clipper/ClipShaper.h"
#include "effects/clipper/DcBlocker.h"
#include "effects/clipper/FastCos.h"
#include "effects/clipper/FoldShaper.h"

namespace {

using namespace Clipper;
using Pair = kiv::Pair<double>;
using ClipperTest::modelCos;

// Returns n + 1 evenly spaced points, from and to included; for example, grid(0, 1, 4) gives 0,
// 0.25, 0.5, 0.75, 1.
std::vector<double> grid(double from, double to, int n)
{
    std::vector<double> v;
    for (int i = 0; i <= n; ++i)
        v.push_back(from + (to - from) * i / n);
    return v;
}

TEST(ClipperFastCos, FollowsTheCosineWithinItsErrorBound)
{
    double worst = 0.0;
    for (double x : grid(-20.0, 20.0, 400000))
        worst = std::max(worst, std::fabs(fastCos(x) - std::cos(x)));
    // The largest error over ±20 must stay below 5.5e-5.
    EXPECT_LT(worst, 5.5e-5);
    EXPECT_GT(worst, 4e-5); // the polynomial's own error, not a better cosine
    EXPECT_EQ(fastCos(0.0), 1.0);
    EXPECT_EQ(fastCos(-0.0), 1.0);
}

TEST(ClipperFastCos, BothLanesAndTheScalarFormAgreeToTheBit)
{
    // The grid covers ±60, and the extra points add quarter and half turns, a tiny value and ±1e6.
    std::vector<double> xs = grid(-60.0, 60.0, 24001);
    for (double x : {0.5, 1.5707963267948966, 3.141592653589793, -3.141592653589793, 1e-300, 7.5, 1e6, -1e6})
        xs.push_back(x);
    for (double x : xs) {
        // The right lane gets a different argument, so that lanes mixed up or computed jointly
        // would show.
        const Pair v = fastCos(Pair{x, -x * 0.75});
        ASSERT_EQ(v.left, fastCos(x)) << x;
        ASSERT_EQ(v.right, fastCos(-x * 0.75)) << x;
        ASSERT_EQ(fastCos(x), modelCos(x)) << x;
        ASSERT_EQ(fastCos(-x), fastCos(x)) << x;
    }
}

TEST(ClipperFastCos, HugeAndNonFiniteArgumentsDoNotTrap)
{
    for (double x : {1e10, -1e300, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        const Pair v = fastCos(Pair{x, x});
        // For huge and non-finite inputs, only agreement on NaN between the paired and scalar
        // forms is required.
        EXPECT_EQ(std::isnan(v.left), std::isnan(fastCos(x))) << x;
    }
    EXPECT_TRUE(std::isnan(fastCos(std::numeric_limits<double>::quiet_NaN())));
}

struct KneeCase {
    double positive, negative;
};
// Knee widths for the positive and negative sides: three symmetric pairs, then asymmetric ones.
const KneeCase knees[] = {{0.5, 0.5}, {0.05, 0.05}, {0.95, 0.95}, {0.5, 0.95}, {0.95, 0.5}, {0.23, 0.71}};

TEST(ClipperClipShaper, CurveStaysInsideUnitAndIsTheIntegralsSlope)
{
    for (const KneeCase& kc : knees) {
        ClipShaper shaper;
        shaper.setKneeWidths(kc.positive, kc.negative);
        double previous = -1.0;
        for (double x : grid(-30.0, 30.0, 60000)) {
            const double f = shaper.value(x);
            ASSERT_GT(f, -1.0) << x;
            ASSERT_LT(f, 1.0) << x;
            ASSERT_GE(f, previous) << x; // rising
            previous = f;
            const double h = 1e-6;
            // A central difference of the integral must match the curve within 2e-6, which shows
            // the integral is the curve's antiderivative.
            ASSERT_NEAR((shaper.integral(x + h) - shaper.integral(x - h)) / (2 * h), f, 2e-6) << x;
        }
        // Beyond ordinary sizes the curve rounds to ±1, never past it.
        for (double x : {1e3, -1e3}) {
            EXPECT_LT(std::fabs(shaper.value(x)), 1.0) << x;
            EXPECT_GT(std::fabs(shaper.value(x)), 0.99) << x;
        }
        for (double x : {1e12, -1e300, 1.7e308})
            EXPECT_LE(std::fabs(shaper.value(x)), 1.0) << x;
        // Linear up to 1 - k, continuous where the bend starts.
        for (double sign : {1.0, -1.0}) {
            // The linear part ends at m = 1 - k. For k = 0.5, value(0.5) is 0.5 and the integral
            // there is 0.125.
            const double m = 1.0 - (sign > 0 ? kc.positive : kc.negative);
            EXPECT_EQ(shaper.value(sign * m), sign * m);
            EXPECT_EQ(shaper.integral(sign * m), m * m * 0.5);
            // Just past m, the integral must still equal m²/2, so it has no jump where the bend
            // starts.
            EXPECT_NEAR(shaper.integral(sign * std::nextafter(m, 2.0)), m * m * 0.5, 1e-15);
        }
    }
}

// Pairs of (previous, new) inputs for one lane each.
struct StepCase {
    Pair previous, next;
};
// The previous inputs here seed the shaper's state directly, with their integrals.
const StepCase steps[] = {
    {{0.1, -0.2}, {0.3, 0.25}},       // linear region, large steps
    {{0.1, -0.2}, {0.10005, 0.25}},   // left lane below the fallback step
    {{0.7, -3.0}, {0.70002, -2.99999}}, // both below, in the bend
    {{0.1, -3.0}, {0.10001, -3.00002}}, // both below, one linear, one in the bend
    {{0.2, -0.2}, {0.9, -0.20003}},     // a large step into the bend beside a tiny linear one
    {{-0.9, 2.0}, {5.0, -7.0}},       // across zero, deep in the bend
    {{0.3, 0.3}, {0.3, 0.3}},         // no step at all
    {{0.0, 0.0}, {-0.0, 0.0001}},     // exactly the fallback step on the right
    {{100.0, -100.0}, {100.5, -99.0}},
};

TEST(ClipperClipShaper, StepIsTheMeanOverTheSegmentOrTheCurveForTinySteps)
{
    for (const KneeCase& kc : knees)
        for (const StepCase& c : steps) {
            ClipShaper shaper;
            ClipperTest::ModelClip model{kc.positive, kc.negative};
            shaper.setKneeWidths(kc.positive, kc.negative);
            shaper.lastInput = c.previous;
            shaper.lastIntegral = {shaper.integral(c.previous.left), shaper.integral(c.previous.right)};
            const Pair y = shaper.step(c.next);
            for (int lane = 0; lane < 2; ++lane) {
                const double delta = c.next[lane] - c.previous[lane];
                // A step below 0.0001 falls back to the curve at the new input; any other step
                // gives the mean over the segment, the difference of integrals divided by the
                // step. The {0, 0.0001} case has a step of exactly 0.0001, which is not below the
                // limit, so it takes the mean.
                const double expected = std::fabs(delta) < 0.0001
                                            ? model.f(c.next[lane])
                                            : (model.F(c.next[lane]) - model.F(c.previous[lane])) / delta;
                EXPECT_EQ(y[lane], expected) << kc.positive << " " << kc.negative << " lane " << lane << " "
                                             << c.previous[lane] << " -> " << c.next[lane];
            }
            // After a step, the state holds the new input and its integral, ready for the next
            // frame.
            EXPECT_EQ(shaper.lastInput, c.next);
            EXPECT_EQ(shaper.lastIntegral.left, model.F(c.next.left));
            EXPECT_EQ(shaper.lastIntegral.right, model.F(c.next.right));
        }
}

TEST(ClipperClipShaper, LinearRegionAveragesTheTwoInputs)
{
    ClipShaper shaper;
    shaper.setKneeWidths(0.5, 0.5);
    shaper.lastInput = {0.2, -0.4};
    // With k = 0.5, F(x) = x²/2 in the linear part: F(0.2) = 0.02 and F(-0.4) = 0.08. Left: (0.005
    // - 0.02) / -0.3 = 0.05. Right: (0.045 - 0.08) / 0.7 = -0.05.
    shaper.lastIntegral = {0.02, 0.08};
    const Pair y = shaper.step({-0.1, 0.3});
    EXPECT_NEAR(y.left, 0.05, 1e-15);
    EXPECT_NEAR(y.right, -0.05, 1e-15);
    // Left does not move, and right moves 0.00009, below 0.0001. Both lanes fall back to the
    // curve, which is the input itself here.
    const Pair same = shaper.step({-0.1, 0.30009});
    EXPECT_EQ(same.left, -0.1);
    EXPECT_EQ(same.right, 0.30009);
}

TEST(ClipperClipShaper, RestAndRestart)
{
    ClipShaper shaper;
    shaper.setKneeWidths(0.3, 0.8);
    // rest sets both lanes to the given input and stores its integral.
    shaper.rest(-0.6);
    EXPECT_EQ(shaper.lastInput, Pair::both(-0.6));
    EXPECT_EQ(shaper.lastIntegral, Pair::both(shaper.integral(-0.6)));
    // A constant input at the rest value gives the curve's value from the first frame.
    EXPECT_EQ(shaper.step(Pair::both(-0.6)), Pair::both(shaper.value(-0.6)));
    shaper.restart();
    // restart zeroes both the input and its integral.
    EXPECT_EQ(shaper.lastInput, Pair{});
    EXPECT_EQ(shaper.lastIntegral, Pair{});
}

TEST(ClipperFoldShaper, StepIsTheMeanOfTheSineOrTheSineForTinySteps)
{
    const StepCase foldSteps[] = {
        {{0.1, -0.2}, {0.3, 0.25}},    {{0.1, -0.2}, {0.10005, 0.25}}, {{7.0, -13.0}, {7.00001, -12.5}},
        {{-15.0, 2.0}, {16.0, -2.0}},  {{0.3, 0.3}, {0.3, 0.3}},       {{0.0, 1.0}, {0.0001, 0.99991}},
    };
    for (const StepCase& c : foldSteps) {
        FoldShaper shaper;
        shaper.lastInput = c.previous;
        // The sine's integral is -cos, so the mean over a step is (cos a - cos b) / step, computed
        // from the cached cosine.
        shaper.lastCos = {fastCos(c.previous.left), fastCos(c.previous.right)};
        const Pair y = shaper.step(c.next);
        for (int lane = 0; lane < 2; ++lane) {
            const double delta = c.next[lane] - c.previous[lane];
            const double expected = std::fabs(delta) < 0.0001
                                        ? ClipperTest::modelSin(c.next[lane])
                                        : (modelCos(c.previous[lane]) - modelCos(c.next[lane])) / delta;
            EXPECT_EQ(y[lane], expected) << "lane " << lane << " " << c.previous[lane] << " -> " << c.next[lane];
        }
        EXPECT_EQ(shaper.lastCos.left, fastCos(c.next.left));
    }
    FoldShaper shaper;
    shaper.restart();
    EXPECT_EQ(shaper.lastInput, Pair{});
    // After restart the input is 0, so the cached cosine is cos 0 = 1.
    EXPECT_EQ(shaper.lastCos, Pair::both(1.0));
    shaper.rest(0.4);
    EXPECT_EQ(shaper.lastCos, Pair::both(fastCos(0.4)));
    EXPECT_EQ(FoldShaper::value(0.4), ClipperTest::modelSin(0.4));
}

TEST(ClipperFoldShaper, FoldsAFullScaleSineSeveralTimesWithinUnit)
{
    FoldShaper shaper;
    shaper.restart();
    int turns = 0;
    double previous = 0.0, slope = 0.0;
    for (int i = 0; i < 480; ++i) { // one cycle at 100 Hz, 48 kHz, times 15.85
        // The amplitude is 15.849216 on a 480-sample cycle.
        const double x = 15.849216 * std::sin(2.0 * 3.141592653589793 * i / 480.0);
        const double y = shaper.step(Pair::both(x)).left;
        EXPECT_LE(std::fabs(y), 1.0 + 6e-5) << i;
        // A turn is counted whenever the slope changes sign, from the third sample on.
        if (i > 1 && (y - previous) * slope < 0.0)
            ++turns;
        if (i > 0)
            slope = y - previous;
        previous = y;
    }
    EXPECT_GE(turns, 16); // about 2 × 15.85 / π folds per half cycle
}

TEST(ClipperDcBlocker, CoefficientAndDecay)
{
    // The coefficient is 20 / rate; at rates of 20 or less it clamps to 1, while 21 still gives
    // 20/21.
    EXPECT_EQ(DcBlocker::coefficientFor(48000), 20.0 / 48000);
    EXPECT_EQ(DcBlocker::coefficientFor(44100), 20.0 / 44100);
    EXPECT_EQ(DcBlocker::coefficientFor(21), 20.0 / 21);
    for (std::int32_t rate : {20, 10, 1})
        EXPECT_EQ(DcBlocker::coefficientFor(rate), 1.0) << rate;

    for (std::int32_t rate : {44100, 48000, 192000, 1000, 40}) {
        DcBlocker dc;
        dc.coef = Pair::both(DcBlocker::coefficientFor(rate));
        // A unit step's output decays from 1 - c to -90 dB within the tail, not long before it.
        const std::uint32_t tail = DcBlocker::tailFrames(dc.coef.left);
        double y = 0.0;
        std::uint32_t below = 0;
        for (std::uint32_t i = 0; i < tail; ++i) {
            y = dc.process(Pair::both(1.0)).left;
            if (below == 0 && std::fabs(y) < 3.1623e-5)
                below = i;
        }
        EXPECT_LT(std::fabs(y), 3.1623e-5) << rate;
        // The level must first fall below -90 dB no earlier than about 12 frames before the tail
        // ends.
        EXPECT_GT(below + 10, tail - 2) << rate;
    }
    // With a coefficient of 1, the tail is 2 frames and any input is blocked completely.
    EXPECT_EQ(DcBlocker::tailFrames(1.0), 2u);
    DcBlocker dc;
    dc.coef = Pair::both(1.0);
    EXPECT_EQ(dc.process({0.5, -0.25}), Pair{});
}

} // namespace
