// What parameter changes, rate changes and resets set in ModFilter::Plugin.

#include <cmath>

#include <gtest/gtest.h>

#include "effects/modfilter/Plugin.h"
#include "tests/support/EffectHarness.h"
#include "kiv/dsp/FastMath.h"

namespace {

using Fixture = kivtest::HandedOver<ModFilter::Plugin>;
using ModFilter::Pair;

// The expected gains put the whole signal through unit2 at unity and silence the dry path. With
// both units Off, this is the pass-through that HostTest checks at the defaults.
TEST(ModFilterControl, DefaultsGiveAPurePassThroughSetting)
{
    Fixture f(44100);
    const auto& p = f.effect();
    EXPECT_EQ(p.unit1.type, ModFilter::Off);
    EXPECT_EQ(p.unit2.type, ModFilter::Off);
    EXPECT_EQ(p.routing, 0);
    EXPECT_EQ(p.unit1.wetGain, 0.0);
    EXPECT_EQ(p.unit2.wetGain, 1.0);
    EXPECT_EQ(p.dryGain, (Pair{0.0, 0.0}));
    EXPECT_EQ(p.amp.depth, (Pair{0.0, 0.0}));
    EXPECT_EQ(p.filterModDepth, (Pair{0.0, 0.0}));
    EXPECT_FALSE(p.lfo.synced);
    // The free rate defaults to one cycle per second, so each frame advances 1/44100 of a cycle.
    EXPECT_DOUBLE_EQ(p.lfo.increment[0], 1.0 / 44100.0);
    EXPECT_EQ(p.lfo.wave, ModFilter::Triangle);
    EXPECT_FALSE(p.lfo.stereo);
}

TEST(ModFilterControl, RateSetsOversamplingAndCombLength)
{
    // Each row gives the requested rate, the rate the plugin keeps, the rate the filters run at,
    // whether that is twice the host rate, and the comb line length in frames.
    struct Case {
        std::int32_t rate;
        double sampleRate;
        double internalRate;
        bool oversample;
        std::uint32_t combFrames;
    };
    // Rates below 88000 are doubled internally, and rates from 88000 up run as given. 0 and −44100
    // fall back to 1000, and 2000000000 is held at 768000. The comb length is a power of two above
    // pi/minCutoff: at 44100 that is about 8818 frames, so 16384. It is 32768 at internal rates of
    // 175998 and 192000, and 256 at 2000.
    const Case cases[] = {
        {44100, 44100, 88200, true, 16384},    {48000, 48000, 96000, true, 16384},
        {87999, 87999, 175998, true, 32768},   {88000, 88000, 88000, false, 16384},
        {96000, 96000, 96000, false, 16384},   {192000, 192000, 192000, false, 32768},
        {0, 1000, 2000, true, 256},            {-44100, 1000, 2000, true, 256},
        {2000000000, 768000, 768000, false, 131072},
    };
    for (const Case& c : cases) {
        Fixture f(c.rate);
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(f.effect().sampleRate, c.sampleRate);
        EXPECT_EQ(f.effect().internalRate, c.internalRate);
        EXPECT_EQ(f.effect().oversample, c.oversample);
        for (const auto* unit : {&f.effect().unit1, &f.effect().unit2}) {
            EXPECT_EQ(unit->combMask + 1, c.combFrames);
            // The buffer holds two values per frame of the line, one for each of the two lanes.
            EXPECT_EQ(unit->combBuffer.size(), 2u * c.combFrames);
            EXPECT_EQ(unit->combWrite, 0u);
        }
        // The longest comb delay fits the line.
        EXPECT_LT(3.1415927410125732 / f.effect().minCutoff, double(c.combFrames));
        // The LFO smoothing uses the host rate, not the internal one: at 44100 it is 1/(22.05 +
        // 0.52) ≈ 0.0443, even though the filters run at 88200.
        EXPECT_EQ(f.effect().lfo.smoothing[0], 1.0 / (c.sampleRate * 0.0005 + 0.52));
    }
}

TEST(ModFilterControl, CutoffTargetsAt44100)
{
    Fixture f(44100);
    auto& p = f.effect();
    EXPECT_NEAR(p.minCutoff, 0.00035627044, 1e-12);
    EXPECT_NEAR(p.cutoffScale, -14.777119, 1e-6);
    EXPECT_NEAR(p.unit1.cutoffTarget[0], -0.351914, 1e-6);
    EXPECT_NEAR(kiv::fastExp2(p.unit1.cutoffTarget[0]), 0.7853848, 1e-7);

    f.change(p.filterCutoff.id, std::log2(1000.0f));
    for (const auto* unit : {&p.unit1, &p.unit2}) {
        EXPECT_NEAR(unit->cutoffTarget[0], -4.811403, 1e-6);
        // Without an offset, both lanes and both units share one target.
        EXPECT_EQ(unit->cutoffTarget[1], unit->cutoffTarget[0]);
    }
    // The coefficient lies close to pi·1000/88200 = 0.0356190.
    EXPECT_NEAR(kiv::fastExp2(p.unit1.cutoffTarget[0]), 0.0355225, 1e-7);

    // +12 semitones: one octave each way.
    const double centre = p.unit1.cutoffTarget[0];
    f.change(p.filterOffset.id, 12.0f);
    // EXPECT_EQ rather than NEAR: the shift is exactly ±1.0 in log2 units, taken from the shared
    // centre.
    EXPECT_EQ(p.unit1.cutoffTarget[0], centre - 1.0);
    EXPECT_EQ(p.unit2.cutoffTarget[0], centre + 1.0);

    // A modulation offset of one moves the cutoff an octave.
    p.filterCutoff.modulate(1.0f);
    // This change call recomputes the targets, taking in the modulation set just before it; with
    // the offset back at 0, only the modulation moves unit1.
    f.change(p.filterOffset.id, 0.0f);
    EXPECT_NEAR(p.unit1.cutoffTarget[0], centre + 1.0, 1e-3);
}

TEST(ModFilterControl, LfoSyncSwitchesBetweenDivisionsAndTheFreeRate)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.change(p.lfoSync.id, 13.0f); // "1/4T"
    EXPECT_TRUE(p.lfo.synced);
    const double synced = 120.0 * 1.5 / (44100.0 * 60.0); // 120 beats per minute until a tempo comes
    // 1.5 cycles per beat at the default 120 beats per minute is 180/2646000 ≈ 6.80e-5 cycles per
    // frame.
    EXPECT_EQ(p.lfo.increment[0], synced);
    EXPECT_EQ(p.lfo.cyclesPerBeat, 1.5);
    EXPECT_EQ(p.lfo.freeIncrement, 1.5);

