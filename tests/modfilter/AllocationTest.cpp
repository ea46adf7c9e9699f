// The audio path allocates nothing: operator new counts while a scope is open.

#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "PluginHarness.h"

namespace {
thread_local bool counting = false;
thread_local int allocations = 0;

struct CountAllocations {
    CountAllocations() { counting = true, allocations = 0; }
    ~CountAllocations() { counting = false; }
};
} // namespace

void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(ModFilterAllocation, ProcessAndParameterChangesAllocateNothing)
{
    modfiltertest::Fixture f;
    std::vector<float> l(512, 0.25f), r(512, -0.25f), outL, outR;
    outL.resize(512);
    outR.resize(512);
    std::vector<double> dl(512, 0.25), dr(512, -0.25), doutL(512), doutR(512);
    for (float type = 0.0f; type <= 11.0f; type += 1.0f) {
        f.plugin.filterType1.store(type);
        f.plugin.filterType2.store(11.0f - type);
        f.plugin.lfoWave.store(std::fmod(type, 5.0f));
        f.host.transport.playing = true;
        f.host.transport.beatsValid = true;
        CountAllocations scope;
        for (std::uint32_t id = 0; id < 17; ++id)
            f.plugin.parameterChanged(id);
        f.run(l, r, outL, outR);
        f.run(dl, dr, doutL, doutR);
        EXPECT_EQ(allocations, 0) << "type " << type;
    }
}

} // namespace
