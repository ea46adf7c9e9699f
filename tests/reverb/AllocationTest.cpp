// The audio thread's work never allocates: blocks, every parameter change at
// its extremes (the largest room lengthens the diffusers, the longest
// pre-delay the pre-delay line), reset and the recovery from bad input.
// Every operator new of this test program is counted.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tests/reverb/Harness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(ReverbAllocation, AudioThreadWorkDoesNotAllocate)
{
    for (const std::int32_t rate : {1, 44100, 192000}) {
        ReverbTest::Harness h(rate);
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
        EXPECT_EQ(block(), 0) << rate;
        for (kiv::Parameter* p : h.effect.params) {
            for (const float stored : {p->max, p->min, p->max}) {
                p->store(stored);
                h.effect.postParameterChange(p->id);
                EXPECT_EQ(block(), 0) << rate << " " << p->name << " " << stored;
            }
        }
        EXPECT_EQ(kivtest::allocationsDuring([&] { h.effect.reset(); }), 0) << rate;
        l[3] = std::numeric_limits<float>::quiet_NaN();
        EXPECT_EQ(block(), 0) << rate << " recovery";
    }
}

} // namespace
