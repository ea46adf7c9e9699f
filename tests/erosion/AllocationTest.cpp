// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/erosion/Plugin.h"
#include "tests/support/BlockAllocations.h"
#include "tests/support/EffectHarness.h"

namespace {

TEST(ErosionAllocation, HandOverAndBlocksDoNotAllocate)
{
    kivtest::EffectHarness<Erosion::Plugin> h(48000);
    kivtest::BlockAllocations block(h, 256, 0.5f, -0.5f);
    EXPECT_EQ(block(), 0); // every id
    const struct {
        kiv::Parameter* p;
        float value;
    } changes[] = {{&h.effect().depth, 100}, {&h.effect().source, 1}, {&h.effect().frequency, 12.0f},
                   {&h.effect().q, 90},      {&h.effect().source, 2}, {&h.effect().mode, 1},
                   {&h.effect().source, 0},  {&h.effect().depth, 0}};
    for (const auto& c : changes) {
        h.post(*c.p, c.value);
        EXPECT_EQ(block(), 0) << c.p->name;
    }
    block.left[10] = std::numeric_limits<float>::quiet_NaN(); // the recovery does not allocate either
    h.post(h.effect().mode, 0);
    EXPECT_EQ(block(), 0);
}

} // namespace
