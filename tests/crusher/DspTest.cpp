/*
 * Unit tests for the crusher's two DSP pieces, used directly without any host or parameter layer.
 * `Quantiser::roundEven` is checked against one table of rounding cases, and then against the same
 * table under every non-default floating-point rounding mode. `setBits` is checked for its step
 * size and for its bypass (`on`) flag. `SampleHold::periodFor` is checked for how it turns a
 * sample rate and a frequency into an integer period counted in half-samples. `process`,
 * `setPeriod` and `reset` are checked through the output patterns they produce and the `phase`
 * they leave behind.
 */
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/crusher/Quantiser.h"
#include "effects/crusher/SampleHold.h"

namespace {

using namespace Crusher;

// Each case pairs an input with the value `roundEven` must return. The sign of that value is also
// compared, so a `-0.0` entry requires a negative zero.
struct RoundCase {
    double in, out;
};
// Ties go to the even neighbour: 2.5 gives 2 and 131071.5 gives 131072. 4503599627370495.5 is 2^52
// - 0.5, a tie whose even neighbour is 2^52. 1e20 is already an integer and must come back
// unchanged.
const RoundCase roundCases[] = {
    {0.5, 0.0},   {1.5, 2.0},   {2.5, 2.0},    {-0.5, -0.0}, {-1.5, -2.0},     {-2.5, -2.0},
    {0.49999999999999994, 0.0}, {0.5000000000000001, 1.0},   {-0.7, -1.0},     {3.2, 3.0},
    {-3.2, -3.0}, {1e20, 1e20}, {4503599627370495.5, 4503599627370496.0},     {-0.3, -0.0},
    {0.0, 0.0},   {131071.5, 131072.0}, {-65536.5, -65536.0},
};

TEST(CrusherQuantiser, RoundsToNearestWithTiesToEven)
{
    for (const RoundCase& c : roundCases) {
        const double r = Quantiser::roundEven(c.in);
        EXPECT_EQ(r, c.out) << c.in;
        // `EXPECT_EQ` treats -0.0 and 0.0 as equal, so only `signbit` catches a lost sign, as in
        // -0.3 giving -0.0.
        EXPECT_EQ(std::signbit(r), std::signbit(c.out)) << c.in;
    }
    // NaN must stay NaN and negative infinity must pass through unchanged.
    EXPECT_TRUE(std::isnan(Quantiser::roundEven(std::numeric_limits<double>::quiet_NaN())));
    EXPECT_EQ(Quantiser::roundEven(-std::numeric_limits<double>::infinity()),
              -std::numeric_limits<double>::infinity());
}

TEST(CrusherQuantiser, RoundingIgnoresTheFloatingPointRoundingMode)
{
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        const int saved = std::fegetround();
        std::fesetround(mode);
        std::vector<double> got;
        for (const RoundCase& c : roundCases)
            got.push_back(Quantiser::roundEven(c.in));
        // The mode is restored before any assertion runs, so gtest's own work and any failure
        // happen in the saved mode and the change cannot leak into later tests.
        std::fesetround(saved);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], roundCases[i].out) << roundCases[i].in << " mode " << mode;
    }
}

