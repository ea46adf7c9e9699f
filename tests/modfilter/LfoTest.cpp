/*
 * Exercises ModFilter::Lfo directly: the beat-division table, each wave shape's value sequence,
 * renormalisation of the sine oscillator, the stereo mirror, smoothing of the stepped shapes, and
 * how sync() takes phase and increment from a kiv::Transport. Free-running LFOs come from makeLfo,
 * which sets the rate, wave, free increment in cycles per frame and seed phase in that order.
 * Synchronised ones call followBeat with cycles per beat, then sync once per block. Each shape
 * keeps its own phase, and only the selected one advances when next() returns a left/right Pair.
 */
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "effects/modfilter/Lfo.h"

namespace {

using ModFilter::Lfo;
using ModFilter::Pair;

// The increment is given directly in cycles per frame, so 0.125 makes an eight-frame cycle; the
// seed sets the starting phase.
Lfo makeLfo(std::int32_t wave, double cyclesPerFrame, double p = 0.0)
{
    Lfo lfo;
    lfo.setSampleRate(44100.0);
    lfo.wave = wave;
    lfo.runFree(cyclesPerFrame);
    lfo.seed(p);
    return lfo;
}

std::vector<double> leftValues(Lfo& lfo, int count)
{
    // Advances the LFO count frames and keeps only the left lane.
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
        values.push_back(lfo.next()[0]);
    return values;
}

TEST(Lfo, DivisionsGiveCyclesPerBeat)
{
    // Index 0 is no division (sync off). Indices 1–9 are straight values halving from 8 cycles per
    // beat to 1/32, 10–18 are the same times 1.5, and 19–27 are the same times 2/3.
    const double expected[28] = {0.0,     8.0,     4.0,       2.0,       1.0,       0.5,      0.25,
                                 0.125,   0.0625,  0.03125,   12.0,      6.0,       3.0,      1.5,
                                 0.75,    0.375,   0.1875,    0.09375,   0.046875,  16.0 / 3, 8.0 / 3,
                                 4.0 / 3, 2.0 / 3, 1.0 / 3,   1.0 / 6,   1.0 / 12,  1.0 / 24, 1.0 / 48};
    for (long s = 0; s < 28; ++s) {
        // Dotted values are the straight ones times the double nearest 2/3.
        const double want = s >= 19 ? std::exp2(3.0 - (s - 1) % 9) * 0.6666666666666666 : expected[s];
        // The table is checked bit for bit against the product the code forms, and to 1e-15
        // against the exact fractions.
        EXPECT_EQ(ModFilter::divisionCyclesPerBeat(s), want) << "division " << s;
        EXPECT_NEAR(ModFilter::divisionCyclesPerBeat(s), expected[s], 1e-15) << "division " << s;
    }
}

TEST(Lfo, TriangleRisesOverHalfACycleAndFalls)
{
    // The triangle is not smoothed and moves 2 × 0.125 per frame, so it peaks on frame 4 and is
    // back at 0 on frame 8.
    Lfo lfo = makeLfo(ModFilter::Triangle, 0.125);
    const std::vector<double> want = {0.0, 0.25, 0.5, 0.75, 1.0, 0.75, 0.5, 0.25, 0.0, 0.25};
    EXPECT_EQ(leftValues(lfo, 10), want);
}

TEST(Lfo, SineFollowsItsSeededPhase)
{
    const double inc = 1.0 / 441.0;
    Lfo lfo = makeLfo(ModFilter::Sine, inc, 0.25);
    for (int n = 0; n < 2000; ++n) {
        // The sine reads half a cycle past the seeded phase: a seed of 0.25 starts at 0.5 +
        // 0.5·sin(1.5π) = 0. A tolerance of 1e-6 over 2000 frames, about 4.5 cycles, bounds the
        // recursive oscillator's drift.
        const double expected = 0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * (0.25 + 0.5 + n * inc));
        ASSERT_NEAR(lfo.next()[0], expected, 1e-6) << "frame " << n;
    }
}

