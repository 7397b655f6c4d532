/*
 * Counts the heap allocations a thread makes while a ScopedAllocationCheck is alive on it. A scope
 * notes the running counter when it starts and reports the difference, so the counter is never
 * reset and scopes can nest. Flag and counter belong to the thread, so work on other threads does
 * not disturb a test's figure. Requests are counted, releases are not.
 */
#include "support/AllocationDetector.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

// Every heap allocation of the test executable passes through noteAllocation(). A sanitizer
// build already owns malloc and operator new, so there the sanitizer's allocation hook is used;
// a plain build replaces the C allocation functions (forwarding to glibc) and operator new.

#if defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ZVVELL_SANITIZED_BUILD 1
 #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZVVELL_SANITIZED_BUILD 1
#endif

namespace
{
// Both start from constants, so malloc can read them at any time without an initialiser having to
// run first.
thread_local bool checking = false;
thread_local std::size_t allocationCount = 0;

// Runs inside malloc, so it must not allocate itself: that would call it again without end.
inline void noteAllocation() noexcept
{
    if (checking)
        ++allocationCount;
}
} // namespace

namespace zvvell::test
{
// The old flag is saved before it is set below, so the destructor can put it back.
ScopedAllocationCheck::ScopedAllocationCheck()
    : startCount (allocationCount), wasActive (checking)
{
    checking = true;
}

ScopedAllocationCheck::~ScopedAllocationCheck()
{
    // Restored and not cleared: when an inner scope ends, the outer one goes on counting.
    checking = wasActive;
}

// Can be read repeatedly while the scope lives. With the counter at 5 on entry and 8 now, the
// result is 3, allocations of inner scopes included.
std::size_t ScopedAllocationCheck::allocations() const
{
    return allocationCount - startCount;
}
} // namespace zvvell::test

#if ZVVELL_SANITIZED_BUILD

// Provided by the sanitizer runtime (GCC ships the runtime but not this header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                         void (*freeHook) (const volatile void*));

namespace
{
void onMalloc (const volatile void*, std::size_t) { noteAllocation(); }
void onFree (const volatile void*) {}

// The initialiser installs the hooks during static initialisation; the variable exists only to
// make that call.
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
} // namespace

#else

extern "C"
{
// glibc's own entry points. The replacements must forward to these, since calling malloc from
// malloc would recurse.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t n, std::size_t size)
{
    noteAllocation();
    // The two factors are passed on separately, which leaves the check for an overflowing product
    // to glibc.
    return __libc_calloc (n, size);
}

// Each call counts as one allocation, also when the block shrinks or could grow in place.
void* realloc (void* p, std::size_t size)
{
    noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    noteAllocation();

    // The second test rejects what is not a power of two: 24 is a multiple of 8, but 24 & 23 is
    // 16, so it gives EINVAL, while 32 & 31 is 0. Errors are returned as codes and leave *result
    // untouched.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    void* p = __libc_memalign (alignment, size);

    if (p == nullptr)
        return ENOMEM;

    *result = p;
    return 0;
}

void free (void* p)
{
    __libc_free (p);
}
}

namespace
{
// A request for 0 bytes asks for 1, because malloc (0) may return null, which would look like a
// failure here. Counting happens in malloc, so it must not be repeated at this level.
void* allocate (std::size_t size)
{
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    // Reaches the replacement above, which does the counting.
    if (void* p = memalign (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms hand a null pointer to the caller where the others throw bad_alloc.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t al) { return allocateAligned (size, al); }
void* operator new[] (std::size_t size, std::align_val_t al) { return allocateAligned (size, al); }
void* operator new (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (al), size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return memalign (static_cast<std::size_t> (al), size == 0 ? 1 : size);
}

// Every form of new gets its memory from malloc or memalign, and free accepts both, so size and
// alignment can be ignored in all forms of delete.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

#endif
