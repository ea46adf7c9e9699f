// Block processing of ModFilter::Plugin: what is heard for known settings.

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "effects/modfilter/Plugin.h"
#include "tests/support/EffectHarness.h"
#include "kiv/dsp/FastMath.h"
#include "kiv/dsp/Random.h"

namespace {

using Fixture = kivtest::HandedOver<ModFilter::Plugin>;
using ModFilter::Pair;
using Complex = std::complex<double>;

constexpr double pi = std::numbers::pi;

template <class Sample>
std::vector<Sample> noise(std::size_t n, std::uint64_t seed)
{
    kiv::Random r(seed);
    std::vector<Sample> v(n);
    for (Sample& s : v)
        s = static_cast<Sample>(0.5 * r.next());
    return v;
}

kiv::Transport playing(double beat, float tempo)
{
    kiv::Transport t;
    t.playing = true;
    t.tempoValid = true;
    t.beatsValid = true;
    t.tempo = tempo;
    t.beatPosition = beat;
    return t;
}

// A busy setting that exercises every stage.
void busy(Fixture& f, float wave)
{
    auto& p = f.effect();
    f.set(p.filterType1.id, 2.0f);  // LP4
    f.set(p.filterType2.id, 10.0f); // Comb+
    f.set(p.filterRouting.id, 1.0f);
    f.set(p.filterBalance.id, 40.0f);
    f.set(p.filterCutoff.id, std::log2(800.0f));
    f.set(p.filterOffset.id, 7.0f);
    f.set(p.filterQ.id, 70.0f);
    f.set(p.filterMod.id, 2.0f);
    f.set(p.ampMod.id, 50.0f);
    f.set(p.lfoRate.id, std::log2(3.0f));
    f.set(p.lfoWave.id, wave);
    f.set(p.lfoStereo.id, 1.0f);
    f.set(p.mix.id, 80.0f);
}

TEST(ModFilterProcess, DefaultsPassAudioThroughUnchanged)
{
    for (const std::int32_t rate : {44100, 96000}) {
        Fixture f(rate);
        const auto l32 = noise<float>(1000, 1), r32 = noise<float>(1000, 3);
        std::vector<float> o32L, o32R;
        f.process(l32, r32, o32L, o32R);
        EXPECT_EQ(o32L, l32);
        EXPECT_EQ(o32R, r32);

        const auto l64 = noise<double>(1000, 5), r64 = noise<double>(1000, 7);
        std::vector<double> o64L, o64R;
        f.process(l64, r64, o64L, o64R);
        EXPECT_EQ(o64L, l64);
        EXPECT_EQ(o64R, r64);
    }
}

// Triangle value of a cycle position c (in cycles).
double triangleAt(double c)
{
    const double p = 2.0 * (c - std::floor(c));
    return p < 1.0 ? p : 2.0 - p;
}

TEST(ModFilterProcess, AmpModulationFollowsTheHostTempo)
{
    // "1/4" at 120 beats per minute and 44.1 kHz: one cycle per 22050 frames.
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.lfoSync.id, 4.0f);
    f.set(p.ampMod.id, 100.0f);
    const std::uint32_t block = 441;
    std::vector<double> outL, outR;
    for (std::uint32_t start = 0; start < 44100; start += block) {
        f.host.transport = playing(start / 22050.0, 120.0f);
        const std::vector<double> dc(block, 0.5);
        f.process(dc, dc, outL, outR);
        for (std::uint32_t i = 0; i < block; ++i) {
            const std::uint32_t n = start + i;
            const double expected = 0.5 * (1.0 - triangleAt(n / 22050.0) * 0.9999);
            ASSERT_NEAR(outL[i], expected, 1e-9) << "frame " << n;
            ASSERT_EQ(outR[i], outL[i]);
        }
        if (start == 0) {
            EXPECT_EQ(outL[0], 0.5); // the cycle starts at its lowest value
        }
    }
    EXPECT_DOUBLE_EQ(p.lfo.increment[0], 1.0 / 22050.0);
}

