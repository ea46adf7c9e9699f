// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(StereokitAllocation, HandOverAndBlocksDoNotAllocate)
{
    StereokitTest::Harness h(48000);
    // Reserved before counting, so the host recording latency reports inside a counted block does
    // not allocate.
    h.host.latencies.reserve(16);
    std::vector<float> l(256, 0.5f), r(256, -0.5f);
    // Input and output share the same buffers, so processing is in place.
    float* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    // Counts allocations on this thread across dispatching pending changes, a 256-frame block and
    // a zero-frame block.
    auto block = [&] {
        const long before = kivtest::threadAllocations();
        h.effect.dispatchPendingChanges(h.effect);
        h.effect.process(&in, &out, 256);
        h.effect.process(&in, &out, 0);
        return kivtest::threadAllocations() - before;
    };
    EXPECT_EQ(block(), 0); // every id
    const struct {
        kiv::Parameter* p;
        float value;
    } changes[] = {{&h.effect.delayL, -20}, {&h.effect.link, 0}, {&h.effect.delayR, 50},
                   {&h.effect.width, 0},    {&h.effect.gain, 6}, {&h.effect.flip, 1}};
    for (const auto& c : changes) {
        h.set(*c.p, c.value);
        EXPECT_EQ(block(), 0) << c.p->name;
    }
    // Confirms the latency-reporting path actually ran while allocations were counted.
    EXPECT_FALSE(h.host.latencies.empty());
}

} // namespace
