// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

namespace vyre::test
{
/**
    Counts the heap allocations and mutex locks that the current thread makes while
    the probe is alive. Every allocation and lock in the test program passes through
    the counters, but only a thread with a live probe is counted, so the other tests
    of the program run as usual. One probe per thread at a time.
*/
class RealtimeProbe
{
public:
    /** Starts counting on this thread from zero. */
    RealtimeProbe() noexcept;
    /** Stops counting on this thread. */
    ~RealtimeProbe();
    RealtimeProbe (const RealtimeProbe&) = delete;
    RealtimeProbe& operator= (const RealtimeProbe&) = delete;

    /** Allocations so far: malloc and its relatives, and every form of operator new. */
    long allocations() const noexcept;
    /** pthread_mutex_lock and pthread_mutex_trylock calls so far (std::mutex, juce::CriticalSection). */
    long locks() const noexcept;

    /** False under ThreadSanitizer, which owns pthread_mutex_lock; locks() is then always 0. */
    static bool countsLocks() noexcept;
};
} // namespace vyre::test
