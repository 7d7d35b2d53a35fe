// SPDX-License-Identifier: AGPL-3.0-or-later
#include "RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// With AddressSanitizer or ThreadSanitizer the sanitizer owns the heap: it reports every
// allocation to an installed hook, and replacing malloc or operator new would blind it.
// Without one, the test program itself defines malloc, its relatives and every operator new,
// counting and then forwarding to the C library's own allocator, so every allocation of the
// program (JUCE's HeapBlock included) passes one counter.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define VYRE_SANITIZER_OWNS_HEAP 1
#elif defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
        #define VYRE_SANITIZER_OWNS_HEAP 1
    #endif
#endif

// ThreadSanitizer intercepts pthread_mutex_lock to learn the program's locking; a second
// definition here would hide every lock from it and report false races.
#if defined(__SANITIZE_THREAD__)
    #define VYRE_SANITIZER_OWNS_LOCKS 1
#elif defined(__has_feature)
    #if __has_feature(thread_sanitizer)
        #define VYRE_SANITIZER_OWNS_LOCKS 1
    #endif
#endif

namespace
{
// Plain thread-locals of the executable: reading them neither allocates nor locks.
thread_local bool probing = false;
thread_local long allocationCount = 0;
thread_local long lockCount = 0;

void noteAllocation() noexcept
{
    if (probing)
        ++allocationCount;
}

[[maybe_unused]] void noteLock() noexcept
{
    if (probing)
        ++lockCount;
}
} // namespace

namespace vyre::test
{
RealtimeProbe::RealtimeProbe() noexcept
{
    allocationCount = 0;
    lockCount = 0;
    probing = true;
}

RealtimeProbe::~RealtimeProbe()
{
    probing = false;
}

long RealtimeProbe::allocations() const noexcept
{
    return allocationCount;
}

long RealtimeProbe::locks() const noexcept
{
    return lockCount;
}

bool RealtimeProbe::countsLocks() noexcept
{
#ifdef VYRE_SANITIZER_OWNS_LOCKS
    return false;
#else
    return true;
#endif
}
} // namespace vyre::test

#ifdef VYRE_SANITIZER_OWNS_HEAP

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void*) {}

[[maybe_unused]] const int sanitizerHooks = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

extern "C"
{
void* __libc_malloc (std::size_t size) noexcept;
void* __libc_calloc (std::size_t count, std::size_t size) noexcept;
void* __libc_realloc (void* pointer, std::size_t size) noexcept;
void* __libc_memalign (std::size_t alignment, std::size_t size) noexcept;
void* __libc_valloc (std::size_t size) noexcept;
void* __libc_pvalloc (std::size_t size) noexcept;
void __libc_free (void* pointer) noexcept;

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* pointer, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (pointer, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
{
    const auto powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    if (! powerOfTwo || alignment % sizeof (void*) != 0)
        return EINVAL;

    noteAllocation();
    auto* pointer = __libc_memalign (alignment, size);
    if (pointer == nullptr)
        return ENOMEM;
    *result = pointer;
    return 0;
}

void* valloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_pvalloc (size);
}

void free (void* pointer) noexcept
{
    __libc_free (pointer);
}
}

namespace
{
void* allocateOrThrow (std::size_t size)
{
    if (auto* pointer = std::malloc (size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (auto* pointer = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return pointer;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocateOrThrow (size); }
void* operator new[] (std::size_t size) { return allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size);
}

void operator delete (void* pointer) noexcept { std::free (pointer); }
void operator delete[] (void* pointer) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { std::free (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { std::free (pointer); }

#endif

#ifndef VYRE_SANITIZER_OWNS_LOCKS

namespace
{
using MutexFunction = int (*) (pthread_mutex_t*);

// The C library's own function, found once; the C library itself locks through internal
// aliases, so looking it up never comes back here.
MutexFunction nextDefinition (std::atomic<MutexFunction>& cache, const char* name) noexcept
{
    auto function = cache.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
        cache.store (function, std::memory_order_release);
    }
    return function;
}

std::atomic<MutexFunction> libraryLock { nullptr };
std::atomic<MutexFunction> libraryTryLock { nullptr };
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return nextDefinition (libraryLock, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return nextDefinition (libraryTryLock, "pthread_mutex_trylock") (mutex);
}
}

#endif
