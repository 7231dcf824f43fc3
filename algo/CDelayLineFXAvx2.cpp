// The flanging core eight samples at a time, channel by channel. The channels share
// only their parameters and the lines' positions, and the one recurrence (line input
// -> rings -> interpolated read -> next line input) runs through the rings, which
// are read at least several samples behind the write position. So, for a run of
// eight samples whose reads all lie before the run's writes, every read can be done
// first and the line inputs follow from them; such a run is done with vector
// operations along time, each lane running exactly the single-precision operations
// of processScalar in the same order (no fused multiply-add). Any other run (short
// delays, wraps of the rings, glides of the blend line) goes sample by sample.
#include "algo/CDelayLineFX.h"
#include "algo/DelayLineMath.h"

#include <cmath>
#include <cstring>

#if ZARVEX_HAVE_AVX2_PATH
#include <immintrin.h>

namespace
{
// What one channel carries from sample to sample.
struct ChannelState
{
    float blend;
    float delayed;
    float feedback;
};

// Parameters of one call, read once.
struct Mix
{
    float wet, dry, delayedGain, blendGain, feedback, recirculation, outputGain;
    bool crossFade;
};

// One sample of one channel, as the scalar ticks do it.
inline float sampleStep(ChannelState& st, const Mix& p, float x, float* modRow, float* blendRow,
                        int writeFrame, int blendRead, int blendWrite, float readPosition, float v, float D,
                        int L)
{
    const float fL = static_cast<float>(L);
    const float u = 0.45f * x - st.blend + st.delayed + st.feedback;
    const float blendOut = blendRow[blendRead];
    blendRow[blendWrite] = u;
    modRow[writeFrame] = u;
    if (v >= D)
        v = D - 1.0f;
    else if (v <= -D)
        v = 1.0f - D;
    float xr = v + readPosition;
    if (xr >= fL)
        xr -= fL;
    if (xr < 0.0f)
        xr += fL;
    xr = xr >= 0.0f ? xr : 0.0f;
    xr = xr < fL ? xr : fL;
    if (xr >= fL)
        xr -= fL;
    const int i = static_cast<int>(xr);
    const float frac = xr - static_cast<float>(i);
    int j = i + 1;
    if (j >= L)
        j -= L;
    const float a = modRow[i];
    const float b = modRow[j];
    const float m = (b - a) * frac + a;
    const float t = p.delayedGain * m;
    st.feedback = t * p.feedback;
    const float s = (p.dry * x + p.wet * t) * p.outputGain;
    float y = delayline::softClip(s);
    if (p.crossFade)
    {
        const float g = 10.0f * p.wet;
        y = (1.0f - g) * x + g * y;
    }
    st.blend = blendOut * p.blendGain;
    st.delayed = m * p.recirculation;
    return y;
}

// The previous sample's values: [carry7, v0, ..., v6], the carry being the last lane
// of the block before; two shuffles, no trip through a scalar.
ZARVEX_TARGET_AVX2 inline __m256 previous(__m256 v, __m256 carry)
{
    const __m256i t = _mm256_castps_si256(_mm256_permute2f128_ps(carry, v, 0x21));
    return _mm256_castsi256_ps(_mm256_alignr_epi8(_mm256_castps_si256(v), t, 12));
}

ZARVEX_TARGET_AVX2 inline float lastLane(__m256 v)
{
    return _mm_cvtss_f32(_mm_permute_ps(_mm256_extractf128_ps(v, 1), _MM_SHUFFLE(3, 3, 3, 3)));
}
} // namespace