    f.change(p.lfoRate.id, std::log2(4.0f));
    EXPECT_EQ(p.lfo.increment[0], synced); // the rate does not matter while synchronised

    f.change(p.lfoSync.id, 0.0f);
    EXPECT_FALSE(p.lfo.synced);
    const double inc = 4.0 / 44100.0;
    // Leaving sync restores the free rate from the last lfoRate value, 2^2 = 4 Hz, in both lanes.
    EXPECT_EQ(p.lfo.increment, (Pair{inc, inc}));
    EXPECT_EQ(p.lfo.freeIncrement, inc);
    // The sine oscillator's rotation coefficients, the sin and cos of one increment in radians,
    // are rebuilt for the new increment.
    EXPECT_EQ(p.lfo.sine.row2[0], std::sin(inc * 6.2831854820251465));
    EXPECT_EQ(p.lfo.sine.row1[0], std::cos(inc * 6.2831854820251465));
}

TEST(ModFilterControl, GainsFromBalanceMixAndOutput)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.change(p.filterBalance.id, 25.0f);
    f.change(p.mix.id, 50.0f);
    f.change(p.output.id, 6.0f);
    const double og = static_cast<double>(kiv::dbToGain(6.0f));
    // Worked: dbToGain(6) ≈ 1.995, and mix 50 % makes the wet share ≈ 0.998. Balance 25 splits
    // that 75/25 between unit1 (≈ 0.748) and unit2 (≈ 0.249). The dry path gets the rest of the
    // output gain, ≈ 0.998.
    EXPECT_EQ(p.unit1.wetGain, 0.75 * (0.5 * og));
    EXPECT_EQ(p.unit2.wetGain, 0.25 * (0.5 * og));
    EXPECT_EQ(p.dryGain[0], og - 0.5 * og);
}

TEST(ModFilterControl, DepthsPhaseWaveStereoAndPanLaw)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.change(p.ampMod.id, 100.0f);
    // 100 % amplitude modulation stops at a depth of 0.9999, so the level never reaches zero.
    EXPECT_EQ(p.amp.depth[0], 0.9999);
    f.change(p.filterMod.id, 2.5f);
    EXPECT_EQ(p.filterModDepth, (Pair{2.5, 2.5}));
    f.change(p.lfoPhase.id, 90.0f);
    // Phase is given in degrees and stored as a fraction of a cycle: 90 → 0.25.
    EXPECT_EQ(p.lfo.phaseOffset, 0.25);
    f.change(p.lfoWave.id, 3.0f);
    EXPECT_EQ(p.lfo.wave, ModFilter::RampUp);
    f.change(p.lfoStereo.id, 1.0f);
    EXPECT_TRUE(p.lfo.stereo);
    f.change(p.panLaw.id, -3.0f);
    EXPECT_NEAR(p.amp.c2[0], -0.5874593, 1e-6);
    f.change(p.filterRouting.id, 2.0f);
    EXPECT_EQ(p.routing, 2);
}

