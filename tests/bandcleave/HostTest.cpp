// The built twBandcleave library in both test hosts (CLAP; VST3 with 32- and
// 64-bit samples): band shapes, the allpass sum, the zeros of the third
// output in two-band mode, and stability of splits at the Nyquist frequency.
// Ports, buses, identity, state and every-frame-written checks are the
// shared suites' (tests/deliverables, rows/twBandcleave.h).

#include <cmath>
#include <numbers>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/bandcleave/Response.h"
#include "tests/deliverables/HostsOf.h"
#include "tests/deliverables/rows/twBandcleave.h"

namespace {

using namespace BandcleaveTest;
using kivtest::Buses;
using Id = Bandcleave::Plugin::Id;

template <class Host>
class TwBandcleave : public ::testing::Test {};
TYPED_TEST_SUITE(TwBandcleave, kivtest::HostsOf<Bandcleave::Plugin>, kivtest::HostNames);

constexpr double rate = 48000.0;

// The crossover set to a mode ("Split Freq 2" at its top for two bands), then
// both input channels through; the three stereo outputs in double precision.
template <class Host>
Buses<double> run(const Mode& mode, double sampleRate, const std::vector<double>& left, const std::vector<double>& right)
{
    using Sample = typename Host::Sample;
    Host host;
    host.activate(sampleRate);
    host.setShown(Id::FilterOrder, mode.order4 ? 1.0f : 0.0f);
    host.setShown(Id::SplitFreq1, static_cast<float>(mode.split1));
    host.setShown(Id::SplitFreq2, mode.threeBand ? static_cast<float>(mode.split2) : 22000.0f);
    const Buses<Sample> in = kivtest::stereo(std::vector<Sample>(left.begin(), left.end()),
                                             std::vector<Sample>(right.begin(), right.end()));
    return kivtest::convertBuses<double>(host.process(in, 1024));
}

// 32-bit outputs round every sample; splits arrive through the hosts' value
// mapping in single precision.
template <class Host>
constexpr double tolerance = std::is_same_v<typename Host::Sample, double> ? 1e-6 : 2e-5;

const Mode modes[] = {{false, false, 300, 3000}, {false, true, 300, 3000}, {true, false, 300, 3000},
                      {true, true, 300, 3000}};

TYPED_TEST(TwBandcleave, BandsFollowTheirClosedFormsAndSumToAnAllpass)
{
    std::vector<double> impulse(8192, 0.0);
    impulse[0] = 1.0;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(::testing::Message() << mode);
        const Buses<double> out = run<TypeParam>(mode, rate, impulse, impulse);
        ASSERT_EQ(out.size(), 3u);
        for (std::size_t bus = 0; bus < 3; ++bus)
            ASSERT_EQ(out[bus][0], out[bus][1]) << "bus " << bus;

        const double tol = tolerance<TypeParam>;
        const Response sum = add(add(out[0][0], out[1][0]), out[2][0]);
        for (double f = 10.0; f < rate / 2; f *= 1.25)
            EXPECT_NEAR(std::abs(transfer(sum, f, rate)), 1.0, tol) << "sum at " << f << " Hz";

        const int order = mode.order4 ? 4 : 2;
        const double g1 = std::tan(std::numbers::pi * mode.split1 / rate);
        const double g2 = std::tan(std::numbers::pi * mode.split2 / rate);
        for (const double f : {60.0, 300.0, 1000.0, 3000.0, 9000.0, 20000.0}) {
            const auto b1 = lrMagnitudes(order, g1, f, rate);
            const auto b2 = lrMagnitudes(order, g2, f, rate);
            const double expected[3] = {b1.low, mode.threeBand ? b2.low * b1.high : b1.high,
                                        mode.threeBand ? b2.high * b1.high : 0.0};
            for (std::size_t bus = 0; bus < 3; ++bus)
                EXPECT_NEAR(std::abs(transfer(out[bus][0], f, rate)), expected[bus], tol)
                    << "bus " << bus << " at " << f << " Hz";
        }
    }
}

// Two bands: the upper band on the second output, explicit zeros on the third.
TYPED_TEST(TwBandcleave, TwoBandsWriteZerosToTheThirdOutput)
{
    std::vector<double> left(1000), right(1000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = std::sin(0.003 * double(i * i));
        right[i] = 0.5 * std::cos(0.7 * double(i));
    }
    for (const bool order4 : {false, true}) {
        SCOPED_TRACE(order4 ? "fourth order" : "second order");
        const Buses<double> out = run<TypeParam>(Mode{order4, false, 1000, 22000}, rate, left, right);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(out[2][c], std::vector<double>(left.size(), 0.0)) << "channel " << c;
            EXPECT_NE(out[1][c], std::vector<double>(left.size(), 0.0)) << "channel " << c;
        }
    }
}

// "Split Freq 1" at its top (22000 Hz) and "Split Freq 2" at or just below it
// pass the Nyquist frequency at 22.05 and 44.1 kHz; a full-scale signal at the
// Nyquist frequency must come out finite and bounded.
TYPED_TEST(TwBandcleave, HighSplitsStayFiniteAtLowSampleRates)
{
    std::vector<double> nyquist(1 << 15);
    for (std::size_t i = 0; i < nyquist.size(); ++i)
        nyquist[i] = (i & 1) ? 1.0 : -1.0;
    for (const double sampleRate : {22050.0, 44100.0})
        for (const bool order4 : {false, true})
            for (const bool threeBand : {false, true}) {
                const Mode mode{order4, threeBand, 22000.0, 21800.0};
                const Buses<double> out = run<TypeParam>(mode, sampleRate, nyquist, nyquist);
                for (const auto& bus : out)
                    for (const auto& channel : bus)
                        for (const double s : channel)
                            ASSERT_TRUE(std::isfinite(s) && std::abs(s) < 4.0) << sampleRate << " Hz, " << mode;
            }
}

} // namespace
