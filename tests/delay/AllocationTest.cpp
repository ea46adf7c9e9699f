// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(DelayAllocation, HandOverAndBlocksDoNotAllocate)
{
    delaytest::Harness h;
    h.host.transport.tempoValid = true;
    h.host.transport.tempo = 90.0f;
    std::vector<float> l(256, 0.3f), r(256, -0.3f);
    float* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    auto block = [&] {
        return kivtest::allocationsDuring([&] {
            h.effect.dispatchPendingChanges(h.effect);
            h.effect.process(&in, &out, 256);
            h.effect.process(&in, &out, 0);
        });
    };
    EXPECT_EQ(block(), 0);
    const struct {
        kiv::Parameter& p;
        float shown;
    } changes[] = {
        {h.effect.feedback, 80}, {h.effect.lowCut, 300},      {h.effect.highCut, 3000}, {h.effect.character, 1},
        {h.effect.modWave, 1},   {h.effect.modDepth, 60},     {h.effect.pingPong, 2},   {h.effect.delayBase, 1},
        {h.effect.input, 2},     {h.effect.delayFactorL, 3},  {h.effect.width, 20},     {h.effect.output, -3},
    };
    for (const auto& c : changes) {
        h.set(c.p, c.shown);
        EXPECT_EQ(block(), 0) << c.p.name;
    }
    l[7] = std::numeric_limits<float>::quiet_NaN(); // and the recovery
    EXPECT_EQ(block(), 0);
}

} // namespace
