#include "algo/CDelayPhaseBlend.h"

CDelayPhaseBlend::CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs)
    : m_fSampleRate(sampleRate)
    , m_nChannels(channels)
    , m_nStride(simd::stride(channels))
    , m_nRingLength(static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nGlideLength(1)
    , m_nCurrentTarget(m_nRingLength - 2)
    , m_fGlideStep(0.0f)
    , m_fPendingStep(0.0f)
    , m_nReadIndex(m_nRingLength - 2)
    , m_fReadPosition(static_cast<float>(m_nRingLength - 2))
    , m_nWriteIndex(m_nRingLength - 1)
    , m_nGlideCounter(0)
    , m_ring(static_cast<std::size_t>(m_nRingLength > 0 ? m_nRingLength : 1) * m_nStride)
{
}

void CDelayPhaseBlend::tick(const float* in, float* out)
{
    const float* readFrame =
        m_ring.data() +
        static_cast<std::size_t>(advanceRead(m_nReadIndex, m_fReadPosition, m_nGlideCounter, m_fGlideStep,
                                             m_fPendingStep, m_nGlideLength, m_nRingLength)) *
            m_nStride;
    float* writeFrame = m_ring.data() + static_cast<std::size_t>(m_nWriteIndex) * m_nStride;
    // Read before write: with a one-sample delay both are the same frame.
    for (int c = 0; c < m_nChannels; ++c)
    {
        const float y = readFrame[c];
        writeFrame[c] = in[c];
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
    m_fPendingStep = static_cast<float>(target - m_nCurrentTarget) / static_cast<float>(m_nGlideLength);
    m_nCurrentTarget = target;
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
