/*
 * Delays each channel by the gap between one read index and one write index into a ring. tick
 * takes the frame from advanceRead, swaps the old sample for the new one in each row and moves the
 * write index on. setDelay only prepares a step and a counter, which advanceRead spends over the
 * following ticks. setGlideTime sets the divisor of that step, so call it before the setDelay it
 * should affect.
 */
#include "algo/CDelayPhaseBlend.h"

// The stride repeats the length expression because m_nRowStride is declared, and so initialised,
// before m_nRingLength.
CDelayPhaseBlend::CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs)
    : m_fSampleRate(sampleRate)
    , m_nChannels(channels)
    , m_nRowStride(simd::stride(static_cast<int>(sampleRate * 0.001f * maxDelayMs) > 0
                                    ? static_cast<int>(sampleRate * 0.001f * maxDelayMs)
                                    : 1))
    , m_nRingLength(static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nGlideLength(1)
    , m_nCurrentTarget(m_nRingLength - 2)
    , m_fGlideStep(0.0f)
    , m_fPendingStep(0.0f)
    , m_nReadIndex(m_nRingLength - 2)
    , m_fReadPosition(static_cast<float>(m_nRingLength - 2))
    , m_nWriteIndex(m_nRingLength - 1)
    , m_nGlideCounter(0)
    , m_ring(static_cast<std::size_t>(channels) * m_nRowStride)
{
}

void CDelayPhaseBlend::tick(const float* in, float* out)
{
    const int readIndex = advanceRead(m_nReadIndex, m_fReadPosition, m_nGlideCounter, m_fGlideStep,
                                      m_fPendingStep, m_nGlideLength, m_nRingLength);
    // Read before write: with a one-sample delay both are the same sample.
    for (int c = 0; c < m_nChannels; ++c)
    {
        float* row = m_ring.data() + static_cast<std::size_t>(c) * m_nRowStride;
        const float y = row[readIndex];
        // in[c] is read before out[c] is stored, so both may be the same buffer.
        row[m_nWriteIndex] = in[c];
        out[c] = y;
    }
    if (++m_nWriteIndex >= m_nRingLength)
        m_nWriteIndex = 0;
}

void CDelayPhaseBlend::setDelay(float ms)
{
    const float x = ms > 0.0f ? ms : 0.0f;
    int target = m_nRingLength - static_cast<int>(m_fSampleRate * 0.001f * x);
    if (target >= m_nRingLength)
        target = m_nRingLength;
    // With M = 480 at 48 kHz, 2 ms gives target 384; from 478 over 94 samples the step is -1,
    // which cancels the normal advance and holds the read index still.
    m_fPendingStep = static_cast<float>(target - m_nCurrentTarget) / static_cast<float>(m_nGlideLength);
    m_nCurrentTarget = target;
    // Outside a glide advanceRead moves only the integer index, so the float position is stale by
    // now and a glide would start from the wrong frame.
    m_fReadPosition = static_cast<float>(m_nReadIndex);
    if (m_nGlideCounter == 0)
    {
        m_nGlideCounter = m_nGlideLength;
        m_fGlideStep = m_fPendingStep;
    }
}

void CDelayPhaseBlend::setGlideTime(float ms)
{
    const int length = static_cast<int>(m_fSampleRate * 0.001f * ms);
    m_nGlideLength = length > 0 ? length : 1;
}

void CDelayPhaseBlend::clear()
{
    m_ring.fill(0.0f);
}