TEST(ModFilterControl, QAndAllpassSigns)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.change(p.filterType1.id, 8.0f);
    f.change(p.filterType2.id, 9.0f);
    // Q 100 is full resonance: the values match MultiFilter's at q 1, with the allpass sign taken
    // from each unit's type.
    f.change(p.filterQ.id, 100.0f);
    EXPECT_DOUBLE_EQ(p.unit1.allpassFeedback, 0.99);
    EXPECT_DOUBLE_EQ(p.unit2.allpassFeedback, -0.99);
    EXPECT_DOUBLE_EQ(p.unit1.ladderFeedback[0], 4.4);

    // Switching between the two allpass types flips both signs at once.
    f.change(p.filterType1.id, 9.0f);
    EXPECT_DOUBLE_EQ(p.unit1.allpassFeedback, -0.99);
    // allpassGain follows the same sign, −(1 + 0.99).
    EXPECT_DOUBLE_EQ(p.unit1.allpassGain, -1.99);
}

TEST(ModFilterControl, UnknownIdsChangeNothing)
{
    Fixture f(44100);
    auto& p = f.effect();
    const Pair target = p.unit1.cutoffTarget;
    const double gain = p.unit2.wetGain;
    // Ids outside the plugin's list go straight to parameterChanged and are expected to leave
    // targets and gains as they were.
    for (const std::uint32_t id : {17u, 100u, 0xffffffffu})
        p.parameterChanged(id);
    EXPECT_EQ(p.unit1.cutoffTarget, target);
    EXPECT_EQ(p.unit2.wetGain, gain);
}

TEST(ModFilterControl, ResetClearsUnitsAndAsksForAReseed)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.change(p.filterType1.id, 2.0f);
    std::vector<float> l(256, 0.5f), r(256, -0.5f), outL, outR;
    f.process(l, r, outL, outR);
    const Pair current = p.unit1.cutoffCurrent;
    const Pair triangle = p.lfo.triangle;
    // This type keeps ladder state, so 256 frames leave it non-zero; the ASSERT makes sure reset
    // has something to clear.
    ASSERT_NE(p.unit1.ladderState[0][0], 0.0);

    // reset clears filter memory and flags the LFO to reseed at its next sync, but leaves cutoff
    // ramps and LFO phase where they were.
    p.reset();
    EXPECT_EQ(p.unit1.ladderState[0], (Pair{0.0, 0.0}));
    EXPECT_TRUE(p.lfo.reseed);
    EXPECT_EQ(p.unit1.cutoffCurrent, current);
    EXPECT_EQ(p.lfo.triangle, triangle);
}

TEST(ModFilterControl, RateChangeKeepsRampsAndLfo)
{
    Fixture f(44100);
    auto& p = f.effect();
    std::vector<float> l(100, 0.1f), r(100, 0.1f), outL, outR;
    f.process(l, r, outL, outR);
    const Pair current = p.unit1.cutoffCurrent;
    const Pair triangle = p.lfo.triangle;
    // A rate change keeps the running cutoff ramp and LFO phase. It recomputes the 1 Hz free
    // increment for the new rate and moves the targets to the new internal rate, 96000 without
    // oversampling.
    p.setSampleRate(96000);
    EXPECT_EQ(p.unit1.cutoffCurrent, current);
    EXPECT_EQ(p.lfo.triangle, triangle);
    EXPECT_DOUBLE_EQ(p.lfo.increment[0], 1.0 / 96000.0);
    EXPECT_NE(p.unit1.cutoffTarget, current); // new rate, new target
}

TEST(ModFilterControl, ReadsOnlyTheTransport)
{
    Fixture f(44100);
    std::vector<double> l(64, 0.0), r(64, 0.0), outL, outR;
    f.process(l, r, outL, outR);
    f.process(l, r, outL, outR);
    // Each processed block reads the host transport once and sends the host no requests.
    EXPECT_EQ(f.host.transportReads, 2);
    EXPECT_EQ(f.host.requests(), 0u);
}

} // namespace