TEST(Lfo, BeginBlockRenormalisesOnlyTheSelectedSine)
{
    Lfo lfo = makeLfo(ModFilter::Sine, 0.01);
    lfo.sine.x = 0.3;
    lfo.sine.y = 0.5;
    // (0.3, 0.5) has a radius of about 0.583, against the 0.5 the sine state runs at; beginBlock
    // pulls it back.
    lfo.beginBlock();
    // One Newton step of the inverse square root: within 0.2 % of the radius.
    EXPECT_NEAR(std::hypot(lfo.sine.x, lfo.sine.y), 0.5, 1e-3);

    lfo.wave = ModFilter::Triangle;
    lfo.sine.x = 0.3;
    lfo.beginBlock();
    // With another wave selected, beginBlock leaves the sine state alone.
    EXPECT_EQ(lfo.sine.x, 0.3);
}

TEST(Lfo, SquareAndRampsMoveTowardsTheirTargets)
{
    struct Case {
        std::int32_t wave;
        std::vector<double> values; // unsmoothed, phase from 0 by 1/8 per frame
    };
    // Square reads 1 for five frames and 0 for three in each eight-frame cycle. RampUp falls and
    // RampDown rises by 1/8 per frame, each wrapping at the cycle's end.
    const Case cases[] = {
        {ModFilter::Square, {1, 1, 1, 1, 1, 0, 0, 0, 1, 1}},
        {ModFilter::RampUp, {0.875, 0.75, 0.625, 0.5, 0.375, 0.25, 0.125, 1, 0.875, 0.75}},
        {ModFilter::RampDown, {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0, 0.125, 0.25}},
    };
    for (const Case& c : cases) {
        Lfo lfo = makeLfo(c.wave, 0.125);
        // A smoothing of 1 passes each value through unchanged, exposing the raw shape.
        lfo.smoothing = {1.0, 1.0};
        EXPECT_EQ(leftValues(lfo, 10), c.values) << "wave " << c.wave;

        // With the real one-pole the first step covers k of the way.
        Lfo smooth = makeLfo(c.wave, 0.125);
        // k = 1/22.57 ≈ 0.0443. The smoother starts at 0, so the first output is the first raw
        // value times k: 0.0443 for Square and about 0.0388 for RampUp.
        const double k = 1.0 / (44100.0 * 0.0005 + 0.52);
        EXPECT_DOUBLE_EQ(smooth.smoothing[0], k);
        EXPECT_DOUBLE_EQ(smooth.next()[0], c.values[0] * k) << "wave " << c.wave;
    }
}

TEST(Lfo, StereoGivesTheRightChannelTheOppositeValue)
{
    for (const std::int32_t wave : {0, 1, 2, 3, 4}) {
        Lfo lfo = makeLfo(wave, 0.013, 0.1);
        lfo.stereo = true;
        for (int n = 0; n < 100; ++n) {
            const Pair v = lfo.next();
            // For all five waves, the right lane mirrors the left about 0.5, exactly, on every
            // frame.
            ASSERT_EQ(v[1], 1.0 - v[0]) << "wave " << wave;
        }
    }
}

TEST(Lfo, OnlyTheSelectedShapeAdvances)
{
    Lfo lfo = makeLfo(ModFilter::Triangle, 0.125);
    leftValues(lfo, 3); // triangle phase now 0.75
    lfo.wave = ModFilter::RampDown;
    lfo.smoothing = {1.0, 1.0};
    EXPECT_EQ(lfo.next()[0], 0.125); // ramp starts from the seed
    lfo.wave = ModFilter::Triangle;
    // The triangle resumes at its fourth value, untouched by the ramp's frame.
    EXPECT_EQ(lfo.next()[0], 0.75);
}

kiv::Transport playingAt(double beat, float tempo, bool tempoValid = true)
{
    // A playing transport with a valid beat position; the tempo is flagged valid unless the caller
    // says otherwise.
    kiv::Transport t;
    t.playing = true;
    t.beatsValid = true;
    t.tempoValid = tempoValid;
    t.tempo = tempo;
    t.beatPosition = beat;
    return t;
}

