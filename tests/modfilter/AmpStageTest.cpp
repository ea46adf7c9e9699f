#include <cmath>

#include <gtest/gtest.h>

#include "effects/modfilter/AmpStage.h"

namespace {

using ModFilter::AmpStage;
using ModFilter::Pair;

TEST(AmpStage, PanLawCoefficients)
{
    struct Case {
        float db;
        double c2, c1, c0;
    };
    const Case cases[] = {
        {-6.0f, -0.0047288, -0.9929068, 0.9976356},
        {-3.0f, -0.5874593, -0.1188110, 0.7062703},
        {-9.0f, 0.8184018, -2.2276027, 1.4092009},
    };
    for (const Case& c : cases) {
        AmpStage amp;
        amp.setPanLaw(c.db);
        EXPECT_NEAR(amp.c2[0], c.c2, 1e-6) << c.db;
        EXPECT_NEAR(amp.c1[0], c.c1, 1e-6) << c.db;
        EXPECT_NEAR(amp.c0[0], c.c0, 1e-6) << c.db;
        EXPECT_EQ(amp.c2[1], amp.c2[0]);
        // Centre of a level sum of 2: exactly unity.
        EXPECT_EQ(amp.gain({0.0, 0.0}), (Pair{1.0, 1.0})) << c.db;
        // The channel whose level is 0 takes 0.5/d of the sum, the other nothing.
        const double d = static_cast<double>(kiv::dbToGain(c.db));
        amp.depth = {1.0, 1.0};
        const Pair g = amp.gain({1.0, 0.0});
        EXPECT_NEAR(g[0], 0.5 / d, 1e-12) << c.db;
        EXPECT_NEAR(g[1], 0.0, 1e-12) << c.db;
    }
}

TEST(AmpStage, FullDepthStopsShortOfSilence)
{
    AmpStage amp;
    amp.setDepth(1.0);
    EXPECT_EQ(amp.depth[0], 0.9999);
    amp.setPanLaw(-6.0f);
    const Pair g = amp.gain({1.0, 1.0});
    EXPECT_NEAR(g[0], 1e-4, 1e-15);
}

TEST(AmpStage, MonoLfoIsPlainAmplitudeModulation)
{
    AmpStage amp;
    amp.setPanLaw(-6.0f);
    amp.setDepth(0.5);
    for (const double v : {0.0, 0.1, 0.37, 0.5, 0.99, 1.0}) {
        const Pair g = amp.gain({v, v});
        const double a = 1.0 - v * amp.depth[0];
        EXPECT_NEAR(g[0], a, 1e-15) << v;
        EXPECT_EQ(g[1], g[0]);
    }
}

TEST(AmpStage, StereoLfoPansTowardsTheQuieterLevel)
{
    AmpStage amp;
    amp.setPanLaw(-3.0f);
    amp.setDepth(1.0);
    // Left level 1 - 0.2·0.9999, right 1 - 0.8·0.9999: the right share is the smaller.
    const Pair g = amp.gain({0.2, 0.8});
    EXPECT_GT(g[1], g[0]);
    const double aL = 1.0 - 0.2 * 0.9999;
    const double aR = 1.0 - 0.8 * 0.9999;
    const double S = aL + aR;
    auto law = [&](double s) { return ((amp.c2[0] * s + amp.c1[0]) * s + amp.c0[0]) * S; };
    EXPECT_EQ(g[0], law(aL / S));
    EXPECT_EQ(g[1], law(aR / S));
}

TEST(AmpStage, ZeroLevelSumFallsBackToTheLevels)
{
    // Values above 1/depth (negative seeds) can cancel the level sum; the
    // stage then gives the levels themselves instead of 0/0.
    AmpStage amp;
    amp.setPanLaw(-6.0f);
    amp.depth = {0.5, 0.5};
    EXPECT_EQ(amp.gain({2.0, 2.0}), (Pair{0.0, 0.0}));
    EXPECT_EQ(amp.gain({3.0, 1.0}), (Pair{-0.5, 0.5}));
}

} // namespace
