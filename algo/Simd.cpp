/*
 * Combines a processor check made once, on first use, with a run-time switch, so that forbidding
 * AVX2 sends later queries to the scalar paths.
 */
#include "algo/Simd.h"

#include <atomic>

namespace
{
std::atomic<bool> g_bAvx2Allowed{true};

bool detectAvx2()
{
#if ZARVEX_HAVE_AVX2_PATH
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}
} // namespace

bool simd::useAvx2()
{
    static const bool hasAvx2 = detectAvx2();
    return hasAvx2 && g_bAvx2Allowed.load(std::memory_order_relaxed);
}

void simd::setAvx2Allowed(bool allowed)
{
    g_bAvx2Allowed.store(allowed, std::memory_order_relaxed);
}