TEST(Lfo, SynchronisedIncrementFollowsTheTempo)
{
    Lfo lfo;
    lfo.setSampleRate(44100.0);
    lfo.followBeat(1.0); // "1/4"
    lfo.sync(playingAt(0.0, 120.0f));
    // One cycle per beat at 120 beats per minute is 2 cycles a second, 2/44100 = 1/22050 per
    // frame. The sine coefficients follow the new increment.
    EXPECT_DOUBLE_EQ(lfo.increment[0], 1.0 / 22050.0);
    EXPECT_EQ(lfo.increment[1], lfo.increment[0]);
    EXPECT_DOUBLE_EQ(lfo.sine.row2[0], std::sin(lfo.increment[0] * 6.2831854820251465));
}

TEST(Lfo, PlayingTransportReseedsEveryBlock)
{
    Lfo lfo;
    lfo.setSampleRate(44100.0);
    lfo.followBeat(2.0); // "1/8"
    lfo.phaseOffset = 0.25;
    lfo.sync(playingAt(1.3, 120.0f));
    // Worked: 1.3 beats × 2 cycles + 0.25 offset = 2.85, so the ramp phase is 0.85. The triangle
    // holds twice that, the square shares the ramp's phase, and the sine sits half a cycle on at
    // radius 0.5.
    EXPECT_DOUBLE_EQ(lfo.ramp[0], std::fmod(1.3 * 2.0 + 0.25, 1.0));
    EXPECT_DOUBLE_EQ(lfo.triangle[0], 2.0 * lfo.ramp[0]);
    EXPECT_EQ(lfo.square, lfo.ramp);
    EXPECT_NEAR(lfo.sine.x, 0.5 * std::sin((lfo.ramp[0] + 0.5) * 6.2831854820251465), 1e-15);

    // A jump of the song position moves the LFO with it.
    lfo.sync(playingAt(7.0, 120.0f));
    // 7 × 2 + 0.25 = 14.25, which wraps to 0.25.
    EXPECT_DOUBLE_EQ(lfo.ramp[0], 0.25);

    // Stopped: the LFO runs on from where it is.
    kiv::Transport stopped = playingAt(99.1, 120.0f);
    stopped.playing = false;
    // A stopped transport is not used for seeding, whatever its position.
    lfo.sync(stopped);
    EXPECT_DOUBLE_EQ(lfo.ramp[0], 0.25);
}

TEST(Lfo, NegativePositionsSeedNegativePhases)
{
    Lfo lfo;
    lfo.setSampleRate(44100.0);
    lfo.followBeat(1.0);
    lfo.sync(playingAt(-0.25, 120.0f));
    // fmod keeps the sign, so a position before the song start gives a negative phase, and the
    // triangle's first value, 2 × −0.25, lies below 0.
    EXPECT_EQ(lfo.ramp[0], -0.25);
    lfo.wave = ModFilter::Triangle;
    EXPECT_EQ(lfo.next()[0], -0.5); // the triangle starts below 0

    Lfo free = makeLfo(ModFilter::Triangle, 0.001);
    // A free-running LFO seeds only after requestReseed, from samplePosition × increment: −100 ×
    // 0.001 → −0.1.
    free.requestReseed();
    kiv::Transport t;
    t.samplePosition = -100;
    free.sync(t);
    EXPECT_DOUBLE_EQ(free.ramp[0], std::fmod(-100 * 0.001, 1.0));
    EXPECT_LT(free.ramp[0], 0.0);
}

TEST(Lfo, FreeRunningReseedsOnceAfterARequest)
{
    Lfo lfo = makeLfo(ModFilter::RampDown, 1.0 / 44100.0, 0.9);
    kiv::Transport t;
    t.samplePosition = 11025;
    lfo.sync(t);
    EXPECT_EQ(lfo.ramp[0], 0.9); // no request, no seed
    lfo.requestReseed();
    lfo.sync(t);
    // 11025 frames × 1/44100 = 0.25 cycles.
    EXPECT_DOUBLE_EQ(lfo.ramp[0], 0.25);
    t.samplePosition = 0;
    lfo.sync(t);
    // The request is used up: the next sync keeps the phase even though the position changed.
    EXPECT_DOUBLE_EQ(lfo.ramp[0], 0.25);
}

