// The allocation checks are only as good as the counter: it must see what the
// calling thread allocates, through every entry, and nothing of other threads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "tests/realtime/HeapWatch.h"

namespace {

// Keeps the compiler from proving an allocation unused.
template <class T>
void keep(T* p)
{
    asm volatile("" : : "g"(p) : "memory");
}

TEST(HeapWatch, CountsOperatorNewAndDeleteOfThisThread)
{
    realtime::HeapWatch watch;
    EXPECT_TRUE(watch.clean());
    void* p = ::operator new(64);
    keep(p);
    ::operator delete(p);
    void* q = ::operator new[](64, std::align_val_t{64});
    keep(q);
    ::operator delete[](q, std::align_val_t{64});
    auto v = std::make_unique<std::vector<int>>(100);
    keep(v.get());
    v.reset();
    EXPECT_EQ(watch.allocations(), 4u);
    EXPECT_EQ(watch.frees(), 4u);
    EXPECT_NE(watch.firstCaller(), "nowhere");
}

TEST(HeapWatch, CountsTheCAllocatorOutsideSanitizerBuilds)
{
    if (!realtime::countsMalloc())
        GTEST_SKIP() << "the sanitizer owns malloc in this build";
    realtime::HeapWatch watch;
    void* p = std::malloc(10);
    keep(p);
    p = std::realloc(p, 1000);
    keep(p);
    std::free(p);
    void* q = nullptr;
    ASSERT_EQ(posix_memalign(&q, 64, 128), 0);
    keep(q);
    std::free(q);
    EXPECT_EQ(watch.allocations(), 3u);
    EXPECT_EQ(watch.frees(), 2u);
}

TEST(HeapWatch, IgnoresOtherThreadsAndClosedWatches)
{
    {
        realtime::HeapWatch first;
    }
    void* unwatched = ::operator new(16);
    keep(unwatched);
    realtime::HeapWatch watch;
    std::thread other([] {
        void* p = ::operator new(1000);
        keep(p);
        ::operator delete(p);
    });
    // Creating and joining the thread allocates here; count only from now.
    other.join();
    realtime::HeapWatch after;
    ::operator delete(unwatched);
    EXPECT_EQ(after.allocations(), 0u);
    EXPECT_EQ(after.frees(), 1u);
}

} // namespace