TEST(ModFilterProcess, StereoLfoPansWithThePanLaw)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.lfoSync.id, 4.0f);
    f.set(p.ampMod.id, 100.0f);
    f.set(p.lfoStereo.id, 1.0f);
    f.host.transport = playing(0.0, 120.0f);
    const std::vector<double> dc(22050, 1.0);
    std::vector<double> outL, outR;
    f.process(dc, dc, outL, outR);
    for (const std::uint32_t n : {0u, 2000u, 5512u, 11025u, 16000u}) {
        const double v = triangleAt(n / 22050.0);
        ModFilter::AmpStage stage;
        stage.setPanLaw(-6.0f);
        stage.setDepth(1.0);
        const Pair g = stage.gain({v, 1.0 - v});
        EXPECT_NEAR(outL[n], g[0], 1e-9) << "frame " << n;
        EXPECT_NEAR(outR[n], g[1], 1e-9) << "frame " << n;
    }
    // At the start the left level is full and the right nearly gone, so the
    // left channel is the quiet one.
    EXPECT_LT(outL[0], 0.01);
    EXPECT_GT(outR[0], 0.99);
}

TEST(ModFilterProcess, FreeLfoSeedsFromTheSamplePositionAfterReset)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.ampMod.id, 100.0f); // triangle at 1 Hz
    f.host.transport.samplePosition = 11025; // a quarter cycle: triangle 0.5
    const std::vector<double> dc(100, 1.0);
    std::vector<double> outL, outR;
    f.process(dc, dc, outL, outR);
    EXPECT_NEAR(outL[0], 1.0 - 0.5 * 0.9999, 1e-12);

    // Later blocks run on; position jumps are ignored until the next reset.
    f.host.transport.samplePosition = 0;
    f.process(dc, dc, outL, outR);
    EXPECT_NEAR(outL[0], 1.0 - triangleAt(0.25 + 100 / 44100.0) * 0.9999, 1e-12);
    p.reset();
    f.process(dc, dc, outL, outR);
    EXPECT_EQ(outL[0], 1.0);
}

TEST(ModFilterProcess, NegativePositionsSeedBelowTheCycle)
{
    // Kept as designed: fmod keeps the sign, so a position before the song
    // start seeds a negative phase and the level rises above unity.
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.lfoSync.id, 4.0f);
    f.set(p.ampMod.id, 100.0f);
    f.host.transport = playing(-0.25, 120.0f);
    const std::vector<double> dc(4, 1.0);
    std::vector<double> outL, outR;
    f.process(dc, dc, outL, outR);
    EXPECT_NEAR(outL[0], 1.0 + 0.5 * 0.9999, 1e-12);

    // A ramp up settles above 1 and turns the level negative.
    f.set(p.lfoWave.id, 3.0f);
    f.host.transport = playing(-0.5, 0.0f); // standing still
    const std::vector<double> dc2(4000, 1.0);
    f.process(dc2, dc2, outL, outR);
    EXPECT_NEAR(outL.back(), 1.0 - 1.5 * 0.9999, 1e-12);
}

