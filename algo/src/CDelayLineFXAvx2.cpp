// The flanging core eight samples at a time along each channel, on AVX2
// processors (the stages are in CoreVector.inl).
#include "algo/CDelayLineFX.h"
#include "algo/CoreStages.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if ZARVEX_HAVE_AVX2_PATH
#include <immintrin.h>

#define ZARVEX_PATH_TARGET ZARVEX_TARGET_AVX2

namespace
{
struct Avx2Lanes
{
    // Plain vector types (the intrinsics' own carry a may-alias attribute that
    // template arguments drop).
    typedef float F __attribute__((vector_size(32)));
    typedef int I __attribute__((vector_size(32)));
    static constexpr int kWidth = 8;

    ZARVEX_TARGET_AVX2 static F load(const float* p) { return (F)_mm256_loadu_ps(p); }
    ZARVEX_TARGET_AVX2 static void store(float* p, F v) { _mm256_storeu_ps(p, (__m256)v); }
    ZARVEX_TARGET_AVX2 static I loadInts(const int* p)
    {
        return (I)_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    ZARVEX_TARGET_AVX2 static void storeInts(int* p, I v)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), (__m256i)v);
    }
    ZARVEX_TARGET_AVX2 static I steps() { return (I)_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    ZARVEX_TARGET_AVX2 static F gather(const float* row, I frames)
    {
        return (F)_mm256_i32gather_ps(row, (__m256i)frames, 4);
    }
    // True when every lane of the mask is set.
    ZARVEX_TARGET_AVX2 static bool all(I mask) { return _mm256_movemask_ps((__m256)mask) == 0xFF; }
    // v as a value the compiler cannot see through (no instruction).
    ZARVEX_TARGET_AVX2 static void keep(F& v) { __asm__("" : "+x"(v)); }
    // True when no lane has its sign bit set.
    ZARVEX_TARGET_AVX2 static bool noSignSet(F x) { return _mm256_movemask_ps((__m256)x) == 0; }
    ZARVEX_TARGET_AVX2 static I truncate(F x) { return (I)_mm256_cvttps_epi32((__m256)x); }
    ZARVEX_TARGET_AVX2 static F toFloat(I i) { return (F)_mm256_cvtepi32_ps((__m256i)i); }
    // The previous sample's values: [carry7, v0, ..., v6], the carry being the last
    // lane of the block before; two shuffles, no trip through a scalar.
    ZARVEX_TARGET_AVX2 static F previous(F v, F carry)
    {
        // [carry high half, v low half] by extract and insert: a two-source
        // vperm2f128 costs several times as much on AMD's Zen.
        const __m256i t = _mm256_castps_si256(
            _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_extractf128_ps((__m256)carry, 1)),
                                 _mm256_castps256_ps128((__m256)v), 1));
        return (F)_mm256_castsi256_ps(_mm256_alignr_epi8(_mm256_castps_si256((__m256)v), t, 12));
    }
};
} // namespace

#include "algo/CoreVector.inl"

ZARVEX_TARGET_AVX2 void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    delayline::CoreState core = coreState();
    processVector<Avx2Lanes>(core, in, out, n);
}

#else

void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    processScalar(in, out, n);
}

#endif
