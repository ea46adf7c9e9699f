// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(ErosionAllocation, HandOverAndBlocksDoNotAllocate)
{
    ErosionTest::Harness h(48000);
    std::vector<float> l(256, 0.5f), r(256, -0.5f);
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
    EXPECT_EQ(block(), 0); // every id
    const struct {
        kiv::Parameter* p;
        float value;
    } changes[] = {{&h.effect.depth, 100}, {&h.effect.source, 1}, {&h.effect.frequency, 12.0f},
                   {&h.effect.q, 90},      {&h.effect.source, 2}, {&h.effect.mode, 1},
                   {&h.effect.source, 0},  {&h.effect.depth, 0}};
    for (const auto& c : changes) {
        h.set(*c.p, c.value);
        EXPECT_EQ(block(), 0) << c.p->name;
    }
    l[10] = std::numeric_limits<float>::quiet_NaN(); // the recovery does not allocate either
    h.set(h.effect.mode, 0);
    EXPECT_EQ(block(), 0);
}

} // namespace
