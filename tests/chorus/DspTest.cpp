// The chorus's building blocks alone: delay line, wet filters, mix gains, LFOs
// and the parameter table.
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/chorus/DelayLine.h"
#include "effects/chorus/Lfos.h"
#include "effects/chorus/MixGains.h"
#include "effects/chorus/Plugin.h"
#include "effects/chorus/WetFilter.h"
#include "tests/support/EffectHost.h"

namespace {

using Chorus::DelayLine;
using Chorus::WetFilter;
using P = kiv::Pair<double>;

TEST(ChorusDelayLine, ReadsBackWhatWasWrittenAtWholeAndFractionalDelays)
{
    // The line uses memory it does not own, two doubles per frame for 8 frames, which the scrub
    // test reads directly.
    std::vector<double> memory(2 * 8);
    DelayLine line(memory.data(), 8);
    // Eleven writes into eight frames wrap the line, so the three oldest writes are already
    // overwritten.
    for (int n = 1; n <= 11; ++n)
        line.write({10.0 * n, -10.0 * n}); // newest: 110, then 100, 90, ...
    const struct {
        double left, right;
        double expectLeft, expectRight;
    } cases[] = {
        {0.0, 0.0, 110.0, -110.0},   // the frame just written
        {1.0, 3.0, 100.0, -80.0},    // each lane at its own delay
        {0.25, 2.5, 107.5, -85.0},   // linear between neighbours
        {6.0, 6.75, 50.0, -42.5},    // the oldest frames
        {8.0, 9.0, 110.0, -100.0},   // a delay of the whole line wraps onto the newest
        {-1e-15, 0.0, 110.0, -110.0} // rounding below 0 reads the newest frame
    };
    // Worked example: a right delay of 2.5 lies between -90 at 2 and -80 at 3, giving -85, and
    // delays of 8 and 9 read like 0 and 1, wrapping around the line.
    for (const auto& c : cases) {
        const P y = line.read({c.left, c.right});
        EXPECT_DOUBLE_EQ(y.left, c.expectLeft) << c.left;
        EXPECT_DOUBLE_EQ(y.right, c.expectRight) << c.right;
    }
}

TEST(ChorusDelayLine, ScrubClearsOnlyNonFiniteSamplesAmongTheNewest)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> memory(2 * 8);
    DelayLine line(memory.data(), 8);
    line.write({-inf, 1.0}); // older than what the scrub looks at
    line.write({2.0, 3.0});
    line.write({nan, 4.0});
    line.write({5.0, inf});
    // Frames 1 to 4 hold what was written, interleaved.
    const auto frames = [&] { return std::vector<double>(memory.begin() + 2, memory.begin() + 10); };
    // scrub(3) looks only at the three newest frames: the NaN and the +inf there become 0, the
    // -inf one frame older stays, and true reports that something was cleared.
    EXPECT_TRUE(line.scrub(3));
    const std::vector<double> scrubbed = frames();
    EXPECT_EQ(scrubbed[0], -inf);
    EXPECT_EQ(std::vector<double>(scrubbed.begin() + 1, scrubbed.end()),
              (std::vector<double>{1.0, 2.0, 3.0, 0.0, 4.0, 5.0, 0.0}));
    EXPECT_FALSE(line.scrub(3)) << "nothing left to clear";
    // A count above the line length covers every frame, so the older -inf is cleared as well.
    EXPECT_TRUE(line.scrub(100)) << "more than the line: all of it";
    EXPECT_EQ(frames(), (std::vector<double>{0.0, 1.0, 2.0, 3.0, 0.0, 4.0, 5.0, 0.0}));
}

// |H| of y = b0 x + z, z = b1 x - a1 y at the angular frequency w.
double gainAt(const WetFilter& f, double w)
{
    // zi is z^-1 on the unit circle at w, so the ratio is the filter's transfer function and its
    // modulus the gain.
    const std::complex<double> zi = std::polar(1.0, -w);
    return std::abs((f.b0 + f.b1 * zi) / (1.0 + f.a1 * zi));
}

TEST(ChorusWetFilter, LowpassHasUnitDcGainAndTheAnalogueGainAtAQuarterOfTheRate)
{
    for (const std::uint32_t rate : {22050u, 44100u, 48000u, 88200u, 96000u, 192000u, 768000u}) {
        WetFilter f;
        f.setLowpass8k(rate);
        EXPECT_NEAR(gainAt(f, 0.0), 1.0, 1e-12) << rate;
        // The analogue gain at a quarter of the rate is 1/sqrt(1 + (f/fc)^2) with f = rate/4; at
        // 48000 the ratio is 12000/8000 = 1.5, giving about 0.5547.
        const double ratio = rate / (4.0 * 8000.0);
        EXPECT_NEAR(gainAt(f, M_PI / 2.0), 1.0 / std::sqrt(1.0 + ratio * ratio), 1e-6) << rate;
        // The gain at half the rate is below the quarter-rate gain, so the response keeps falling
        // there.
        EXPECT_LT(gainAt(f, M_PI), gainAt(f, M_PI / 2.0)) << rate;
    }
}

