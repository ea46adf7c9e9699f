// Counts heap allocations while the audio thread's work runs: parameter
// dispatch (every look-ahead setting included) and processing must not
// allocate once the sample rate is set.

#include <vector>

#include <gtest/gtest.h>

#include "effects/comp/Plugin.h"
#include "tests/support/EffectHost.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(CompAllocation, AudioThreadWorkNeverAllocates)
{
    for (const std::int32_t rate : {44100, 96000, 48000}) {
        kivtest::EffectHost host;
        Comp::Plugin effect{host};
        effect.setSampleRate(rate);
        effect.reset();
        std::vector<float> left(512, 0.3f), right(512, -0.7f);
        float* channels[] = {left.data(), right.data()};
        kiv::AudioBus<float> bus{false, channels, 2};
        // Posting ids grows the pending set on the main thread; not counted.
        for (const kiv::Parameter* p : effect.params)
            effect.postParameterChange(p->id);

        const long before = kivtest::threadAllocations();
        effect.dispatchPendingChanges(effect);
        for (const float setting : {5.0f, 0.0f, 3.0f, 5.0f, 1.0f, 4.0f}) {
            effect.limiterAttack.store(setting);
            effect.parameterChanged(effect.limiterAttack.id);
            effect.process(&bus, &bus, 512);
        }
        effect.gainReductionDb();
        EXPECT_EQ(kivtest::threadAllocations() - before, 0) << "rate " << rate;
    }
}

} // namespace
