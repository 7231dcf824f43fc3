/*
 * Decides at run time which vector code paths may be taken. Each answer joins two relaxed atomic
 * flags: what the processor was found to have while the module loaded, and a switch that starts
 * out true and that a setter can change later. The AVX-512 and FMA answers also require the AVX2
 * one, so clearing the AVX2 switch turns all three off.
 */
#include "algo/Simd.h"

#include <atomic>

namespace
{
std::atomic<bool> g_bAvx2Allowed{true};
std::atomic<bool> g_bAvx512Allowed{true};
std::atomic<bool> g_bFmaAllowed{true};

bool detectAvx2()
{
#if ZARVEX_HAVE_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
bool detectFma()
{
#if ZARVEX_HAVE_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma");
#else
    return false;
#endif
}
// All five features must be present: a processor with avx512f but no avx512vl gives false.
bool detectAvx512()
{
#if ZARVEX_HAVE_AVX512_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
#else
    return false;
#endif
}

// Detected when the module loads, so that no first call on the audio thread waits
// for a guarded initialisation. Atomics, because the loader's own lock, which orders
// this store before any thread's use, is invisible to ThreadSanitizer.
std::atomic<bool> g_bHasAvx2{false};
std::atomic<bool> g_bHasAvx512{false};
std::atomic<bool> g_bHasFma{false};
// Exists for its initialiser's stores. Until they run, the flags hold false, so an earlier query
// gets the plain path.
const bool g_bDetected = []
{
    g_bHasAvx2.store(detectAvx2(), std::memory_order_relaxed);
    g_bHasFma.store(detectFma(), std::memory_order_relaxed);
    g_bHasAvx512.store(detectAvx512(), std::memory_order_relaxed);
    return true;
}();
} // namespace

bool simd::useAvx512()
{
    return g_bHasAvx512.load(std::memory_order_relaxed) && g_bAvx512Allowed.load(std::memory_order_relaxed) &&
           useAvx2();
}

void simd::setAvx512Allowed(bool allowed)
{
    // Can only narrow the choice: true on a processor without AVX-512 still leaves useAvx512()
    // false.
    g_bAvx512Allowed.store(allowed, std::memory_order_relaxed);
}

bool simd::useAvx2()
{
    return g_bHasAvx2.load(std::memory_order_relaxed) && g_bAvx2Allowed.load(std::memory_order_relaxed);
}

void simd::setAvx2Allowed(bool allowed)
{
    g_bAvx2Allowed.store(allowed, std::memory_order_relaxed);
}

bool simd::useAvx2Fma()
{
    return g_bHasFma.load(std::memory_order_relaxed) && g_bFmaAllowed.load(std::memory_order_relaxed) &&
           useAvx2();
}

void simd::setFmaAllowed(bool allowed)
{
    g_bFmaAllowed.store(allowed, std::memory_order_relaxed);
}