TEST(ChorusWetFilter, HighpassIsThreeDecibelsDownAt120Hz)
{
    for (const std::uint32_t rate : {8000u, 44100u, 48000u, 96000u, 768000u}) {
        WetFilter f;
        f.setHighpass120(rate);
        EXPECT_NEAR(gainAt(f, 0.0), 0.0, 1e-12) << rate;
        // At 48000 this is w = 2 pi 120 / 48000, about 0.0157 rad, where the gain must be
        // sqrt(0.5), 3 dB down.
        EXPECT_NEAR(gainAt(f, 2.0 * M_PI * 120.0 / rate), std::sqrt(0.5), 1e-5) << rate;
        EXPECT_NEAR(gainAt(f, M_PI), 1.0, 1e-12) << rate;
    }
}

// Both filters stay stable, with finite coefficients and ring, at every rate a
// host may ask for, including those where 120 Hz or 8 kHz pass half the rate.
TEST(ChorusWetFilter, StableAtEveryRate)
{
    std::vector<std::uint32_t> rates;
    // Every rate from 1 to 999, then steps of 97 up to 20000, then steps of 2011; 768000 is added
    // because the last step need not land on it.
    for (std::uint32_t r = 1; r <= 20000; r += (r < 1000 ? 1 : 97))
        rates.push_back(r);
    for (std::uint32_t r = 20000; r <= 768000; r += 2011)
        rates.push_back(r);
    rates.push_back(768000);
    for (const std::uint32_t r : rates) {
        WetFilter lp, hp;
        lp.setLowpass8k(r);
        hp.setHighpass120(r);
        for (const WetFilter* f : {&lp, &hp}) {
            ASSERT_TRUE(std::isfinite(f->b0) && std::isfinite(f->b1) && std::isfinite(f->a1)) << r;
            // |a1| < 1 keeps the one pole inside the unit circle, the stability condition for this
            // first-order recursion.
            ASSERT_LT(std::fabs(f->a1), 1.0) << r;
            // ringFrames must stay bounded even at the lowest rates.
            ASSERT_LT(f->ringFrames(), 20000u) << r;
        }
    }
}

TEST(ChorusWetFilter, RingsDownByNinetyDecibelsInItsRingFrames)
{
    for (const std::uint32_t rate : {44100u, 48000u, 192000u}) {
        WetFilter lp, hp;
        lp.setLowpass8k(rate);
        hp.setHighpass120(rate);
        for (WetFilter* f : {&lp, &hp}) {
            const std::uint32_t n = f->ringFrames();
            std::vector<double> h;
            P y = f->process({1.0, 1.0});
            h.push_back(std::fabs(y.left));
            // h[0] is the output for the impulse and h[k] the k-th output after it, n + 2 values
            // in all.
            for (std::uint32_t i = 1; i < n + 2; ++i)
                h.push_back(std::fabs(f->process({0.0, 0.0}).left));
            // The response after one pole step at the start falls as pole^k.
            EXPECT_LT(h[n + 1], 3.2e-5 * h[1]) << rate;
            // The two bounds bracket ringFrames: n frames after h[1] the response is below 3.2e-5
            // of it, about -90 dB, yet three frames earlier still above 3.1e-5, so the count is
            // neither much too long nor too short.
            EXPECT_GT(h[n - 2], 3.1e-5 * h[1]) << rate;
        }
    }
}

