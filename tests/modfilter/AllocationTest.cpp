// The audio path allocates nothing: every operator new of the test program is counted.

#include <vector>

#include <gtest/gtest.h>

#include "effects/modfilter/Plugin.h"
#include "tests/support/EffectHarness.h"
#include "tests/support/AllocationCount.h"

namespace {

TEST(ModFilterAllocation, ProcessAndParameterChangesAllocateNothing)
{
    kivtest::HandedOver<ModFilter::Plugin> f(44100);
    std::vector<float> l(512, 0.25f), r(512, -0.25f), outL, outR;
    outL.resize(512);
    outR.resize(512);
    std::vector<double> dl(512, 0.25), dr(512, -0.25), doutL(512), doutR(512);
    // Types 0 to 11 go to slot 1 and 11 down to 0 to slot 2, so every filter type is tried in both
    // slots; the wave cycles through 0 to 4.
    for (float type = 0.0f; type <= 11.0f; type += 1.0f) {
        f.effect().filterType1.store(type);
        f.effect().filterType2.store(11.0f - type);
        f.effect().lfoWave.store(std::fmod(type, 5.0f));
        f.host.transport.playing = true;
        f.host.transport.beatsValid = true;
        // The settings are stored outside the counted span; only the reaction to all 17 change
        // notices and one float block and one double block are counted.
        const long made = kivtest::allocationsDuring([&] {
            for (std::uint32_t id = 0; id < 17; ++id)
                f.effect().parameterChanged(id);
            f.process(l, r, outL, outR);
            f.process(dl, dr, doutL, doutR);
        });
        EXPECT_EQ(made, 0) << "type " << type;
    }
}

} // namespace