TEST(ModFilterProcess, ZeroLevelSumGivesTheLevelNotNaN)
{
    // Amp Mod 60 % gives depth d = 0.6f·0.9999. A ramp up seeded at a negative
    // beat p, transport standing, settles on a value v near the target 1 - p;
    // pick p so that v·d rounds to exactly 1: both levels and their sum are 0.
    const double d = static_cast<double>(60.0f / 100.0f) * 0.9999;
    const double k = 1.0 / (44100.0 * 0.0005 + 0.52);
    const int frames = 4000;
    auto settle = [&](double target) {
        double s = 0.0;
        for (int n = 0; n < frames; ++n)
            s = s + (target - s) * k;
        return s;
    };
    double beat = 0.0;
    double t = 1.0 / d;
    for (int step = 0; step < 400 && beat == 0.0; ++step) {
        const double p = 1.0 - t;
        if (1.0 - settle(1.0 - p) * d == 0.0)
            beat = p;
        t = std::nextafter(t, 2.0);
        if (step == 200)
            t = std::nextafter(1.0 / d, 0.0);
    }
    ASSERT_NE(beat, 0.0) << "no settled value hits the zero level";

    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.lfoSync.id, 4.0f);
    f.set(p.lfoWave.id, 3.0f);
    f.set(p.ampMod.id, 60.0f);
    f.host.transport = playing(beat, 0.0f);
    const std::vector<double> dc(frames, 1.0);
    std::vector<double> outL, outR;
    f.process(dc, dc, outL, outR);
    for (int n = 0; n < frames; ++n)
        ASSERT_TRUE(std::isfinite(outL[n]) && std::isfinite(outR[n])) << "frame " << n;
    EXPECT_EQ(outL.back(), 0.0);
    EXPECT_EQ(outR.back(), 0.0);
}

TEST(ModFilterProcess, SynchronisedLfoBeforeATempoRunsAt120BeatsPerMinute)
{
    // Until a block brings a tempo, "1/4" runs at 120 beats per minute; the
    // first tempo sets its own increment.
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.lfoSync.id, 4.0f);
    f.set(p.ampMod.id, 100.0f);
    kiv::Transport t = playing(0.15, 0.0f);
    t.tempoValid = false;
    f.host.transport = t;
    const std::vector<double> dc(64, 1.0);
    std::vector<double> outL, outR;
    f.process(dc, dc, outL, outR);
    EXPECT_DOUBLE_EQ(p.lfo.increment[0], 1.0 / 22050.0);

    f.host.transport = playing(0.15, 60.0f);
    f.process(dc, dc, outL, outR);
    EXPECT_DOUBLE_EQ(p.lfo.increment[0], 1.0 / 44100.0);
}

TEST(ModFilterProcess, NoShapeExceedsTheLevelWithoutATempo)
{
    // Every wave and division, no tempo or a non-finite one, mono and stereo,
    // at ordinary and tiny sample rates: the amplitude stage never lifts the
    // signal above its level (1 in mono; in stereo the pan law's largest share,
    // 1/d for the law as a gain d).
    const float peak = 0.25f;
    for (const std::int32_t rate : {1, 50, 44100})
        for (float wave = 0.0f; wave <= 4.0f; wave += 1.0f)
            for (const float stereo : {0.0f, 1.0f})
                for (float division = 1.0f; division <= 27.0f; division += 2.0f) {
                    Fixture f(rate);
                    auto& p = f.effect();
                    f.set(p.lfoSync.id, division);
                    f.set(p.lfoWave.id, wave);
                    f.set(p.lfoStereo.id, stereo);
                    f.set(p.ampMod.id, 50.0f);
                    kiv::Transport t;
                    t.tempo = std::numeric_limits<float>::quiet_NaN();
                    t.tempoValid = division > 14.0f; // half the runs: a flag with a NaN tempo
                    f.host.transport = t;
                    const double bound = stereo > 0.0f ? peak / kiv::dbToGain(p.panLaw.get()) : peak;
                    const std::vector<float> in(256, peak);
                    std::vector<float> outL, outR;
                    for (int block = 0; block < 4; ++block) {
                        f.process(in, in, outL, outR);
                        for (std::size_t n = 0; n < outL.size(); ++n)
                            ASSERT_TRUE(std::abs(outL[n]) <= bound * 1.000001 && std::abs(outR[n]) <= bound * 1.000001)
                                << "rate " << rate << " wave " << wave << " stereo " << stereo << " division "
                                << division << " block " << block << " frame " << n << ": " << outL[n] << ", "
                                << outR[n];
                    }
                }
}

