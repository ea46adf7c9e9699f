// The built twTwinsweep library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): pass-through at the defaults, amplitude modulation that
// follows the host's tempo, CLAP modulation of the output gain and the VST3
// class id. Parameter texts, identity and state are the shared suites'
// (tests/deliverables, rows/twTwinsweep.h).

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/dsp/FastMath.h"
#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twTwinsweep.h"

namespace {

using namespace kivtest;
using Id = ModFilter::Plugin::Id;

template <class Host>
class TwTwinsweep : public ::testing::Test {};
TYPED_TEST_SUITE(TwTwinsweep, HostsOf<ModFilter::Plugin>, HostNames);

double triangleAt(double cycles)
{
    const double p = 2.0 * (cycles - std::floor(cycles));
    return p < 1.0 ? p : 2.0 - p;
}

TYPED_TEST(TwTwinsweep, DefaultsPassAudioThroughUnchanged)
{
    using Sample = typename TypeParam::Sample;
    for (const double rate : {44100.0, 96000.0}) {
        TypeParam host;
        host.activate(rate);
        for (int round = 0; round < 3; ++round) {
            Buses<Sample> in = filledBuses<Sample>(1, 512);
            for (std::size_t c = 0; c < 2; ++c)
                for (std::size_t i = 0; i < 512; ++i)
                    in[0][c][i] = static_cast<Sample>(
                        static_cast<float>(std::sin(0.013 * static_cast<double>(i + 512 * static_cast<std::size_t>(round)) +
                                                    static_cast<double>(c)) *
                                           0.8));
            EXPECT_EQ(host.process(in, 512), in) << rate << " Hz, round " << round;
        }
    }
}

// "1/4" at 120 beats per minute, 100 %: the level follows a triangle of one
// cycle per beat, down to 0.0001 of itself.
TYPED_TEST(TwTwinsweep, AmpModulationFollowsTheHostTempo)
{
    using Sample = typename TypeParam::Sample;
    TypeParam host;
    host.activate(44100.0);
    host.setShown(Id::LfoSync, 4.0f);
    host.setShown(Id::AmpMod, 100.0f);
    host.play(120.0);
    const Buses<Sample> out = host.process(stereo(std::vector<Sample>(44100, 0.5), std::vector<Sample>(44100, 0.5)), 490);
    for (std::size_t n = 0; n < 44100; ++n) {
        const double expected = 0.5 * (1.0 - triangleAt(static_cast<double>(n) / 22050.0) * 0.9999);
        ASSERT_NEAR(out[0][0][n], expected, 1e-6) << "frame " << n;
        ASSERT_EQ(out[0][1][n], out[0][0][n]);
    }
}

// CLAP modulation moves the output gain; the stored value stays.
TEST(TwTwinsweepClap, ModulationOffsetsMoveTheOutputGain)
{
    HostOf<ClapDriver, ModFilter::Plugin> clap;
    ASSERT_TRUE(clap.host.activate(48000.0));
    EventList events;
    events.paramMod(Id::Output, 6.0);
    Audio in = stereoPorts(1, 64, 0.25f), out = stereoPorts(1, 64);
    clap.host.processBlock(in, out, events);
    const double gain = static_cast<double>(kiv::dbToGain(6.0f));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(out[0].channels[0][i], static_cast<float>(0.25 * gain));
    EXPECT_EQ(*clap.host.paramValue(Id::Output), 0.0);
}

// "VST", 0xb493fa0c, "twtwinswe" in the Windows GUID layout.
TEST(TwTwinsweepVst3, ClassId)
{
    HostOf<Vst3Driver<float>, ModFilter::Plugin> vst3;
    const unsigned char cid[16] = {0xb4, 0x54, 0x53, 0x56, 0xfa, 0x93, 0x74, 0x0c,
                                   0x77, 0x74, 0x77, 0x69, 0x6e, 0x73, 0x77, 0x65};
    EXPECT_EQ(std::memcmp(vst3.module.classInfo2().cid, cid, 16), 0);
}

} // namespace
