#include "algo/CDelayPhaseBlend.h"

CDelayPhaseBlend::CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs)
    : m_fSampleRate(sampleRate)
    , m_nChannels(channels)
    , m_nRingLength(static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nGlideLength(1)
    , m_pCurrentTarget(new int[channels])
    , m_pGlideStep(new float[channels]())
    , m_pPendingStep(new float[channels]())
    , m_pReadIndex(new int[channels])
    , m_pReadPosition(new float[channels])
    , m_pWriteIndex(new int[channels])
    , m_pGlideCounter(new int[channels]())
    , m_ring(channels, m_nRingLength)
{
    for (int c = 0; c < channels; ++c)
    {
        m_pCurrentTarget[c] = m_nRingLength - 2;
        m_pReadIndex[c] = m_nRingLength - 2;
        m_pReadPosition[c] = static_cast<float>(m_nRingLength - 2);
        m_pWriteIndex[c] = m_nRingLength - 1;
    }
}

CDelayPhaseBlend::~CDelayPhaseBlend()
{
    delete[] m_pCurrentTarget;
    delete[] m_pGlideStep;
    delete[] m_pPendingStep;
    delete[] m_pReadIndex;
    delete[] m_pReadPosition;
    delete[] m_pWriteIndex;
    delete[] m_pGlideCounter;
}

void CDelayPhaseBlend::tick(const float* in, float* out)
{
    const int M = m_nRingLength;
    const float fM = static_cast<float>(M);
    for (int c = 0; c < m_nChannels; ++c)
    {
        float* ring = m_ring.row(c);
        const float y = ring[m_pReadIndex[c]];
        ++m_pReadIndex[c];
        if (m_pGlideCounter[c] > 0)
        {
            m_pReadPosition[c] += 1.0f;
            m_pReadPosition[c] += m_pGlideStep[c];
            m_pReadIndex[c] = static_cast<int>(m_pReadPosition[c]);
            if (m_pReadPosition[c] >= fM)
                m_pReadPosition[c] -= fM;
            if (m_pReadPosition[c] < 0.0f)
                m_pReadPosition[c] += fM;
            if (--m_pGlideCounter[c] == 0 && m_pGlideStep[c] != m_pPendingStep[c])
            {
                m_pGlideCounter[c] = m_nGlideLength;
                m_pGlideStep[c] = m_pPendingStep[c];
            }
        }
        if (m_pReadIndex[c] >= M)
            m_pReadIndex[c] -= M;
        if (m_pReadIndex[c] < 0)
            m_pReadIndex[c] += M;
        ring[m_pWriteIndex[c]] = in[c];
        if (++m_pWriteIndex[c] >= M)
            m_pWriteIndex[c] = 0;
        out[c] = y;
    }
}

void CDelayPhaseBlend::setDelay(float ms)
{
    const float x = ms > 0.0f ? ms : 0.0f;
    int target = m_nRingLength - static_cast<int>(m_fSampleRate * 0.001f * x);
    if (target >= m_nRingLength)
        target = m_nRingLength;
    for (int c = 0; c < m_nChannels; ++c)
    {
        m_pPendingStep[c] = static_cast<float>(target - m_pCurrentTarget[c]) / static_cast<float>(m_nGlideLength);
        m_pCurrentTarget[c] = target;
        m_pReadPosition[c] = static_cast<float>(m_pReadIndex[c]);
        if (m_pGlideCounter[c] == 0)
        {
            m_pGlideCounter[c] = m_nGlideLength;
            m_pGlideStep[c] = m_pPendingStep[c];
        }
    }
}

void CDelayPhaseBlend::setGlideTime(float ms)
{
    const int length = static_cast<int>(m_fSampleRate * 0.001f * ms);
    m_nGlideLength = length > 0 ? length : 1;
}

void CDelayPhaseBlend::clear() { m_ring.fill(0.0f); }