TEST(ModFilterProcess, CutoffRampsReachTheirTargetsPerBlock)
{
    Fixture f(44100);
    auto& p = f.effect();
    f.set(p.filterType1.id, 1.0f);
    f.set(p.filterCutoff.id, std::log2(1000.0f));
    f.set(p.filterOffset.id, 5.0f);
    EXPECT_EQ(p.unit1.cutoffCurrent, (Pair{0.0, 0.0})); // the first block starts from 0
    const std::vector<float> in(64, 0.25f);
    std::vector<float> outL, outR;
    f.process(in, in, outL, outR);
    for (const auto* unit : {&p.unit1, &p.unit2}) {
        EXPECT_EQ(unit->cutoffStep[0], unit->cutoffTarget[0] * (1.0 / 64.0));
        EXPECT_NEAR(unit->cutoffCurrent[0], unit->cutoffTarget[0], 1e-13);
    }

    // Unchanged targets: zero steps, the cutoffs stay put.
    const Pair current = p.unit1.cutoffCurrent;
    f.process(in, in, outL, outR);
    EXPECT_NEAR(p.unit1.cutoffStep[0], 0.0, 1e-15);
    EXPECT_NEAR(p.unit1.cutoffCurrent[0], current[0], 1e-14);

    // An empty block only zeroes the steps.
    f.set(p.filterCutoff.id, std::log2(2000.0f));
    f.process(in, in, outL, outR);
    const Pair before = p.unit1.cutoffCurrent;
    const Pair triangle = p.lfo.triangle;
    const std::vector<float> none;
    f.process(none, none, outL, outR);
    EXPECT_EQ(p.unit1.cutoffStep, (Pair{0.0, 0.0}));
    EXPECT_EQ(p.unit2.cutoffStep, (Pair{0.0, 0.0}));
    EXPECT_EQ(p.unit1.cutoffCurrent, before);
    EXPECT_EQ(p.lfo.triangle, triangle);
}

// Gain of the plug-in (Filter Type 1, unit 2 off, serial) at frequency f,
// measured on the left channel over whole periods once the cutoff has
// reached its target.
double pluginGain(Fixture& fx, double f, int period)
{
    const std::vector<double> warm(16, 0.0);
    std::vector<double> outL, outR;
    fx.process(warm, warm, outL, outR);
    const double rate = fx.effect().sampleRate;
    const int settle = static_cast<int>(rate);
    const int window = period * 50;
    std::vector<double> in(static_cast<std::size_t>(settle + window));
    for (std::size_t n = 0; n < in.size(); ++n)
        in[n] = 1e-3 * std::sin(2.0 * pi * f * double(n) / rate);
    fx.process(in, in, outL, outR);
    double si = 0.0, co = 0.0;
    for (int n = settle; n < settle + window; ++n) {
        si += outL[n] * std::sin(2.0 * pi * f * n / rate);
        co += outL[n] * std::cos(2.0 * pi * f * n / rate);
    }
    return 2.0 * std::hypot(si, co) / window / 1e-3;
}

TEST(ModFilterProcess, MagnitudeThroughThePlugin)
{
    // LP2 and BP4 at 1500 Hz, at the host rate (96 kHz) and oversampled
    // (48 kHz: the units see each frame twice and their two outputs are
    // averaged, E(w) = [H(w/2)(1 + cos w/2) + H(w/2 + pi)(1 - cos w/2)]/2).
    const double n4 = 1.0 / (0.37011709966 * 0.08 * 0.08 + 1.1605589854) + 0.1071000671;
    struct Case {
        float type;
        float q;
        Complex (*analog)(Complex s, double n4);
    };
    const Case cases[] = {
        {1.0f, 0.0f, [](Complex s, double) { return 1.0 / ((1.0 + s) * (1.0 + s)); }},
        {6.0f, 50.0f,
         [](Complex s, double n) { return 2.1 * n * s * s / (std::pow(1.0 + s, 4) - 2.2 * n * s * s); }},
    };
    for (const std::int32_t rate : {96000, 48000}) {
        for (const Case& c : cases) {
            for (const int period : {256, 64, 32, 16}) {
                Fixture fx(rate);
                fx.change(fx.effect().filterType1.id, c.type);
                fx.change(fx.effect().filterQ.id, c.q);
                fx.change(fx.effect().filterCutoff.id, std::log2(1500.0f));
                fx.change(fx.effect().filterBalance.id, 0.0f);
                const double f = double(rate) / period;
                const double g = kiv::fastExp2(fx.effect().unit1.cutoffTarget[0]);
                auto h = [&](double w) { return c.analog(Complex(0.0, std::tan(w / 2.0) / g), n4); };
                const double w = 2.0 * pi * f / rate;
                const double expected = fx.effect().oversample
                    ? std::abs((h(w / 2) * (1.0 + std::cos(w / 2)) + h(w / 2 + pi) * (1.0 - std::cos(w / 2))) / 2.0)
                    : std::abs(h(w));
                EXPECT_NEAR(pluginGain(fx, f, period), expected, 2e-4 + 1e-4 * expected)
                    << "type " << c.type << " rate " << rate << " f " << f;
            }
        }
    }
}

