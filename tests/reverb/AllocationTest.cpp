// The audio thread's work never allocates: blocks, every parameter change at
// its extremes (the largest room lengthens the diffusers, the longest
// pre-delay the pre-delay line), reset and the recovery from bad input.
// Every operator new of this test program is counted.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/reverb/Plugin.h"
#include "tests/support/BlockAllocations.h"
#include "tests/support/EffectHarness.h"

namespace {

TEST(ReverbAllocation, AudioThreadWorkDoesNotAllocate)
{
    for (const std::int32_t rate : {1, 44100, 192000}) {
        kivtest::EffectHarness<Reverb::Plugin> h(rate);
        kivtest::BlockAllocations block(h, 256, 0.3f, -0.3f);
        EXPECT_EQ(block(), 0) << rate;
        for (kiv::Parameter* p : h.effect().params) {
            for (const float stored : {p->max, p->min, p->max}) {
                h.post(*p, stored);
                EXPECT_EQ(block(), 0) << rate << " " << p->name << " " << stored;
            }
        }
        EXPECT_EQ(kivtest::allocationsDuring([&] { h.effect().reset(); }), 0) << rate;
        block.left[3] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(block(), 0) << rate << " recovery";
    }
}

} // namespace