TEST(ChorusMixGains, TableOfSettings)
{
    const struct {
        float mix;
        bool invert;
        float width;
        float voices;
        float dry, direct, cross;
    } cases[] = {
        {0.0f, false, 100.0f, 1.0f, 1.0f, 0.0f, 0.0f},                    // dry only
        {1.0f, false, 100.0f, 1.0f, 0.0f, 1.0f, 0.0f},                    // wet only, as it is
        {1.0f, false, 100.0f, 2.0f, 0.0f, 0.70710678f, 0.0f},             // two voices summed
        {0.5f, false, 100.0f, 1.0f, 0.70710678f, 0.70710678f, 0.0f},      // equal power
        {1.0f, false, 0.0f, 1.0f, 0.0f, 0.70710678f, 0.70710678f},        // mono wet
        {1.0f, false, 200.0f, 1.0f, 0.0f, 0.70710678f, -0.70710678f},     // difference only
        {1.0f, true, 100.0f, 1.0f, 0.0f, -1.0f, 0.0f},                    // inverted
        {0.5f, true, 50.0f, 2.0f, 0.60971076f, -0.51825415f, -0.21339877f},
        {0.3f, false, 150.0f, 1.0f, 0.93040202f, 0.33893216f, -0.13956030f},
        {0.8f, false, 20.0f, 2.0f, 0.18405753f, 0.55953490f, 0.41228887f},
    };
    for (const auto& c : cases) {
        const Chorus::MixGains g = Chorus::mixGains(c.mix, c.invert, c.width, c.voices);
        EXPECT_NEAR(g.dry, c.dry, 1e-6f) << c.mix << " " << c.width;
        EXPECT_NEAR(g.direct, c.direct, 1e-6f) << c.mix << " " << c.width;
        EXPECT_NEAR(g.cross, c.cross, 1e-6f) << c.mix << " " << c.width;
        // Constant power whatever the setting.
        const float power = (g.cross * g.cross + g.direct * g.direct) * c.voices + g.dry * g.dry;
        // Direct and cross power count once per voice and dry power once; for two voices with
        // direct 0.70710678 and no dry part, 2 x 0.5 = 1.
        EXPECT_NEAR(power, 1.0f, 2e-6f);
        // Invert negates the wet gains only, exactly.
        const Chorus::MixGains inverted = Chorus::mixGains(c.mix, !c.invert, c.width, c.voices);
        // Exact equality, not NEAR: flipping invert must change only the sign of the wet gains, so
        // their magnitudes match bit for bit.
        EXPECT_EQ(inverted.dry, g.dry);
        EXPECT_EQ(inverted.direct, -g.direct);
        EXPECT_EQ(inverted.cross, -g.cross);
    }
    // Width 0: direct equals cross, so the wet signal is mono.
    const Chorus::MixGains mono = Chorus::mixGains(0.37f, false, 0.0f, 2.0f);
    EXPECT_EQ(mono.direct, mono.cross);
}

TEST(ChorusMixGains, RefinedInverseSquareRoot)
{
    // A relative tolerance of 3e-7, a few float roundings, across inputs from 0.25 to 3.
    for (const float o : {0.25f, 0.5f, 0.98f, 1.0f, 1.5f, 2.0f, 3.0f})
        EXPECT_NEAR(Chorus::refinedInvSqrt(o), 1.0f / std::sqrt(o), 3e-7f * (1.0f / std::sqrt(o))) << o;
}

TEST(ChorusLfos, TrianglesRiseFallAndWrap)
{
    const struct {
        double t, value;
    } shape[] = {{0.0, 0.0}, {0.25, 0.25}, {1.0, 1.0}, {1.5, 0.5}, {1.75, 0.25}};
    // The triangle rises from 0 to 1 over [0, 1] and falls back over [1, 2], so 1.5 gives 0.5.
    for (const auto& s : shape)
        EXPECT_EQ(Chorus::triangle(s.t), s.value) << s.t;

    Chorus::Lfos lfos;
    lfos.setRate(0.15, true); // "Chorus+": 0.415736 f left, 1.3 f right
    // Exact equality: the increments must be exactly the rate times 0.415736 and 1.3.
    EXPECT_EQ(lfos.triangleIncrement, (P{0.415736 * 0.15, 1.3 * 0.15}));
    lfos.trianglePhase = {1.9, 1.5};
    // Each advance adds twice the increment and subtracts 2 once the phase reaches 2: left 1.9 +
    // 0.1247 = 2.0247 wraps to 0.0247, while right 1.5 + 0.39 = 1.89 wraps only on the next step,
    // 2.28 - 2 = 0.28.
    lfos.advanceTriangles();
    EXPECT_NEAR(lfos.trianglePhase.left, 1.9 + 2.0 * 0.415736 * 0.15 - 2.0, 1e-12) << "wrapped by 2";
    EXPECT_NEAR(lfos.trianglePhase.right, 1.5 + 2.0 * 1.3 * 0.15, 1e-12);
    lfos.advanceTriangles();
    EXPECT_NEAR(lfos.trianglePhase.right, 1.5 + 4.0 * 1.3 * 0.15 - 2.0, 1e-12) << "wrapped by 2";
    lfos.setRate(0.15, false);
    EXPECT_EQ(lfos.triangleIncrement, (P{0.15, 0.15}));

    // A step of 2 or more (a rate above the sample rate) is folded back at
    // the next block.
    lfos.setRate(3.3, false);
    lfos.trianglePhase = {};
    for (int i = 0; i < 5; ++i)
        lfos.advanceTriangles();
    // beginBlock must bring the phase into [0, 2) at the same point modulo 2: five steps of 6.6
    // make 33, which folds to 1.
    lfos.beginBlock();
    EXPECT_GE(lfos.trianglePhase.left, 0.0);
    EXPECT_LT(lfos.trianglePhase.left, 2.0);
    EXPECT_NEAR(lfos.trianglePhase.left, std::fmod(5 * 6.6, 2.0), 1e-9);
}

