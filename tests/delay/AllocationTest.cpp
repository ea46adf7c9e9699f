// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "effects/delay/Plugin.h"
#include "tests/support/BlockAllocations.h"
#include "tests/support/EffectHarness.h"

namespace {

TEST(DelayAllocation, HandOverAndBlocksDoNotAllocate)
{
    kivtest::EffectHarness<Delay::Plugin> h(44100);
    // The host reports a valid tempo of 90 before any block is run.
    h.host.transport.tempoValid = true;
    h.host.transport.tempo = 90.0f;
    // Each call runs one 256-frame block with inputs 0.3 and -0.3 and returns how many allocations
    // it made.
    kivtest::BlockAllocations block(h, 256, 0.3f, -0.3f);
    EXPECT_EQ(block(), 0);
    const struct {
        kiv::Parameter& p;
        float shown;
    } changes[] = {
        {h.effect().feedback, 80}, {h.effect().lowCut, 300},      {h.effect().highCut, 3000}, {h.effect().character, 1},
        {h.effect().modWave, 1},   {h.effect().modDepth, 60},     {h.effect().pingPong, 2},   {h.effect().delayBase, 1},
        {h.effect().input, 2},     {h.effect().delayFactorL, 3},  {h.effect().width, 20},     {h.effect().output, -3},
    };
    for (const auto& c : changes) {
        // Every change is posted on its own and followed by a block, so a failure names the
        // parameter whose hand-over allocated.
        h.postShown(c.p, c.shown);
        EXPECT_EQ(block(), 0) << c.p.name;
    }
    // A NaN in the input must not cause an allocation, either in that block or in the recovery
    // that follows.
    block.left[7] = std::numeric_limits<float>::quiet_NaN(); // and the recovery
    EXPECT_EQ(block(), 0);
}

} // namespace
