// The flanging core sixteen samples at a time along each channel, on AVX-512
// processors (the stages are in CoreVector.inl).
#include "algo/CDelayLineFX.h"
#include "algo/CoreStages.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#if ZARVEX_HAVE_AVX512_PATH
#include "algo/Avx512.h"

#define ZARVEX_PATH_TARGET ZARVEX_TARGET_AVX512

namespace
{
struct Avx512Lanes
{
    // Plain vector types (the intrinsics' own carry a may-alias attribute that
    // template arguments drop).
    typedef float F __attribute__((vector_size(64)));
    typedef int I __attribute__((vector_size(64)));
    static constexpr int kWidth = 16;

    ZARVEX_TARGET_AVX512 static F load(const float* p) { return (F)_mm512_loadu_ps(p); }
    ZARVEX_TARGET_AVX512 static void store(float* p, F v) { _mm512_storeu_ps(p, (__m512)v); }
    ZARVEX_TARGET_AVX512 static I loadInts(const int* p) { return (I)_mm512_loadu_si512(p); }
    ZARVEX_TARGET_AVX512 static void storeInts(int* p, I v) { _mm512_storeu_si512(p, (__m512i)v); }
    ZARVEX_TARGET_AVX512 static I steps()
    {
        return (I)_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    ZARVEX_TARGET_AVX512 static F gather(const float* row, I frames)
    {
        return (F)_mm512_i32gather_ps((__m512i)frames, row, 4);
    }
    // True when every lane of the mask is set.
    ZARVEX_TARGET_AVX512 static bool all(I mask) { return _mm512_movepi32_mask((__m512i)mask) == 0xFFFF; }
    // v as a value the compiler cannot see through (no instruction).
    ZARVEX_TARGET_AVX512 static void keep(F& v) { __asm__("" : "+v"(v)); }
    // True when no lane has its sign bit set.
    ZARVEX_TARGET_AVX512 static bool noSignSet(F x) { return _mm512_movepi32_mask((__m512i)x) == 0; }
    ZARVEX_TARGET_AVX512 static I truncate(F x) { return (I)_mm512_cvttps_epi32((__m512)x); }
    ZARVEX_TARGET_AVX512 static F toFloat(I i) { return (F)_mm512_cvtepi32_ps((__m512i)i); }
    // The previous sample's values: [carry15, v0, ..., v14], the carry being the
    // last lane of the block before.
    ZARVEX_TARGET_AVX512 static F previous(F v, F carry)
    {
        return (F)_mm512_castsi512_ps(
            _mm512_alignr_epi32(_mm512_castps_si512((__m512)v), _mm512_castps_si512((__m512)carry), 15));
    }
};
} // namespace

#include "algo/CoreVector.inl"

ZARVEX_TARGET_AVX512 void CDelayLineFX::processAvx512(float** in, float** out, int n)
{
    delayline::CoreState core = coreState();
    processVector<Avx512Lanes>(core, in, out, n);
}

#else

void CDelayLineFX::processAvx512(float** in, float** out, int n)
{
    processAvx2(in, out, n);
}

#endif