// The phasors are sines at 0.89, 5.83 and 1 times the rate; the first two
// at radius 0.5, the third at radius 1.
TEST(ChorusLfos, PhasorsTurnAtTheirRatesAndRadii)
{
    // f is the rate in cycles per sample, 1.7 Hz at 48 kHz.
    const double f = 1.7 / 48000.0;
    Chorus::Lfos lfos;
    lfos.setRate(f, false);
    const struct {
        kiv::RotatingPhasor* phasor;
        double ratio, radius;
    } cases[] = {{&lfos.slowLfo, 0.89, 0.5}, {&lfos.fastLfo, 5.83, 0.5}, {&lfos.unitLfo, 1.0, 1.0}};
    for (const auto& c : cases) {
        const int steps = 20000;
        for (int i = 0; i < steps; ++i)
            c.phasor->advance();
        // For the unit phasor the expected angle is 2 pi x 1.7 x 20000 / 48000, about 4.45 rad.
        const double angle = 2.0 * M_PI * c.ratio * f * steps;
        // x is checked against the sine and y against the cosine, within 1e-6 after 20000
        // accumulated rotations.
        EXPECT_NEAR(c.phasor->x, c.radius * std::sin(angle), 1e-6) << c.ratio;
        EXPECT_NEAR(c.phasor->y, c.radius * std::cos(angle), 1e-6) << c.ratio;
    }
}

TEST(ChorusLfos, DirectionPairIsTheFloatCosineAndSineOfTheFloatAngle)
{
    const auto angle = static_cast<float>(2.0 * M_PI / 3.0);
    // The angle is rounded to float, its cosine taken in double and rounded to float again, and
    // the constant must equal that exact value.
    EXPECT_EQ(Chorus::cos120, static_cast<double>(static_cast<float>(std::cos(static_cast<double>(angle)))));
    EXPECT_EQ(Chorus::sin120, static_cast<double>(static_cast<float>(std::sin(static_cast<double>(angle)))));
}

TEST(ChorusParameters, ListingOrderRangesAndDefaults)
{
    kivtest::EffectHost host;
    Chorus::Plugin p(host);
    const struct {
        std::uint32_t id;
        const char* name;
        const char* unit;
        float min, max, value;
        bool automatable;
    } expected[] = {
        {0, "Type", "", 0.0f, 5.0f, 0.0f, true},
        {1, "Offset", "ms", 0.0f, 40.0f, 0.0f, true},
        {2, "Depth", "ms", 0.0f, std::bit_cast<float>(0x40aa4d3cu), 2.0f, true},
        {3, "Rate", "Hz", std::bit_cast<float>(0xc0549a78u), std::bit_cast<float>(0x40549a78u), 0.0f, true},
        {4, "Width", "%", 0.0f, 200.0f, 100.0f, true},
        {6, "Invert", "", 0.0f, 1.0f, 0.0f, true},
        {5, "Mix", "%", 0.0f, 100.0f, 50.0f, true},
    };
    // Listing order is checked here, and in it Invert (id 6) comes before Mix (id 5).
    ASSERT_EQ(p.params.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        const kiv::Parameter& q = *p.params[i];
        EXPECT_EQ(q.id, expected[i].id) << i;
        EXPECT_STREQ(q.name, expected[i].name);
        EXPECT_STREQ(q.unit, expected[i].unit);
        // Limits are compared exactly, which is why the Depth and Rate limits are written as float
        // bit patterns.
        EXPECT_EQ(q.min, expected[i].min) << q.name;
        EXPECT_EQ(q.max, expected[i].max) << q.name;
        // get is read on a freshly constructed plug-in, so it must return the default.
        EXPECT_EQ(q.get(), expected[i].value) << q.name;
        EXPECT_EQ(q.automatable, expected[i].automatable) << q.name;
    }
    // Type has six named choices, the last at index 5.
    EXPECT_EQ(p.type.count, 6u);
    EXPECT_STREQ(p.type.names[5], "Wobble");
}

} // namespace
