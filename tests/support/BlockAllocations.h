#pragma once
// The heap allocations of one block of an effect as an adapter runs it: the
// hand-over, a block in place on one stereo float bus, then an empty block.
// The allocation counter (kiv_counting_new) must be linked in.
//
//   kivtest::EffectHarness<Delay::Plugin> h;
//   kivtest::BlockAllocations block(h, 256, 0.3f, -0.3f);
//   h.postShown(h.effect().feedback, 80);
//   EXPECT_EQ(block(), 0);

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/AudioBus.h"
#include "tests/support/AllocationCount.h"

namespace kivtest {

template <class Harness>
class BlockAllocations {
public:
    BlockAllocations(Harness& harness, std::uint32_t frames, float leftValue, float rightValue)
        : harness(harness), frames(frames), left(frames, leftValue), right(frames, rightValue)
    {
    }

    long operator()()
    {
        float* channels[] = {left.data(), right.data()};
        const kiv::AudioBus<float> in{false, channels, 2};
        kiv::AudioBus<float> out{false, channels, 2};
        return allocationsDuring([&] {
            harness.handOver();
            harness.effect().process(&in, &out, frames);
            harness.effect().process(&in, &out, 0);
        });
    }

    Harness& harness;
    const std::uint32_t frames;
    // The block's buffers, input and output at once; a test may plant a value.
    std::vector<float> left;
    std::vector<float> right;
};

// Blocks at defaults, then with each parameter in turn posted at the top of
// its stored range, then a reset: none of them allocates.
template <class Harness>
void expectNoAllocationAtAnyMaximum(Harness& harness)
{
    BlockAllocations block(harness, 256, 0.3f, -0.7f);
    EXPECT_EQ(block(), 0);
    for (kiv::Parameter* p : harness.effect().params) {
        harness.post(*p, p->max);
        EXPECT_EQ(block(), 0) << p->name;
    }
    EXPECT_EQ(allocationsDuring([&] { harness.effect().reset(); }), 0);
}

} // namespace kivtest
