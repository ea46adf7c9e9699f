// The audio path never allocates: blocks of every type and size, and every
// parameter change handed over between them.
#include <gtest/gtest.h>

#include "effects/chorus/Plugin.h"
#include "tests/support/AllocationCount.h"
#include "tests/support/EffectHarness.h"

namespace {


TEST(ChorusAllocation, BlocksAndHandOversDoNotAllocate)
{
    kivtest::EffectHarness<Chorus::Plugin> h(96000);
    std::vector<float> l(4096, 0.25f), r(4096, -0.25f);
    float* channels[] = {l.data(), r.data()};
    // Input and output buses share the same channel arrays, so every block is processed in place.
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    std::vector<double> dl(512, 0.5), dr(512, 0.5);
    double* dchannels[] = {dl.data(), dr.data()};
    const kiv::AudioBus<double> din{false, dchannels, 2};
    kiv::AudioBus<double> dout{false, dchannels, 2};

    const long count = kivtest::allocationsDuring([&] {
        // Each of the six type values 0 to 5 is stored, then every parameter is reported as
        // changed before the blocks for that type are processed.
        for (float type = 0; type <= 5; ++type) {
            h.effect().type.store(type);
            for (kiv::Parameter* p : h.effect().params)
                h.effect().parameterChanged(p->id);
            // Sizes 0 and 1 cover the empty and single-frame blocks; 4096 is the whole float
            // buffer.
            for (const std::uint32_t n : {0u, 1u, 64u, 4096u})
                h.effect().process(&in, &out, n);
            h.effect().process(&din, &dout, 512);
        }
        // reset and tailFrames run inside the counted region too, so they must not allocate
        // either.
        h.effect().reset();
        (void)h.effect().tailFrames();
    });
    EXPECT_EQ(count, 0);
}

} // namespace
