#pragma once
// Heap allocations made by the calling thread, counted by the replaced
// operator new of kiv_counting_new (link it into the test program; calls from
// a loaded plug-in library bind to the same replacements).

#include <utility>

namespace kivtest {

long threadAllocations();

// Allocations the calling thread made while running f.
template <class F>
long allocationsDuring(F&& f)
{
    const long before = threadAllocations();
    std::forward<F>(f)();
    return threadAllocations() - before;
}

} // namespace kivtest