TEST(ModFilterProcess, RoutingCombinesTheUnits)
{
    const auto in = noise<double>(2000, 9);
    auto render = [&](float type1, float type2, float routing, float balance) {
        Fixture f(44100);
        f.set(f.effect().filterType1.id, type1);
        f.set(f.effect().filterType2.id, type2);
        f.set(f.effect().filterRouting.id, routing);
        f.set(f.effect().filterBalance.id, balance);
        f.set(f.effect().filterCutoff.id, std::log2(2000.0f));
        std::vector<double> outL, outR;
        f.process(in, in, outL, outR);
        return outL;
    };
    // Difference of two equal units at equal balance cancels.
    for (const double v : render(5.0f, 5.0f, 2.0f, 50.0f))
        ASSERT_EQ(v, 0.0);
    // Parallel units at equal balance add half of each.
    const auto lp = render(1.0f, 0.0f, 0.0f, 0.0f);   // LP2 alone
    const auto hp = render(0.0f, 3.0f, 1.0f, 100.0f); // HP2 alone (unit 1 off)
    const auto both = render(1.0f, 3.0f, 1.0f, 50.0f);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_NEAR(both[n], 0.5 * lp[n] + 0.5 * hp[n], 1e-15);
    // Serial: unit 2 takes unit 1's output, so with unit 2 off every balance
    // gives unit 1 alone, and a second LP2 filters it again.
    const auto serialOff = render(1.0f, 0.0f, 0.0f, 30.0f);
    for (std::size_t n = 0; n < in.size(); ++n)
        ASSERT_NEAR(serialOff[n], lp[n], 1e-15);
    EXPECT_NE(render(1.0f, 1.0f, 0.0f, 100.0f), lp);
}

TEST(ModFilterProcess, OversamplingWithBothUnitsOffChangesNothing)
{
    Fixture a(44100), b(44100);
    busy(a, 0.0f);
    busy(b, 0.0f);
    for (Fixture* f : {&a, &b}) {
        f->set(f->effect().filterType1.id, 0.0f);
        f->set(f->effect().filterType2.id, 0.0f);
    }
    b.effect().oversample = false;
    const auto l = noise<double>(3000, 11), r = noise<double>(3000, 13);
    std::vector<double> aL, aR, bL, bR;
    a.process(l, r, aL, aR);
    b.process(l, r, bL, bR);
    EXPECT_EQ(aL, bL);
    EXPECT_EQ(aR, bR);
}

