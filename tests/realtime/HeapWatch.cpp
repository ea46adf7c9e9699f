/*
 * Replaces the global allocation functions so that the heap operations of the current thread can
 * be counted while a HeapWatch is open. Every replacement records through noteAllocation or
 * noteFree, which do nothing unless the thread-local watching flag is set. The replacements then
 * forward to glibc's __libc_* entry points, or in ASan or TSan builds, where the malloc family is
 * not replaced, to the standard C allocator. Opening a HeapWatch resets the counters and sets the
 * flag, and closing it clears the flag. The address of the first counted operation is kept so
 * firstCaller can name its library and offset.
 */
#include "tests/realtime/HeapWatch.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <new>

// GCC names sanitizer builds by macros, clang by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KIV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Set when either sanitizer is detected; it selects which allocator path compiles below.
#define KIV_SANITIZED 1
#endif
#endif
#ifndef KIV_SANITIZED
// Without a sanitizer the malloc family is replaced as well.
#define KIV_SANITIZED 0
#endif

namespace {

// Plain thread-locals: the counting path must itself neither allocate nor lock.
thread_local bool watching = false;
// Only opening a watch resets these, so the counts can still be read after it closes.
thread_local std::size_t allocationCount = 0;
thread_local std::size_t freeCount = 0;
// Return address of the first counted operation, whether an allocation or a free.
thread_local void* firstCallerAddress = nullptr;

inline void noteAllocation(void* caller)
{
    if (!watching)
        return;
    // The sum is zero only before the first count, so only the first operation records its caller.
    if (allocationCount + freeCount == 0)
        firstCallerAddress = caller;
    ++allocationCount;
}

inline void noteFree(void* p, void* caller)
{
    // Freeing null is not counted, since free and delete do nothing with it.
    if (!watching || !p)
        return;
    if (allocationCount + freeCount == 0)
        firstCallerAddress = caller;
    ++freeCount;
}

} // namespace

