// The ring a linear filter plays after a second of full-scale noise, against
// the one-pole low-pass y = (1 - p) x + p y worked out by hand: the noise
// leaves it an RMS of sqrt(v (1 - p)² (1 - p^2N) / (1 - p²)), v = 1/3, which
// falls by p a frame; it has ended once three times that is below -90 dBFS.

#include <gtest/gtest.h>

#include <cmath>

#include "kiv/EffectTraits.h"
#include "kiv/dsp/NoiseRing.h"

namespace {

kiv::LinearFilter onePole(double p)
{
    kiv::LinearFilter f;
    f.size = 1;
    f.a[0][0] = p;
    f.b[0] = (1.0 - p) * p; // s' = p y, y = s + (1 - p) x
    f.c[0] = 1.0;
    f.d = 1.0 - p;
    return f;
}

TEST(NoiseRing, OnePoleRingsAsWorkedOut)
{
    const double floorLevel = 3.1622776601683795e-5;
    for (const double p : {0.5, 0.99, 0.9995, -0.999}) {
        const std::uint32_t noise = 65536; // a power of two, as the sum takes it
        // The state after the noise: s = p y, so its RMS is |p| times y's.
        const double v = 1.0 / 3.0 * (1.0 - p) * (1.0 - p) * (1.0 - std::pow(p, 2.0 * noise)) / (1.0 - p * p);
        const double level = std::fabs(p) * std::sqrt(v);
        const double expected = std::ceil(std::log(3.0 * level / floorLevel) / -std::log(std::fabs(p)));
        const double got = kiv::noiseRingFrames(onePole(p), noise, std::fabs(p), false);
        EXPECT_NEAR(got, expected, 1.0) << p;
    }
}

TEST(NoiseRing, NothingBelowTheFloorAndForEverWithoutDecay)
{
    // A ring that a second of noise leaves far below -90 dBFS adds nothing,
    // however slowly it falls.
    kiv::LinearFilter slow = onePole(1.0 - 1e-7);
    slow.b[0] *= 1e-6;
    EXPECT_EQ(kiv::noiseRingFrames(slow, 48000, 1.0 - 1e-7, false), 0u);
    // A pole on the unit circle never falls.
    EXPECT_EQ(kiv::noiseRingFrames(onePole(1.0), 48000, 1.0, false), kiv::infiniteTail);
}

TEST(NoiseRing, FiltersInSeriesRingLongerThanEither)
{
    const kiv::LinearFilter a = onePole(0.99), b = onePole(0.995);
    const std::uint32_t both = kiv::noiseRingFrames(kiv::inSeries(a, b), 48000, 0.995, false);
    EXPECT_GT(both, kiv::noiseRingFrames(a, 48000, 0.99, false));
    EXPECT_GT(both, kiv::noiseRingFrames(b, 48000, 0.995, false));
}

} // namespace
