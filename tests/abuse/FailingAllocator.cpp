/*
 * Puts one size threshold in front of malloc and posix_memalign for the whole program. The
 * operators new all end in allocate, which returns null on failure; the throwing forms go through
 * allocateOrThrow, which turns that null into bad_alloc. Threshold and failure count are atomics
 * shared by all threads.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace
{

// Constant-initialized, so allocations made by static constructors before main already see a valid
// threshold.
std::atomic<std::size_t> g_failFrom{SIZE_MAX};
std::atomic<std::size_t> g_failed{0};

void* allocate(std::size_t size, std::size_t alignment) noexcept
{
    // The bound is inclusive: with a threshold of 16, 16 bytes fail and 15 pass. A threshold of 1
    // still lets a request of 0 through, because the size is raised to 1 only afterwards.
    if (size >= g_failFrom.load(std::memory_order_relaxed))
    {
        g_failed.fetch_add(1, std::memory_order_relaxed);
        return nullptr;
    }
    // malloc(0) may return null, which callers here would take for a failure.
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    void* p = nullptr;
    // Memory from posix_memalign is released with free, like malloc's, so the deletes can ignore
    // alignment.
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    void* p = allocate(size, alignment);
    if (!p)
        throw std::bad_alloc();
    return p;
}

} // namespace

namespace abuse
{

void failAllocationsFrom(std::size_t bytes)
{
    g_failFrom.store(bytes, std::memory_order_relaxed);
}

void stopFailingAllocations()
{
    // Resets fully instead of restoring an earlier threshold, so the end of a nested
    // FailingAllocations also ends the outer one's effect.
    g_failFrom.store(SIZE_MAX, std::memory_order_relaxed);
}

std::size_t failedAllocations()
{
    return g_failed.load(std::memory_order_relaxed);
}

} // namespace abuse

// Every form of the global operator new and its matching deletes.
void* operator new(std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
// The language calls the nothrow deletes when a constructor throws inside a nothrow new
// expression.
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(p);
}
