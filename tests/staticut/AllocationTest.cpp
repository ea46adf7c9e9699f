// Parameter hand-over and block processing never allocate.
#include <vector>

#include <gtest/gtest.h>

#include "effects/staticut/Plugin.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EffectRunner.h"

namespace {

TEST(StaticutAllocation, HandOverAndBlocksDoNotAllocate)
{
    kivtest::EffectRunner<Staticut::Plugin> r;
    std::vector<float> l(256, 0.3f), rr(256, -0.7f);
    float* channels[] = {l.data(), rr.data()};
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    auto block = [&] {
        return kivtest::allocationsDuring([&] {
            r.handOver();
            r.effect.process(&in, &out, 256);
            r.effect.process(&in, &out, 0);
        });
    };
    EXPECT_EQ(block(), 0);
    for (kiv::Parameter* p : r.effect.params) {
        r.set(*p, p->toExternal(p->max));
        EXPECT_EQ(block(), 0) << p->name;
    }
    EXPECT_EQ(kivtest::allocationsDuring([&] { r.effect.reset(); }), 0);
}

} // namespace
