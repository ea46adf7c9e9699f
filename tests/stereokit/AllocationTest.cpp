// Parameter hand-over and block processing never allocate: every operator new
// of this test program is counted.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "Harness.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(StereokitAllocation, HandOverAndBlocksDoNotAllocate)
{
    StereokitTest::Harness h(48000);
    h.host.latencies.reserve(16);
    std::vector<float> l(256, 0.5f), r(256, -0.5f);
    float* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<float> in{false, channels, 2};
    kiv::AudioBus<float> out{false, channels, 2};
    auto block = [&] {
        const long before = allocations.load();
        h.effect.dispatchPendingChanges(h.effect);
        h.effect.process(&in, &out, 256);
        h.effect.process(&in, &out, 0);
        return allocations.load() - before;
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
    EXPECT_FALSE(h.host.latencies.empty());
}

} // namespace