// At 1 bit the scale is 2, so 0.3 becomes 0.6, rounds to 1 and gives 0.5. At 8 bits 3/512 times
// 256 is the tie 1.5, which rounds to 2 and gives 2/256. At 16.5 and 17 bits the quantiser is off
// and the input passes through untouched.
TEST(CrusherQuantiser, StepsOfTwoToTheMinusBits)
{
    const struct {
        float bits;
        double in, out;
    } cases[] = {
        {1, 0.25, 0.0},  {1, -0.25, 0.0},   {1, 0.75, 1.0},           {1, 0.3, 0.5},
        {1, -1.3, -1.5}, {8, 1.0 / 512, 0}, {8, 3.0 / 512, 2.0 / 256}, {8, 0.123, 31.0 / 256},
        {16, 3.0 / 131072, 2.0 / 65536}, {16, 0.3, std::nearbyint(0.3 * 65536) / 65536},
        {16.5f, 0.3, 0.3},               {17, 1.0 / 3, 1.0 / 3},
    };
    for (const auto& c : cases) {
        Quantiser q;
        q.setBits(c.bits);
        // The quantiser is on exactly when the bit count is 16 or less.
        EXPECT_EQ(q.on, c.bits <= 16.0f) << c.bits;
        EXPECT_EQ(q.process(c.in), c.out) << c.bits << " " << c.in;
    }
    Quantiser q;
    // A NaN bit count turns the quantiser off.
    q.setBits(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(q.on);
    Quantiser fractional;
    fractional.setBits(2.5f); // steps of 2^-2.5
    // For fractional bits the scale is exp2(bits). 0.4 times 2^2.5 is about 2.26, which rounds to
    // 2 and is then divided back by the scale, hence the comparison within a few ulps.
    EXPECT_EQ(fractional.scale, std::exp2(2.5));
    EXPECT_DOUBLE_EQ(fractional.process(0.4), 2.0 / std::exp2(2.5));
}

// The period is 2·rate/frequency half-samples, rounded at the geometric mean of its two integer
// neighbours. 44100/36000 gives 2.45, which lies above √6 ≈ 2.449, so it becomes 3. 8000/40000
// gives 0.4, which is raised to the minimum of 2. A frequency of 0 gives INT32_MAX.
TEST(CrusherSampleHold, PeriodInHalfSamplesRoundedAtTheGeometricMean)
{
    const struct {
        double rate, frequency;
        std::int32_t period;
    } cases[] = {
        {44100, 40000, 2}, {44100, 36000, 3}, {44100, 30000, 3},  {44100, 10000, 9},  {44100, 1000, 88},
        {44100, 100, 882}, {48000, 40000, 2}, {96000, 40000, 5},  {44100, 44100, 2},  {8000, 40000, 2},
        {44100, 0, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleHold::periodFor(c.rate, c.frequency), c.period) << c.rate << " " << c.frequency;
}

std::vector<double> holdOutput(std::int32_t period, std::size_t frames)
{
    SampleHold h;
    h.setPeriod(period);
    std::vector<double> out;
    for (std::size_t i = 0; i < frames; ++i)
        out.push_back(h.process({static_cast<double>(i + 1), -static_cast<double>(i + 1)}).left);
    return out;
}

TEST(CrusherSampleHold, HoldPatterns)
{
    // Inputs 1, 2, 3, ...
    EXPECT_EQ(holdOutput(2, 6), (std::vector<double>{0, 1, 2, 3, 4, 5}));               // one-frame delay
    // A period of 3 half-samples holds each value for 1.5 frames. The held 1.5 lies halfway
    // between the inputs 1 and 2.
    EXPECT_EQ(holdOutput(3, 9), (std::vector<double>{0, 1.5, 1.5, 3, 4.5, 4.5, 6, 7.5, 7.5})); // every 1.5
    EXPECT_EQ(holdOutput(4, 8), (std::vector<double>{0, 0, 2, 2, 4, 4, 6, 6}));         // every 2
    EXPECT_EQ(holdOutput(5, 10), (std::vector<double>{0, 0, 2.5, 2.5, 2.5, 5, 5, 7.5, 7.5, 7.5}));
    // 882 half-samples are 441 frames, and `i / 441 * 441` uses integer division to produce that
    // staircase.
    const std::vector<double> slow = holdOutput(882, 1400);
    for (std::size_t i = 0; i < 1400; ++i)
        ASSERT_EQ(slow[i], static_cast<double>(i / 441 * 441)) << i;
}

// `setPeriod` raises 1 to the minimum of 2. Each `process` call advances `phase` by 2, so three
// frames leave it at 6. A shorter period keeps the old phase until the next frame wraps it. An odd
// phase is lowered to even, so 5 becomes 4. `reset` zeroes both `phase` and `previous`.
TEST(CrusherSampleHold, NewPeriodKeepsAnEvenPhaseAndWraps)
{
    SampleHold h;
    h.setPeriod(1);
    EXPECT_EQ(h.period, 2);
    h.setPeriod(9);
    for (int i = 0; i < 3; ++i)
        h.process({});
    EXPECT_EQ(h.phase, 6);
    h.setPeriod(3);
    EXPECT_EQ(h.phase, 6);
    h.process({});
    EXPECT_LT(h.phase, 3);
    h.phase = 5;
    h.setPeriod(7);
    EXPECT_EQ(h.phase, 4);
    h.reset();
    EXPECT_EQ(h.phase, 0);
    EXPECT_EQ(h.previous.left, 0.0);
}

} // namespace
