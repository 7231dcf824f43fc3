// The flanging core with all channels side by side: eight lanes per AVX2 vector,
// each lane running exactly the single-precision operations of processScalar in
// the same order (no fused multiply-add). The positions of both lines are shared
// by all channels, so they advance once per sample in scalar code. Each run of
// samples goes in three passes, so that the one true recurrence (line input ->
// rings -> interpolated read -> next line input) carries as little as possible:
// the read positions first, then the recurrence, then the mix and clip.
#include "algo/CDelayLineFX.h"
#include "algo/DelayLineMath.h"

#if ZARVEX_HAVE_AVX2_PATH
#include <immintrin.h>

namespace
{
ZARVEX_TARGET_AVX2 inline void transpose8(__m256& r0, __m256& r1, __m256& r2, __m256& r3, __m256& r4,
                                          __m256& r5, __m256& r6, __m256& r7)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    const __m256 t4 = _mm256_unpacklo_ps(r4, r5);
    const __m256 t5 = _mm256_unpackhi_ps(r4, r5);
    const __m256 t6 = _mm256_unpacklo_ps(r6, r7);
    const __m256 t7 = _mm256_unpackhi_ps(r6, r7);
    const __m256 s0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
    const __m256 s6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 s7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
    r0 = _mm256_permute2f128_ps(s0, s4, 0x20);
    r1 = _mm256_permute2f128_ps(s1, s5, 0x20);
    r2 = _mm256_permute2f128_ps(s2, s6, 0x20);
    r3 = _mm256_permute2f128_ps(s3, s7, 0x20);
    r4 = _mm256_permute2f128_ps(s0, s4, 0x31);
    r5 = _mm256_permute2f128_ps(s1, s5, 0x31);
    r6 = _mm256_permute2f128_ps(s2, s6, 0x31);
    r7 = _mm256_permute2f128_ps(s3, s7, 0x31);
}

// Rows (one per channel; lanes without a channel read zeros) into frames of
// stride S at lane group g, samples [0, n). finite: non-finite samples become 0.
ZARVEX_TARGET_AVX2 void rowsToFrames(const float* const* rows, int channels, int n, float* frames, int S,
                                     bool finite)
{
    static const float zeros[8] = {};
    const __m256 expMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7F800000));
    for (int g = 0; g < S; g += 8)
    {
        const float* r[8];
        for (int l = 0; l < 8; ++l)
            r[l] = g + l < channels ? rows[g + l] : nullptr;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            __m256 v[8];
            for (int l = 0; l < 8; ++l)
                v[l] = r[l] != nullptr ? _mm256_loadu_ps(r[l] + i) : _mm256_setzero_ps();
            transpose8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            for (int l = 0; l < 8; ++l)
            {
                __m256 x = v[l];
                if (finite)
                    x = _mm256_andnot_ps(_mm256_cmp_ps(_mm256_and_ps(x, expMask), expMask, _CMP_EQ_OQ), x);
                _mm256_store_ps(frames + static_cast<std::size_t>(i + l) * S + g, x);
            }
        }
        for (; i < n; ++i)
            for (int l = 0; l < 8; ++l)
            {
                const float x = r[l] != nullptr ? r[l][i] : zeros[l];
                frames[static_cast<std::size_t>(i) * S + g + l] = finite ? delayline::finiteOrZero(x) : x;
            }
    }
}

// Frames back into rows, for the channels that exist.
ZARVEX_TARGET_AVX2 void framesToRows(const float* frames, int S, int n, float* const* rows, int channels)
{
    for (int g = 0; g < S; g += 8)
    {
        const int lanes = channels - g < 8 ? channels - g : 8;
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            __m256 v[8];
            for (int l = 0; l < 8; ++l)
                v[l] = _mm256_load_ps(frames + static_cast<std::size_t>(i + l) * S + g);
            transpose8(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
            for (int l = 0; l < lanes; ++l)
                _mm256_storeu_ps(rows[g + l] + i, v[l]);
        }
        for (; i < n; ++i)
            for (int l = 0; l < lanes; ++l)
                rows[g + l][i] = frames[static_cast<std::size_t>(i) * S + g + l];
    }
}
} // namespace

