#pragma once
// Counts the heap operations of one thread while a HeapWatch is open on it.
// The test program replaces the global operator new and delete (every form)
// and, outside sanitizer builds, malloc, calloc, realloc, free and the aligned
// allocators, so allocations made inside a loaded plug-in library are seen too.

#include <cstddef>
#include <string>

namespace realtime {

class HeapWatch {
public:
    HeapWatch();
    ~HeapWatch();
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    std::size_t allocations() const;
    std::size_t frees() const;
    bool clean() const { return allocations() == 0 && frees() == 0; }
    // Where the first allocation or free came from ("symbol in library"), for
    // failure messages.
    std::string firstCaller() const;
};

// Whether the C allocator is counted too (not under ASan or TSan, which bring
// their own malloc).
bool countsMalloc();

} // namespace realtime
