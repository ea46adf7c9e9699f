#pragma once
// Guard that turns on flush-to-zero and denormals-are-zero (MXCSR bits 0x8040)
// for its lifetime and restores the caller's exact register afterwards, so
// decaying recursive filters and feedback paths never slow down on denormals
// and the host's own mode is untouched outside the block.

#include <xmmintrin.h>

namespace kiv {

class ScopedFlushToZero {
public:
    ScopedFlushToZero() : saved(_mm_getcsr()) { _mm_setcsr(saved | 0x8040u); }
    ~ScopedFlushToZero() { _mm_setcsr(saved); }
    ScopedFlushToZero(const ScopedFlushToZero&) = delete;
    ScopedFlushToZero& operator=(const ScopedFlushToZero&) = delete;

private:
    unsigned int saved;
};

} // namespace kiv