ZARVEX_TARGET_AVX2 void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    if (n > m_nChunkLength)
        n = m_nChunkLength;
    if (n <= 0)
        return;
    CFracDLinear& ml = m_modulatedLine;
    CDelayPhaseBlend& bl = m_blendLine;
    const Mix p = {m_fWet,      m_fDry,           m_fDelayedGain, m_fBlendGain,
                   m_fFeedback, m_fRecirculation, m_fOutputGain,  m_fWet < 0.1f};

    const float D = ml.m_fDelay;
    const int L = ml.m_nRingLength;
    const int M = bl.m_nRingLength;
    const float fL = static_cast<float>(L);

    const __m256 wet = _mm256_set1_ps(p.wet);
    const __m256 dry = _mm256_set1_ps(p.dry);
    const __m256 delayedGain = _mm256_set1_ps(p.delayedGain);
    const __m256 blendGain = _mm256_set1_ps(p.blendGain);
    const __m256 feedback = _mm256_set1_ps(p.feedback);
    const __m256 recirculation = _mm256_set1_ps(p.recirculation);
    const __m256 outputGain = _mm256_set1_ps(p.outputGain);
    const __m256 fadeIn = _mm256_set1_ps(10.0f * p.wet);
    const __m256 fadeOut = _mm256_set1_ps(1.0f - 10.0f * p.wet);
    const __m256 vD = _mm256_set1_ps(D);
    const __m256 vNegD = _mm256_set1_ps(-D);
    const __m256 vHigh = _mm256_set1_ps(D - 1.0f);
    const __m256 vLow = _mm256_set1_ps(1.0f - D);
    const __m256 vL = _mm256_set1_ps(fL);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 k045 = _mm256_set1_ps(0.45f);
    const __m256 k15 = _mm256_set1_ps(1.5f);
    const __m256 k05 = _mm256_set1_ps(0.5f);
    const __m256 kOne = _mm256_set1_ps(1.0f);
    const __m256 kMinusOne = _mm256_set1_ps(-1.0f);
    const __m256 kTiny = _mm256_set1_ps(1e-8f);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 expMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7F800000));

    int* writeFrames = m_writeFrames.data();
    int* blendReadFrames = m_blendReadFrames.data();
    int* blendWriteFrames = m_blendWriteFrames.data();
    float* readPositions = m_readPositions.data();
    // Per block of eight: the shared positions allow the vector path.
    int* blockShared = m_blockShared.data();
    int* chunkSource = ml.m_chunkSource.data();

    int i0 = 0;
    while (i0 < n)
    {
        // The oscillator delivers its chunk when the previous one is used up (the
        // chunk length is n, as in the scalar ticks).
        if (ml.m_nChunkPosition >= n)
        {
            // A shorter chunk leaves the rest of the shared rows' old values in place.
            if (n < ml.m_nSharedLength)
                ml.unshareChunk();
            ml.m_pLfo->generateDistinct(ml.m_chunk.rows(), n, chunkSource);
            ml.m_nChunkPosition = 0;
            ml.m_nSharedLength = n;
        }
        const int run = n - i0 < n - ml.m_nChunkPosition ? n - i0 : n - ml.m_nChunkPosition;
        const int cp0 = ml.m_nChunkPosition;
        // Values beyond the shared ones (an older chunk's) are in every channel's own row.
        if (cp0 + run > ml.m_nSharedLength)
            ml.unshareChunk();

        // The shared positions of both lines, sample by sample, as the ticks advance them.
        {
            int blendRead = bl.m_nReadIndex;
            float blendPosition = bl.m_fReadPosition;
            int blendCounter = bl.m_nGlideCounter;
            float blendStep = bl.m_fGlideStep;
            int blendWrite = bl.m_nWriteIndex;
            const float blendPending = bl.m_fPendingStep;
            const int blendGlide = bl.m_nGlideLength;
            float readPosition = ml.m_fReadPosition;
            int writeIndex = ml.m_nWriteIndex;
            int counter = ml.m_nGlideCounter;
            float glideStep = ml.m_fGlideStep;
            const float pending = ml.m_fPendingStep;
            const int glide = ml.m_nGlideLength;
            // Without glides (the usual case) the same steps reduce to counting on.
            // Between two wraps, and while the read position stays inside one
            // binade of at least 1 (where adding 1 is exact), every position is the
            // start plus a whole number: those stretches are filled in one go.
            int k = 0;
            if (counter == 0 && blendCounter == 0)
            {
                while (k < run)
                {
                    int m = 0;
                    if (blendRead >= 0 && blendRead < M && blendWrite >= 0 && blendWrite < M &&
                        writeIndex >= 0 && writeIndex < L && readPosition >= 1.0f && readPosition < fL)
                    {
                        m = run - k;
                        m = m < M - blendRead ? m : M - blendRead;
                        m = m < M - blendWrite ? m : M - blendWrite;
                        m = m < L - writeIndex ? m : L - writeIndex;
                        int exponent = 0;
                        std::frexp(readPosition, &exponent);
                        const double binadeEnd = std::ldexp(1.0, exponent);
                        const double bound =
                            binadeEnd < static_cast<double>(fL) ? binadeEnd : static_cast<double>(fL);
                        // readPosition + j stays below bound for j < room.
                        const int steps =
                            static_cast<int>(std::ceil(bound - static_cast<double>(readPosition))) - 1;
                        m = m < steps ? m : steps;
                    }
                    if (m >= 1)
                    {
                        for (int j = 0; j < m; ++j)
                        {
                            blendReadFrames[k + j] = blendRead + j;
                            blendWriteFrames[k + j] = blendWrite + j;
                            writeFrames[k + j] = writeIndex + j;
                            readPositions[k + j] = readPosition + static_cast<float>(j + 1);
                        }
                        // Only the last step can reach a wrap.
                        blendRead += m;
                        if (blendRead >= M)
                            blendRead -= M;
                        blendWrite += m;
                        if (blendWrite >= M)
                            blendWrite = 0;
                        writeIndex += m;
                        if (writeIndex >= L)
                            writeIndex = 0;
                        readPosition = readPosition + static_cast<float>(m);
                        k += m;
                        continue;
                    }
                    blendReadFrames[k] = blendRead;
                    if (++blendRead >= M)
                        blendRead -= M;
                    blendWriteFrames[k] = blendWrite;
                    if (++blendWrite >= M)
                        blendWrite = 0;
                    readPosition += 1.0f;
                    readPositions[k] = readPosition;
                    writeFrames[k] = writeIndex;
                    if (readPosition >= fL)
                        readPosition -= fL;
                    if (readPosition < 0.0f)
                        readPosition += fL;
                    if (++writeIndex >= L)
                        writeIndex = 0;
                    ++k;
                }
            }
            for (; k < run; ++k)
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

        // A block of eight may go by vector when both rings' writes and the blend
        // reads run on without a wrap, and the blend reads lie before its writes.
        const int blocks = run / 8;
        for (int b = 0; b < blocks; ++b)
        {
            const int k = 8 * b;
            bool ok = writeFrames[k] + 7 < L && blendWriteFrames[k] + 7 < M && blendReadFrames[k] + 7 < M;
            if (ok)
            {
                // Each of the three runs of positions counts on by one.
                const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(writeFrames + k));
                const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blendReadFrames + k));
                const __m256i bw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blendWriteFrames + k));
                __m256i same =
                    _mm256_cmpeq_epi32(w, _mm256_add_epi32(_mm256_set1_epi32(writeFrames[k]), step));
                same = _mm256_and_si256(
                    same,
                    _mm256_cmpeq_epi32(r, _mm256_add_epi32(_mm256_set1_epi32(blendReadFrames[k]), step)));
                same = _mm256_and_si256(
                    same,
                    _mm256_cmpeq_epi32(bw, _mm256_add_epi32(_mm256_set1_epi32(blendWriteFrames[k]), step)));
                ok = _mm256_movemask_epi8(same) == -1;
            }
            if (ok)
            {
                int lag = blendWriteFrames[k] - blendReadFrames[k];
                if (lag < 0)
                    lag += M;
                ok = lag == 0 || lag >= 8;
            }
            blockShared[b] = ok ? 1 : 0;
        }

        for (int c = 0; c < m_nChannels; ++c)
        {
            float* modRow = ml.row(c);
            float* blendRow = bl.m_ring.data() + static_cast<std::size_t>(c) * bl.m_nRowStride;
            const float* chunk = ml.m_chunk.row(chunkSource[c]) + cp0;
            const float* x = in[c] + i0;
            float* y = out[c] + i0;
            ChannelState st = {m_blendState[c], m_delayedState[c], m_feedbackState[c]};
            // The carries as the last lanes of vectors while vector blocks follow
            // each other; st holds them whenever a block goes sample by sample.
            __m256 carryBlend = _mm256_set1_ps(st.blend);
            __m256 carryDelayed = _mm256_set1_ps(st.delayed);
            __m256 carryFeedback = _mm256_set1_ps(st.feedback);
            bool carriesInVectors = true;
            for (int b = 0; b < blocks; ++b)
            {
                const int k = 8 * b;
                bool vector = blockShared[b] != 0;
                __m256 frac = zero;
                int base = 0;
                if (vector)
                {
                    __m256 v = _mm256_loadu_ps(chunk + k);
                    const __m256 high = _mm256_cmp_ps(v, vD, _CMP_GE_OQ);
                    const __m256 low = _mm256_andnot_ps(high, _mm256_cmp_ps(v, vNegD, _CMP_LE_OQ));
                    v = _mm256_blendv_ps(v, vLow, low);
                    v = _mm256_blendv_ps(v, vHigh, high);
                    __m256 xr = _mm256_add_ps(v, _mm256_loadu_ps(readPositions + k));
                    xr = _mm256_blendv_ps(xr, _mm256_sub_ps(xr, vL), _mm256_cmp_ps(xr, vL, _CMP_GE_OQ));
                    xr = _mm256_blendv_ps(xr, _mm256_add_ps(xr, vL), _mm256_cmp_ps(xr, zero, _CMP_LT_OQ));
                    // Inside [0, L) the scalar step's further limits leave xr as it is;
                    // anything else (NaN included) goes sample by sample.
                    const __m256 inRange =
                        _mm256_and_ps(_mm256_cmp_ps(xr, zero, _CMP_GE_OQ), _mm256_cmp_ps(xr, vL, _CMP_LT_OQ));
                    const __m256i iv = _mm256_cvttps_epi32(xr);
                    frac = _mm256_sub_ps(xr, _mm256_cvtepi32_ps(iv));
                    // The reads must be eight consecutive pairs base + e, base + e + 1
                    // without a wrap (base + 8 < L), and lie outside this block's
                    // eight writes [write, write + 7], which do not wrap either.
                    base = _mm_cvtsi128_si32(_mm256_castsi256_si128(iv));
                    const __m256i consecutive =
                        _mm256_cmpeq_epi32(iv, _mm256_add_epi32(_mm256_set1_epi32(base), step));
                    const int write = writeFrames[k];
                    vector = _mm256_movemask_ps(_mm256_and_ps(inRange, _mm256_castsi256_ps(consecutive))) ==
                                 0xFF &&
                             base + 8 < L && (base + 8 < write || base > write + 7);
                }
                if (!vector)
                {
                    if (carriesInVectors)
                    {
                        st.blend = lastLane(carryBlend);
                        st.delayed = lastLane(carryDelayed);
                        st.feedback = lastLane(carryFeedback);
                        carriesInVectors = false;
                    }
                    for (int e = k; e < k + 8; ++e)
                        y[e] = sampleStep(st, p, delayline::finiteOrZero(x[e]), modRow, blendRow,
                                          writeFrames[e], blendReadFrames[e], blendWriteFrames[e],
                                          readPositions[e], chunk[e], D, L);
                    continue;
                }
                if (!carriesInVectors)
                {
                    carryBlend = _mm256_set1_ps(st.blend);
                    carryDelayed = _mm256_set1_ps(st.delayed);
                    carryFeedback = _mm256_set1_ps(st.feedback);
                    carriesInVectors = true;
                }
                // All reads first, then the line inputs they make, then the writes.
                __m256 xv = _mm256_loadu_ps(x + k);
                xv = _mm256_andnot_ps(_mm256_cmp_ps(_mm256_and_ps(xv, expMask), expMask, _CMP_EQ_OQ), xv);
                const __m256 a = _mm256_loadu_ps(modRow + base);
                const __m256 bb = _mm256_loadu_ps(modRow + base + 1);
                const __m256 m = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(bb, a), frac), a);
                const __m256 blendOut = _mm256_loadu_ps(blendRow + blendReadFrames[k]);
                const __m256 t = _mm256_mul_ps(delayedGain, m);
                const __m256 fs = _mm256_mul_ps(t, feedback);
                const __m256 bs = _mm256_mul_ps(blendOut, blendGain);
                const __m256 ds = _mm256_mul_ps(m, recirculation);
                const __m256 u = _mm256_add_ps(
                    _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(k045, xv), previous(bs, carryBlend)),
                                  previous(ds, carryDelayed)),
                    previous(fs, carryFeedback));
                _mm256_storeu_ps(blendRow + blendWriteFrames[k], u);
                _mm256_storeu_ps(modRow + writeFrames[k], u);
                carryBlend = bs;
                carryDelayed = ds;
                carryFeedback = fs;
                // Mix and soft clip. The cubic of s held to [-1, 1] is exactly the
                // saturated 1 or -1 outside it; NaN and |s| <= 1e-8 keep s.
                const __m256 s =
                    _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(dry, xv), _mm256_mul_ps(wet, t)), outputGain);
                const __m256 held = _mm256_max_ps(_mm256_min_ps(s, kOne), kMinusOne);
                const __m256 cubic =
                    _mm256_sub_ps(_mm256_mul_ps(k15, held),
                                  _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(k05, held), held), held));
                __m256 yv =
                    _mm256_blendv_ps(s, cubic, _mm256_cmp_ps(_mm256_and_ps(s, absMask), kTiny, _CMP_GT_OQ));
                if (p.crossFade)
                    yv = _mm256_add_ps(_mm256_mul_ps(fadeOut, xv), _mm256_mul_ps(fadeIn, yv));
                _mm256_storeu_ps(y + k, yv);
            }
            if (carriesInVectors)
            {
                st.blend = lastLane(carryBlend);
                st.delayed = lastLane(carryDelayed);
                st.feedback = lastLane(carryFeedback);
            }
            for (int e = 8 * blocks; e < run; ++e)
                y[e] = sampleStep(st, p, delayline::finiteOrZero(x[e]), modRow, blendRow, writeFrames[e],
                                  blendReadFrames[e], blendWriteFrames[e], readPositions[e], chunk[e], D, L);
            m_blendState[c] = st.blend;
            m_delayedState[c] = st.delayed;
            m_feedbackState[c] = st.feedback;
        }
        ml.m_nChunkPosition += run;
        i0 += run;
    }
}

#else

void CDelayLineFX::processAvx2(float** in, float** out, int n)
{
    processScalar(in, out, n);
}

#endif
