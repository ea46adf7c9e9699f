// Presonus::IGainReductionInfo, offered only by an effect that measures gain
// reduction.
#include <gtest/gtest.h>

#include <cmath>

#include <pslextensions/ipslgainreduction.h>

#include "tests/hosts/vst3/Vst3Host.h"
#include "tests/support/Bundles.h"
#include "tests/vst3/Probe.h"

namespace {

using namespace Steinberg;
using vst3host::Module;

TEST(GainReduction, IsReadAndClearedWhereTheEffectOffersIt)
{
    Module module(kivtest::vst3Path("kivMetered"));
    auto plugin = module.createInstance();
    // query returns an empty pointer when the interface is not offered, so ASSERT guards the calls
    // below.
    auto meter = plugin->query<Presonus::IGainReductionInfo>();
    ASSERT_TRUE(meter);
    plugin->prepare();
    // Nothing has been processed yet, so no reduction is reported.
    EXPECT_EQ(meter->getGainReductionValueInDb(), 0.0);

    plugin->setNormalized(probe::gain, 0.75); // -6 dB
    auto block = plugin->block<float>(32);
    plugin->process(block);
    const float linear = std::pow(10.0f, -6.0f / 20.0f);
    // A gain of -6 dB is 10^(-6/20) linear, and the reading is -20 * log10 of that, about 6 dB. It
    // is computed in float so it can be compared exactly.
    EXPECT_EQ(meter->getGainReductionValueInDb(), double(-20.0f * std::log10(linear)));
    EXPECT_EQ(meter->getGainReductionValueInDb(), 0.0) << "reading restarts the measurement";
}

TEST(GainReduction, IsNotOfferedOtherwise)
{
    Module module(kivtest::vst3Path("kivTestEffect"));
    auto plugin = module.createInstance();
    EXPECT_FALSE(plugin->query<Presonus::IGainReductionInfo>());
}

} // namespace
