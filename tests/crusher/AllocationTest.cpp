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

TEST(CrusherAllocation, HandOverAndBlocksDoNotAllocate)
{
    CrusherTest::Harness h;
    std::vector<double> l(256, 0.3), r(256, -0.3);
    double* channels[] = {l.data(), r.data()};
    const kiv::AudioBus<double> in{false, channels, 2};
    kiv::AudioBus<double> out{false, channels, 2};
    auto block = [&] {
        const long before = allocations.load();
        h.effect.dispatchPendingChanges(h.effect);
        h.effect.process(&in, &out, 256);
        h.effect.process(&in, &out, 0);
        return allocations.load() - before;
    };
    EXPECT_EQ(block(), 0);
    h.set(h.effect.resolution, 3.5f);
    EXPECT_EQ(block(), 0);
    h.set(h.effect.decimate, 555.0f);
    EXPECT_EQ(block(), 0);
}

} // namespace
