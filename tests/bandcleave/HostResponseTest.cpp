// The built twBandcleave library through both test hosts: band shapes, the
// allpass sum, the silent third output in two-band mode, and stability of
// splits at the Nyquist frequency.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>
#include <vector>

#include "tests/bandcleave/HostRuns.h"
#include "tests/bandcleave/Response.h"

namespace {

using namespace BandcleaveTest;

constexpr double rate = 48000.0;
const Host hosts[] = {Host::Vst3Float, Host::Vst3Double, Host::Clap};

// 32-bit outputs round every sample; splits arrive through the hosts' value
// mapping in single precision.
double toleranceFor(Host host) { return host == Host::Vst3Double ? 1e-6 : 2e-5; }

class HostResponses : public ::testing::TestWithParam<std::tuple<Host, Mode>> {};

TEST_P(HostResponses, BandsFollowTheirClosedFormsAndSumToAnAllpass)
{
    const auto [host, mode] = GetParam();
    std::vector<double> impulse(8192, 0.0);
    impulse[0] = 1.0;
    const BusOutputs out = runBlock(host, mode, rate, impulse, impulse);
    for (int bus = 0; bus < 3; ++bus)
        ASSERT_EQ(out[bus][0], out[bus][1]) << "bus " << bus;

    const double tolerance = toleranceFor(host);
    const Response sum = add(add(out[0][0], out[1][0]), out[2][0]);
    for (double f = 10.0; f < rate / 2; f *= 1.25)
        EXPECT_NEAR(std::abs(transfer(sum, f, rate)), 1.0, tolerance) << "sum at " << f << " Hz";

    const int order = mode.order4 ? 4 : 2;
    const double g1 = std::tan(std::numbers::pi * mode.split1 / rate);
    const double g2 = std::tan(std::numbers::pi * mode.split2 / rate);
    for (const double f : {60.0, 300.0, 1000.0, 3000.0, 9000.0, 20000.0}) {
        const auto b1 = lrMagnitudes(order, g1, f, rate);
        const auto b2 = lrMagnitudes(order, g2, f, rate);
        const double expected[3] = {b1.low, mode.threeBand ? b2.low * b1.high : b1.high,
                                    mode.threeBand ? b2.high * b1.high : 0.0};
        for (int bus = 0; bus < 3; ++bus)
            EXPECT_NEAR(std::abs(transfer(out[bus][0], f, rate)), expected[bus], tolerance)
                << "bus " << bus << " at " << f << " Hz";
    }
}

const Mode modes[] = {{false, false, 300, 3000}, {false, true, 300, 3000}, {true, false, 300, 3000},
                      {true, true, 300, 3000}};

INSTANTIATE_TEST_SUITE_P(Bandcleave, HostResponses,
                         ::testing::Combine(::testing::ValuesIn(hosts), ::testing::ValuesIn(modes)));

// Two bands: the upper band on the second output, explicit zeros on the third.
class HostTwoBands : public ::testing::TestWithParam<std::tuple<Host, bool>> {};

TEST_P(HostTwoBands, WriteZerosToTheThirdOutput)
{
    const auto [host, order4] = GetParam();
    std::vector<double> left(1000), right(1000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(0.003 * double(i * i));
        right[i] = 0.5 * std::cos(0.7 * double(i));
    }
    const BusOutputs out = runBlock(host, Mode{order4, false, 1000, 22000}, rate, left, right);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(out[2][c], std::vector<double>(left.size(), 0.0)) << "channel " << c;
        EXPECT_NE(out[1][c], std::vector<double>(left.size(), 0.0)) << "channel " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Bandcleave, HostTwoBands, ::testing::Combine(::testing::ValuesIn(hosts), ::testing::Bool()));

// "Split Freq 1" at its top (22000 Hz) and "Split Freq 2" at or just below it
// pass the Nyquist frequency at 22.05 and 44.1 kHz; a full-scale signal at the
// Nyquist frequency must come out finite and bounded.
class HighSplits : public ::testing::TestWithParam<Host> {};

TEST_P(HighSplits, StayFiniteAtLowSampleRates)
{
    const Host host = GetParam();
    std::vector<double> nyquist(1 << 15);
    for (std::size_t i = 0; i < nyquist.size(); ++i)
        nyquist[i] = (i & 1) ? 1.0 : -1.0;
    for (const double sampleRate : {22050.0, 44100.0})
        for (const bool order4 : {false, true})
            for (const bool threeBand : {false, true}) {
                const Mode mode{order4, threeBand, 22000.0, 21800.0};
                const BusOutputs out = runBlock(host, mode, sampleRate, nyquist, nyquist);
                for (const auto& bus : out)
                    for (const auto& channel : bus)
                        for (const double s : channel)
                            ASSERT_TRUE(std::isfinite(s) && std::abs(s) < 4.0) << sampleRate << " Hz, " << mode;
            }
}

INSTANTIATE_TEST_SUITE_P(Bandcleave, HighSplits, ::testing::ValuesIn(hosts));

} // namespace
