// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(CrusherAllocation, HandOverAndBlocksDoNotAllocate)
{
    CrusherTest::Harness h;
    std::vector<double> l(256, 0.3), r(256, -0.3);
    double* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<double> in{false, channels, 2};
    kiv::AudioBus<double> out{false, channels, 2};
    // Each call hands over pending parameter changes, runs a full block and an empty one, and
    // returns how many allocations this thread made meanwhile.
    auto block = [&] {
        const long before = kivtest::threadAllocations();
        h.effect.dispatchPendingChanges(h.effect);
        h.effect.process(&in, &out, 256);
        h.effect.process(&in, &out, 0);
        return kivtest::threadAllocations() - before;
    };
    EXPECT_EQ(block(), 0);
    // Changing a parameter between blocks makes the next hand-over carry a real change.
    h.set(h.effect.resolution, 3.5f);
    EXPECT_EQ(block(), 0);
    h.set(h.effect.decimate, 555.0f);
    EXPECT_EQ(block(), 0);
}

} // namespace
