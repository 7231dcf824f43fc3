// The audio path allocates nothing once the algorithm is built: every allocation
// of this test program goes through the counting operators below, and the test
// counts those made while blocks are processed and parameters change.
#include "algo/Simd.h"
#include "algo/ZarvexAlgo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
std::atomic<bool> g_bCounting{false};
std::atomic<long> g_nAllocations{0};

void* allocate(std::size_t size, std::size_t alignment)
{
    if (g_bCounting.load(std::memory_order_relaxed))
        g_nAllocations.fetch_add(1, std::memory_order_relaxed);
    // Room for the alignment and for the pointer that free needs, just before the block.
    void* raw = std::malloc(size + alignment + sizeof(void*));
    if (raw == nullptr)
        throw std::bad_alloc();
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + sizeof(void*);
    const std::uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    reinterpret_cast<void**>(aligned)[-1] = raw;
    return reinterpret_cast<void*>(aligned);
}

void release(void* p)
{
    if (p != nullptr)
        std::free(reinterpret_cast<void**>(p)[-1]);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size)
{
    return allocate(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size, alignof(std::max_align_t));
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate(size, alignof(std::max_align_t));
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete(void* p) noexcept
{
    release(p);
}
void operator delete[](void* p) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    release(p);
}

TEST(AudioPath, AllocatesNothingWhileProcessingOnAnyPath)
{
    // Each path the processor has: the fastest, AVX2 only, sample by sample.
    for (int path = 0; path < 3; ++path)
    {
        simd::setAvx512Allowed(path == 0);
        simd::setAvx2Allowed(path <= 1);
        ZarvexAlgo algo(6, 48000, 6, 512);
        CAlgoBasis& base = algo;
        algo.setChannelPositions(kSurroundPositions);
        base.prepare();
        std::vector<std::vector<float>> buffer(6, std::vector<float>(512, 0.25f));
        std::vector<float*> channels(6);
        for (int c = 0; c < 6; ++c)
            channels[c] = buffer[c].data();
        const int sizes[] = {512, 64, 1, 333, 512, 17};
        g_nAllocations = 0;
        g_bCounting = true;
        // Several seconds of host blocks with every setter called between them, as
        // the plug-in does on the audio thread: shape, rate, depth and delay
        // changes restart glides, the oscillator's history and its chunk sharing.
        for (int block = 0; block < 600; ++block)
        {
            algo.setShape(block % 200 < 100 ? 0.0f : 1.0f);
            algo.setLfoRate(block % 50 == 0 ? 0.15f + 0.01f * static_cast<float>(block % 7) : 0.15f);
            algo.setLfoDepth(block % 90 == 0 ? 40.0f : 70.0f);
            algo.setDelayTime(block % 120 == 0 ? 6.0f : 3.1f);
            algo.setFeedback(79.5f);
            algo.setWet(block % 30 == 0 ? 5.0f : 68.0f);
            base.process(channels.data(), channels.data(), sizes[block % 6], false);
        }
        base.reset();
        g_bCounting = false;
        EXPECT_EQ(g_nAllocations.load(), 0) << "path " << path;
    }
    simd::setAvx512Allowed(true);
    simd::setAvx2Allowed(true);
}