TEST(ModFilterProcess, InPlaceFloatDoubleAndBlockSplitAgree)
{
    const auto l32 = noise<float>(4096, 21), r32 = noise<float>(4096, 23);
    const std::vector<double> l64(l32.begin(), l32.end()), r64(r32.begin(), r32.end());

    for (const float wave : {0.0f, 1.0f, 2.0f, 3.0f}) {
        Fixture separate(44100), inPlace(44100), wide(44100), split(44100);
        for (Fixture* f : {&separate, &inPlace, &wide, &split})
            busy(*f, wave);

        std::vector<float> outL, outR;
        separate.process(l32, r32, outL, outR);

        std::vector<float> ipL = l32, ipR = r32;
        inPlace.processInPlace(ipL, ipR);
        EXPECT_EQ(ipL, outL);
        EXPECT_EQ(ipR, outR);

        std::vector<double> wL, wR;
        wide.process(l64, r64, wL, wR);
        for (std::size_t n = 0; n < l32.size(); ++n) {
            ASSERT_EQ(outL[n], static_cast<float>(wL[n])) << "frame " << n;
            ASSERT_EQ(outR[n], static_cast<float>(wR[n])) << "frame " << n;
        }

        // After a block that reaches the targets, blocks of any size give the
        // same output (the sine renormalises per block, so only the others).
        if (wave == 1.0f)
            continue;
        Fixture whole(44100);
        busy(whole, wave);
        const std::vector<double> warm(64, 0.0);
        std::vector<double> tmpL, tmpR;
        whole.process(warm, warm, tmpL, tmpR);
        split.process(warm, warm, tmpL, tmpR);
        std::vector<double> oneL, oneR;
        whole.process(l64, r64, oneL, oneR);
        std::size_t at = 0;
        for (const std::size_t size : {1u, 7u, 512u, 1000u, 2576u}) {
            const std::vector<double> partL(l64.begin() + at, l64.begin() + at + size);
            const std::vector<double> partR(r64.begin() + at, r64.begin() + at + size);
            split.process(partL, partR, tmpL, tmpR);
            for (std::size_t n = 0; n < size; ++n)
                ASSERT_NEAR(tmpL[n], oneL[at + n], 1e-12) << "wave " << wave << " frame " << at + n;
            at += size;
        }
        ASSERT_EQ(at, l64.size());
    }
}

TEST(ModFilterProcess, MissingBusesGiveSilence)
{
    Fixture f(44100);
    std::vector<float> l(16, 1.0f), r(16, 1.0f);
    float* ch[2] = {l.data(), r.data()};
    kiv::AudioBus<float> out{false, ch, 2};
    f.effect().process(static_cast<const kiv::AudioBus<float>*>(nullptr), &out, 16);
    for (const float v : l)
        EXPECT_EQ(v, 0.0f);

    kiv::AudioBus<float> mono{false, ch, 1};
    l.assign(16, 1.0f);
    f.effect().process(&mono, &out, 16);
    EXPECT_EQ(l[0], 0.0f);
    f.effect().process(static_cast<const kiv::AudioBus<float>*>(nullptr),
                     static_cast<kiv::AudioBus<float>*>(nullptr), 16);
}

TEST(ModFilterProcess, FullModulationOfEveryTypeStaysFinite)
{
    for (const std::int32_t rate : {44100, 192000}) {
        for (float type = 1.0f; type <= 11.0f; type += 1.0f) {
            Fixture f(rate);
            busy(f, 1.0f);
            f.set(f.effect().filterType1.id, type);
            f.set(f.effect().filterType2.id, type);
            f.set(f.effect().filterQ.id, 100.0f);
            f.set(f.effect().filterMod.id, 8.0f);
            f.set(f.effect().lfoRate.id, f.effect().lfoRate.max);
            // Unit 2 an octave above 22 kHz stays below the internal rate
            // (Comb- above it is unstable at high feedback).
            f.set(f.effect().filterOffset.id, 12.0f);
            f.set(f.effect().filterCutoff.id, f.effect().filterCutoff.max);
            const auto l = noise<float>(20000, 31);
            std::vector<float> outL, outR;
            f.process(l, l, outL, outR);
            for (std::size_t n = 0; n < outL.size(); ++n)
                ASSERT_TRUE(std::isfinite(outL[n]) && std::isfinite(outR[n]))
                    << "type " << type << " rate " << rate << " frame " << n;
        }
    }
}

} // namespace
