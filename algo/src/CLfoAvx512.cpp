// The oscillator's runs sixteen values at a time on AVX-512 processors: the sine
// with the same double-precision steps as sine::sine, lane by lane, and the
// triangle with the scalar run's integer steps.
#include "algo/CLfo.h"
#include "algo/Simd.h"
#include "algo/Sine.h"

#include <cmath>

#if ZARVEX_HAVE_AVX512_PATH
#include "algo/Avx512.h"

// GCC 12 takes the undefined vectors its AVX-512 conversion intrinsics start from
// for uninitialised values once they are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace
{
// out[l] = sine((k + l) x omega) x A for l < 16, every argument inside the reduction's range.
ZARVEX_TARGET_AVX512 inline void sixteenSines(float* out, int k, __m512 vOmega, __m512 vA)
{
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 arg =
        _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(k), step)), vOmega);
    const __m512d lo = _mm512_cvtps_pd(_mm512_castps512_ps256(arg));
    const __m512d hi = _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(arg), 1)));
    const __m256 sLo = _mm512_cvtpd_ps(sine::reducedSine(lo));
    const __m256 sHi = _mm512_cvtpd_ps(sine::reducedSine(hi));
    const __m512 s = _mm512_castpd_ps(
        _mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(sLo)), _mm256_castps_pd(sHi), 1));
    _mm512_storeu_ps(out, _mm512_mul_ps(s, vA));
}
} // namespace

ZARVEX_TARGET_AVX512 void CLfo::sineRunAvx512(float* out, int n, int k0, float omega, float A)
{
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512 vOmega = _mm512_set1_ps(omega);
    const __m512 vA = _mm512_set1_ps(A);
    const __m512d limit = _mm512_set1_pd(sine::kReducedLimit);
    const int whole = n - n % 16;
    // |float(k) x omega| grows with |k|, so the run's largest argument is at one of
    // its ends: when both are inside the reduction's range, every lane is.
    const double first = std::fabs(static_cast<double>(static_cast<float>(k0) * omega));
    const double last = std::fabs(static_cast<double>(static_cast<float>(k0 + whole - 1) * omega));
    if (whole > 0 && first <= sine::kReducedLimit && last <= sine::kReducedLimit)
    {
        for (int j = 0; j < whole; j += 16)
            sixteenSines(out + j, k0 + j, vOmega, vA);
        sineRunAvx2(out + whole, n - whole, k0 + whole, omega, A);
        return;
    }
    int j = 0;
    for (; j + 16 <= n; j += 16)
    {
        const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0 + j), step);
        const __m512 arg = _mm512_mul_ps(_mm512_cvtepi32_ps(k), vOmega);
        const __m512d lo = _mm512_cvtps_pd(_mm512_castps512_ps256(arg));
        const __m512d hi =
            _mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(arg), 1)));
        const __mmask8 inLo = _mm512_cmp_pd_mask(_mm512_abs_pd(lo), limit, _CMP_LE_OQ);
        const __mmask8 inHi = _mm512_cmp_pd_mask(_mm512_abs_pd(hi), limit, _CMP_LE_OQ);
        if ((inLo & inHi) != 0xFF)
        {
            // A lane beyond the reduction's range: the scalar sine for all sixteen.
            alignas(64) float a[16];
            _mm512_store_ps(a, arg);
            for (int l = 0; l < 16; ++l)
                out[j + l] = sine::sine(a[l]) * A;
            continue;
        }
        sixteenSines(out + j, k0 + j, vOmega, vA);
    }
    // The rest by eight and one at a time.
    sineRunAvx2(out + j, n - j, k0 + j, omega, A);
}

ZARVEX_TARGET_AVX512 void CLfo::triangleRunAvx512(float* out, int n, int position, int offset, int T, int H,
                                                  float slope)
{
    const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i vT = _mm512_set1_epi32(T);
    const __m512i vH = _mm512_set1_epi32(H);
    const __m512i vOffset = _mm512_set1_epi32(offset);
    const __m512 vSlope = _mm512_set1_ps(slope);
    const __m512 vOne = _mm512_set1_ps(1.0f);
    int j = 0;
    for (; j + 16 <= n; j += 16)
    {
        // The scalar steps: p wrapped once at T, k = p - offset wrapped once below 0,
        // the rising or the falling side.
        __m512i p = _mm512_add_epi32(_mm512_set1_epi32(position + j), step);
        p = _mm512_mask_sub_epi32(p, _mm512_cmpge_epi32_mask(p, vT), p, vT);
        __m512i k = _mm512_sub_epi32(p, vOffset);
        k = _mm512_mask_add_epi32(k, _mm512_cmplt_epi32_mask(k, _mm512_setzero_si512()), k, vT);
        const __m512i kk = _mm512_mask_sub_epi32(k, _mm512_cmpge_epi32_mask(k, vH), vT, k);
        _mm512_storeu_ps(out + j, _mm512_sub_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(kk), vSlope), vOne));
    }
    // The rest by eight and one at a time.
    triangleRunAvx2(out + j, n - j, position + j, offset, T, H, slope);
}

#else

void CLfo::triangleRunAvx512(float* out, int n, int position, int offset, int T, int H, float slope)
{
    triangleRunAvx2(out, n, position, offset, T, H, slope);
}

void CLfo::sineRunAvx512(float* out, int n, int k0, float omega, float A)
{
    sineRunAvx2(out, n, k0, omega, A);
}

#endif