TEST(Lfo, SynchronisedBeforeAnyTempoRunsAt120BeatsPerMinute)
{
    // No transport, no tempo flag or only non-finite tempos: 120 beats per
    // minute, also after a rate change; a valid tempo then takes over.
    for (const float tempo : {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Lfo lfo;
        lfo.setSampleRate(44100.0);
        lfo.followBeat(2.0); // "1/8"
        // Tempo 0 is never flagged valid. NaN is flagged valid on both calls and infinity on the
        // second, yet both are ignored because they are not finite.
        lfo.sync(playingAt(0.0, tempo, std::isnan(tempo) ? true : false));
        lfo.sync(playingAt(0.0, tempo, !std::isfinite(tempo)));
        // 120 × 2/(44100 × 60) ≈ 9.07e-5 cycles per frame.
        EXPECT_DOUBLE_EQ(lfo.increment[0], 120.0 * 2.0 / (44100.0 * 60.0)) << tempo;
        EXPECT_DOUBLE_EQ(lfo.sine.row2[0], std::sin(lfo.increment[0] * 6.2831854820251465));
        lfo.setSampleRate(96000.0);
        // setSampleRate rebuilds the synchronised increment from the remembered tempo.
        EXPECT_DOUBLE_EQ(lfo.increment[0], 120.0 * 2.0 / (96000.0 * 60.0));
        lfo.sync(playingAt(0.0, 90.0f));
        EXPECT_DOUBLE_EQ(lfo.increment[0], 90.0 * 2.0 / (96000.0 * 60.0));
        lfo.sync(playingAt(0.0, 0.0f, false)); // the last valid tempo stays
        EXPECT_DOUBLE_EQ(lfo.increment[0], 90.0 * 2.0 / (96000.0 * 60.0));
    }
}

TEST(Lfo, EveryShapeStaysInRangeWhateverTheIncrement)
{
    // Up to many cycles per frame (a fast LFO at a tiny sample rate): every
    // value lies in [0, 1], in both lanes.
    for (const std::int32_t wave : {ModFilter::Triangle, ModFilter::Sine, ModFilter::Square, ModFilter::RampUp,
                                    ModFilter::RampDown})
        for (const double increment : {0.3, 0.999, 1.0, 1.7, 2.5, 133.25}) {
            // A seed of 0.2 with stereo on, so both the left value and its mirror are
            // range-checked.
            Lfo lfo = makeLfo(wave, increment, 0.2);
            lfo.stereo = true;
            for (int i = 0; i < 200; ++i) {
                const Pair v = lfo.next();
                for (const double x : {v[0], v[1]}) {
                    ASSERT_GE(x, -1e-12) << "wave " << wave << " increment " << increment << " frame " << i;
                    ASSERT_LE(x, 1.0 + 1e-12) << "wave " << wave << " increment " << increment << " frame " << i;
                }
            }
        }
}

TEST(Lfo, HostTempoIsClampedAndNonFiniteInputIgnored)
{
    Lfo lfo;
    lfo.setSampleRate(44100.0);
    lfo.followBeat(1.0);
    lfo.sync(playingAt(0.0, 5000.0f));
    // A tempo of 5000 is held at 1000 beats per minute, and a negative tempo gives an increment of
    // 0, so the LFO stands still.
    EXPECT_DOUBLE_EQ(lfo.increment[0], 1000.0 / (44100.0 * 60.0));
    lfo.sync(playingAt(0.0, -10.0f));
    EXPECT_EQ(lfo.increment[0], 0.0);

    lfo.sync(playingAt(0.5, 120.0f));
    const Pair increment = lfo.increment;
    const Pair ramp = lfo.ramp;
    // A NaN or infinite beat position or tempo leaves the increment and phase as the last valid
    // sync set them.
    lfo.sync(playingAt(std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<float>::infinity()));
    lfo.sync(playingAt(std::numeric_limits<double>::infinity(), std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(lfo.increment, increment);
    EXPECT_EQ(lfo.ramp, ramp);
}

} // namespace