ZARVEX_TARGET_AVX2 void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    if (n > m_nChunkLength)
        n = m_nChunkLength;
    if (n <= 0)
        return;
    const int S = m_nStride;
    CFracDLinear& ml = m_modulatedLine;
    CDelayPhaseBlend& bl = m_blendLine;

    float* X = m_inFrames.data();
    float* Y = m_outFrames.data();
    float* C = m_chunkFrames.data();
    rowsToFrames(in, m_nChannels, n, X, S, true);

    const __m256 wet = _mm256_set1_ps(m_fWet);
    const __m256 dry = _mm256_set1_ps(m_fDry);
    const __m256 delayedGain = _mm256_set1_ps(m_fDelayedGain);
    const __m256 blendGain = _mm256_set1_ps(m_fBlendGain);
    const __m256 feedback = _mm256_set1_ps(m_fFeedback);
    const __m256 recirculation = _mm256_set1_ps(m_fRecirculation);
    const __m256 outputGain = _mm256_set1_ps(m_fOutputGain);
    const bool crossFade = m_fWet < 0.1f;
    const __m256 fadeIn = _mm256_set1_ps(10.0f * m_fWet);
    const __m256 fadeOut = _mm256_set1_ps(1.0f - 10.0f * m_fWet);

    const float D = ml.m_fDelay;
    const int L = ml.m_nRingLength;
    const float fL = static_cast<float>(L);
    const __m256 vD = _mm256_set1_ps(D);
    const __m256 vNegD = _mm256_set1_ps(-D);
    const __m256 vHigh = _mm256_set1_ps(D - 1.0f);
    const __m256 vLow = _mm256_set1_ps(1.0f - D);
    const __m256 vL = _mm256_set1_ps(fL);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i vLi = _mm256_set1_epi32(L);
    const __m256i vLm1 = _mm256_set1_epi32(L - 1);
    const __m256i vStride = _mm256_set1_epi32(S);
    const bool oneGroup = S == 8;
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 k045 = _mm256_set1_ps(0.45f);
    const __m256 k15 = _mm256_set1_ps(1.5f);
    const __m256 k05 = _mm256_set1_ps(0.5f);
    const __m256 kOne = _mm256_set1_ps(1.0f);
    const __m256 kMinusOne = _mm256_set1_ps(-1.0f);
    const __m256 kTiny = _mm256_set1_ps(1e-8f);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));

    int* writeFrames = m_writeFrames.data();
    int* blendReadFrames = m_blendReadFrames.data();
    int* blendWriteFrames = m_blendWriteFrames.data();
    float* readPositions = m_readPositions.data();
    int* ia = m_indexA.data();
    int* ib = m_indexB.data();
    float* fr = m_fractions.data();
    float* M = m_modulatedFrames.data();

    int i0 = 0;
    while (i0 < n)
    {
        // The oscillator delivers its chunk when the previous one is used up (the
        // chunk length is n, as in the scalar ticks).
        if (ml.m_nChunkPosition >= n)
        {
            ml.m_pLfo->generate(ml.m_chunk.rows(), n);
            ml.m_nChunkPosition = 0;
            rowsToFrames(ml.m_chunk.rows(), m_nChannels, n, C, S, false);
        }
        const int run = n - i0 < n - ml.m_nChunkPosition ? n - i0 : n - ml.m_nChunkPosition;
        const int cp0 = ml.m_nChunkPosition;

        // The shared positions of both lines, sample by sample, as the ticks advance them.
        {
            int blendRead = bl.m_nReadIndex;
            float blendPosition = bl.m_fReadPosition;
            int blendCounter = bl.m_nGlideCounter;
            float blendStep = bl.m_fGlideStep;
            int blendWrite = bl.m_nWriteIndex;
            const float blendPending = bl.m_fPendingStep;
            const int blendGlide = bl.m_nGlideLength;
            const int M = bl.m_nRingLength;
            float readPosition = ml.m_fReadPosition;
            int writeIndex = ml.m_nWriteIndex;
            int counter = ml.m_nGlideCounter;
            float glideStep = ml.m_fGlideStep;
            const float pending = ml.m_fPendingStep;
            const int glide = ml.m_nGlideLength;
            for (int k = 0; k < run; ++k)
            {
                blendReadFrames[k] = CDelayPhaseBlend::advanceRead(blendRead, blendPosition, blendCounter,
                                                                   blendStep, blendPending, blendGlide, M);
                blendWriteFrames[k] = blendWrite;
                if (++blendWrite >= M)
                    blendWrite = 0;
                readPosition += 1.0f;
                readPositions[k] = readPosition;
                writeFrames[k] = writeIndex;
                CFracDLinear::advancePositions(readPosition, writeIndex, counter, glideStep, pending, glide,
                                               D, L);
            }
            bl.m_nReadIndex = blendRead;
            bl.m_fReadPosition = blendPosition;
            bl.m_nGlideCounter = blendCounter;
            bl.m_fGlideStep = blendStep;
            bl.m_nWriteIndex = blendWrite;
            ml.m_fReadPosition = readPosition;
            ml.m_nWriteIndex = writeIndex;
            ml.m_nGlideCounter = counter;
            ml.m_fGlideStep = glideStep;
        }

        for (int g = 0; g < S; g += 8)
        {
            // Read positions of the modulated line: they depend only on the oscillator
            // and the shared position, not on the audio.
            for (int k = 0; k < run; ++k)
            {
                __m256 v = _mm256_load_ps(C + static_cast<std::size_t>(cp0 + k) * S + g);
                const __m256 high = _mm256_cmp_ps(v, vD, _CMP_GE_OQ);
                const __m256 low = _mm256_andnot_ps(high, _mm256_cmp_ps(v, vNegD, _CMP_LE_OQ));
                v = _mm256_blendv_ps(v, vLow, low);
                v = _mm256_blendv_ps(v, vHigh, high);
                __m256 xr = _mm256_add_ps(v, _mm256_set1_ps(readPositions[k]));
                xr = _mm256_blendv_ps(xr, _mm256_sub_ps(xr, vL), _mm256_cmp_ps(xr, vL, _CMP_GE_OQ));
                xr = _mm256_blendv_ps(xr, _mm256_add_ps(xr, vL), _mm256_cmp_ps(xr, zero, _CMP_LT_OQ));
                // keeps a non-finite position inside the ring; a no-op for finite ones
                xr = _mm256_blendv_ps(zero, xr, _mm256_cmp_ps(xr, zero, _CMP_GE_OQ));
                xr = _mm256_min_ps(xr, vL);
                // a position that rounded to L stands for frame 0
                xr = _mm256_blendv_ps(xr, _mm256_sub_ps(xr, vL), _mm256_cmp_ps(xr, vL, _CMP_GE_OQ));
                const __m256i iv = _mm256_cvttps_epi32(xr);
                _mm256_store_ps(fr + 8 * k, _mm256_sub_ps(xr, _mm256_cvtepi32_ps(iv)));
                __m256i jv = _mm256_add_epi32(iv, one);
                jv = _mm256_sub_epi32(jv, _mm256_and_si256(_mm256_cmpgt_epi32(jv, vLm1), vLi));
                // frame x stride (a shift for one lane group) + lane
                const __m256i fa = oneGroup ? _mm256_slli_epi32(iv, 3) : _mm256_mullo_epi32(iv, vStride);
                const __m256i fb = oneGroup ? _mm256_slli_epi32(jv, 3) : _mm256_mullo_epi32(jv, vStride);
                _mm256_store_si256(reinterpret_cast<__m256i*>(ia + 8 * k), _mm256_add_epi32(fa, lanes));
                _mm256_store_si256(reinterpret_cast<__m256i*>(ib + 8 * k), _mm256_add_epi32(fb, lanes));
            }

            // The recurrence: line input, both rings, the interpolated read.
            float* ring = ml.m_ring.data() + g;
            float* blendRing = bl.m_ring.data() + g;
            // Lanes without a channel are not read.
            const __m256 active =
                _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(m_nChannels - g), lanes));
            __m256 bs = _mm256_load_ps(m_blendState.data() + g);
            __m256 ds = _mm256_load_ps(m_delayedState.data() + g);
            __m256 fs = _mm256_load_ps(m_feedbackState.data() + g);
            for (int k = 0; k < run; ++k)
            {
                const __m256 x = _mm256_load_ps(X + static_cast<std::size_t>(i0 + k) * S + g);
                const __m256 u =
                    _mm256_add_ps(_mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(k045, x), bs), ds), fs);
                const __m256 blendOut =
                    _mm256_load_ps(blendRing + static_cast<std::size_t>(blendReadFrames[k]) * S);
                _mm256_store_ps(blendRing + static_cast<std::size_t>(blendWriteFrames[k]) * S, u);
                _mm256_store_ps(ring + static_cast<std::size_t>(writeFrames[k]) * S, u);
                const __m256 a = _mm256_mask_i32gather_ps(
                    zero, ring, _mm256_load_si256(reinterpret_cast<const __m256i*>(ia + 8 * k)), active, 4);
                const __m256 b = _mm256_mask_i32gather_ps(
                    zero, ring, _mm256_load_si256(reinterpret_cast<const __m256i*>(ib + 8 * k)), active, 4);
                const __m256 m =
                    _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), _mm256_load_ps(fr + 8 * k)), a);
                const __m256 t = _mm256_mul_ps(delayedGain, m);
                _mm256_store_ps(M + 8 * k, t);
                fs = _mm256_mul_ps(t, feedback);
                bs = _mm256_mul_ps(blendOut, blendGain);
                ds = _mm256_mul_ps(m, recirculation);
            }
            _mm256_store_ps(m_blendState.data() + g, bs);
            _mm256_store_ps(m_delayedState.data() + g, ds);
            _mm256_store_ps(m_feedbackState.data() + g, fs);

            // Mix and soft clip; nothing here feeds back.
            for (int k = 0; k < run; ++k)
            {
                const std::size_t f = static_cast<std::size_t>(i0 + k) * S + g;
                const __m256 x = _mm256_load_ps(X + f);
                const __m256 t = _mm256_load_ps(M + 8 * k);
                const __m256 s =
                    _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(dry, x), _mm256_mul_ps(wet, t)), outputGain);
                // The cubic of s held to [-1, 1] is exactly the saturated 1 or -1 outside
                // it; NaN and |s| <= 1e-8 keep s.
                const __m256 held = _mm256_max_ps(_mm256_min_ps(s, kOne), kMinusOne);
                const __m256 cubic =
                    _mm256_sub_ps(_mm256_mul_ps(k15, held),
                                  _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(k05, held), held), held));
                const __m256 y0 =
                    _mm256_blendv_ps(s, cubic, _mm256_cmp_ps(_mm256_and_ps(s, absMask), kTiny, _CMP_GT_OQ));
                __m256 y = y0;
                if (crossFade)
                    y = _mm256_add_ps(_mm256_mul_ps(fadeOut, x), _mm256_mul_ps(fadeIn, y));
                _mm256_store_ps(Y + f, y);
            }
        }
        ml.m_nChunkPosition += run;
        i0 += run;
    }

    framesToRows(Y, S, n, out, m_nChannels);
}

#else

void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    processScalar(in, out, n);
}

#endif
