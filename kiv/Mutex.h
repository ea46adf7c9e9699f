#pragma once
// Exclusive lock with a non-blocking try-lock: the audio thread only ever
// tries it. On Windows a slim reader/writer lock in exclusive mode.

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <mutex>
#endif

namespace kiv {

#ifdef _WIN32
class Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;
    void lock() { AcquireSRWLockExclusive(&srw); }
    bool try_lock() { return TryAcquireSRWLockExclusive(&srw) != 0; }
    void unlock() { ReleaseSRWLockExclusive(&srw); }

private:
    SRWLOCK srw = SRWLOCK_INIT;
};
#else
using Mutex = std::mutex;
#endif

} // namespace kiv