#if !KIV_SANITIZED
extern "C" {
// glibc's internal allocators: the replaced malloc family forwards to these directly and so does
// not call itself again.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}
#endif

namespace {

inline void* rawAllocate(std::size_t size)
{
#if KIV_SANITIZED
    // Under sanitizers malloc is not replaced, so this forwarding call is not counted a second
    // time.
    return std::malloc(size);
#else
    return __libc_malloc(size);
#endif
}

inline void* rawAllocateAligned(std::size_t size, std::size_t alignment)
{
#if KIV_SANITIZED
    void* p = nullptr;
    // Returns null on any error.
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
#else
    // Takes the alignment first, the reverse of this function's arguments.
    return __libc_memalign(alignment, size);
#endif
}

inline void rawFree(void* p)
{
#if KIV_SANITIZED
    std::free(p);
#else
    __libc_free(p);
#endif
}

void* allocateOrThrow(std::size_t size, void* caller)
{
    noteAllocation(caller);
    // A zero-size request asks for 1 byte, so operator new still returns a distinct non-null
    // pointer; on failure it throws, as throwing operator new must.
    if (void* p = rawAllocate(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment, void* caller)
{
    // The count is made before the attempt, so a failed allocation is counted too.
    noteAllocation(caller);
    if (void* p = rawAllocateAligned(size ? size : 1, static_cast<std::size_t>(alignment)))
        return p;
    throw std::bad_alloc();
}

void* allocateOrNull(std::size_t size, void* caller) noexcept
{
    noteAllocation(caller);
    // The nothrow forms return null on failure instead of throwing.
    return rawAllocate(size ? size : 1);
}

void* allocateAlignedOrNull(std::size_t size, std::align_val_t alignment, void* caller) noexcept
{
    noteAllocation(caller);
    return rawAllocateAligned(size ? size : 1, static_cast<std::size_t>(alignment));
}

void release(void* p, void* caller) noexcept
{
    // Counted before the memory is freed.
    noteFree(p, caller);
    rawFree(p);
}

} // namespace

// The replacements must be visible to the plug-in libraries that the tests
// load, despite the project's hidden default visibility.
#define KIV_REPLACEMENT __attribute__((visibility("default"), noinline))


// __builtin_return_address(0) is the address in the code that called operator new; noinline keeps
// this function a real frame, so the address lands in the caller.
KIV_REPLACEMENT void* operator new(std::size_t n) { return allocateOrThrow(n, __builtin_return_address(0)); }
KIV_REPLACEMENT void* operator new[](std::size_t n)
{
    return allocateOrThrow(n, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    return allocateOrNull(n, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    return allocateOrNull(n, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new(std::size_t n, std::align_val_t a)
{
    return allocateAlignedOrThrow(n, a, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new[](std::size_t n, std::align_val_t a)
{
    return allocateAlignedOrThrow(n, a, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull(n, a, __builtin_return_address(0));
}
KIV_REPLACEMENT void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocateAlignedOrNull(n, a, __builtin_return_address(0));
}

// Every delete form ignores size and alignment and frees through release, which accepts both plain
// and aligned blocks.
KIV_REPLACEMENT void operator delete(void* p) noexcept { release(p, __builtin_return_address(0)); }
KIV_REPLACEMENT void operator delete[](void* p) noexcept { release(p, __builtin_return_address(0)); }
KIV_REPLACEMENT void operator delete(void* p, std::size_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete[](void* p, std::size_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete(void* p, const std::nothrow_t&) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete(void* p, std::align_val_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p, __builtin_return_address(0));
}
KIV_REPLACEMENT void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    release(p, __builtin_return_address(0));
}

#if !KIV_SANITIZED
extern "C" {
// The C forms forward the size unchanged, without the zero-size adjustment of operator new.
KIV_REPLACEMENT void* malloc(std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    return __libc_malloc(n);
}
KIV_REPLACEMENT void* calloc(std::size_t count, std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    return __libc_calloc(count, n);
}
KIV_REPLACEMENT void* realloc(void* p, std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    // realloc counts as one allocation and no free, even when p is null; malloc, realloc and
    // posix_memalign therefore count 3 allocations.
    return __libc_realloc(p, n);
}
KIV_REPLACEMENT void free(void* p)
{
    // Only a non-null pointer is counted.
    noteFree(p, __builtin_return_address(0));
    __libc_free(p);
}
KIV_REPLACEMENT void* memalign(std::size_t alignment, std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    return __libc_memalign(alignment, n);
}
KIV_REPLACEMENT void* aligned_alloc(std::size_t alignment, std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    // Served by memalign.
    return __libc_memalign(alignment, n);
}
KIV_REPLACEMENT int posix_memalign(void** out, std::size_t alignment, std::size_t n)
{
    noteAllocation(__builtin_return_address(0));
    // Alignments below pointer size or not a power of two are refused, e.g. 48 gives 48 & 47 = 32,
    // nonzero; the attempt has already been counted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return 22; // EINVAL
    void* p = __libc_memalign(alignment, n);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    // out is written only when the allocation succeeds.
    return 0;
}
}
#endif

namespace realtime {

HeapWatch::HeapWatch()
{
    // The counters belong to the thread, so opening a watch also restarts the counts of any other
    // watch open on it.
    allocationCount = 0;
    freeCount = 0;
    firstCallerAddress = nullptr;
    watching = true;
}

// Stops counting but keeps the counts.
HeapWatch::~HeapWatch() { watching = false; }

std::size_t HeapWatch::allocations() const { return allocationCount; }
std::size_t HeapWatch::frees() const { return freeCount; }

std::string HeapWatch::firstCaller() const
{
    const void* address = firstCallerAddress;
    if (!address)
        return "nowhere";
    // Counting is paused during dladdr and the string building, then restored, so the lookup's own
    // heap use is not reported.
    const bool was = watching;
    watching = false;
    // Plug-in libraries export only their entry points, so the library and
    // offset (for addr2line) say more than the nearest exported symbol.
    Dl_info info{};
    std::string where = "an unknown address";
    if (dladdr(address, &info) != 0 && info.dli_fname) {
        char offset[32];
        // The offset from the library's load base, e.g. base 0x7f0000000000 and address
        // 0x7f0000001a30 give +0x1a30.
        std::snprintf(offset, sizeof offset, "+0x%zx",
                      static_cast<std::size_t>(static_cast<const char*>(address) -
                                               static_cast<const char*>(info.dli_fbase)));
        where = std::string(info.dli_fname) + offset;
        // The nearest symbol dladdr found, which with hidden visibility may lie well before the
        // address.
        if (info.dli_sname)
            where += std::string(" (after ") + info.dli_sname + ")";
    }
    watching = was;
    return where;
}

// True only in builds where the malloc family above is compiled in.
bool countsMalloc() { return !KIV_SANITIZED; }

} // namespace realtime
