/*
 * Delays each channel by a whole number of samples through a ring, one frame per call. The
 * channels share one read and one write index, so a frame moves these once and then visits every
 * row. Setting a delay leaves the read index where it is and only records a target and a glide
 * step beside the indices.
 */
#include "algo/CDelayPhaseBlend.h"

CDelayPhaseBlend::CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs)
    : m_fSampleRate(sampleRate)
    , m_nChannels(channels)
    , m_nRowStride(simd::stride(static_cast<int>(sampleRate * 0.001f * maxDelayMs) > 0
                                    ? static_cast<int>(sampleRate * 0.001f * maxDelayMs)
                                    : 1))
    , m_nRingLength(static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nCurrentTarget(m_nRingLength - 2)
    , m_positions{m_nRingLength - 2, static_cast<float>(m_nRingLength - 2), 0, 0.0f, 0.0f, 1,
                  m_nRingLength - 1}
    , m_ring(static_cast<std::size_t>(channels) * m_nRowStride)
{
}

void CDelayPhaseBlend::tick(const float* in, float* out)
{
    const int readIndex = m_positions.advanceRead(m_nRingLength);
    const int writeIndex = m_positions.advanceWrite(m_nRingLength);
    // Read before write: with a one-sample delay both are the same sample.
    for (int c = 0; c < m_nChannels; ++c)
    {
        float* ring = row(c);
        const float y = ring[readIndex];
        // The input is stored before out[c] is written, so in and out may be the same array.
        ring[writeIndex] = in[c];
        out[c] = y;
    }
}

void CDelayPhaseBlend::setDelay(float ms)
{
    const float x = ms > 0.0f ? ms : 0.0f;
    // At 48 kHz with a 10 ms ring of 480 samples, 5 ms gives 480 - 240 = 240.
    int target = m_nRingLength - static_cast<int>(m_fSampleRate * 0.001f * x);
    if (target >= m_nRingLength)
        target = m_nRingLength;
    BlendPositions& p = m_positions;
    p.pendingStep = static_cast<float>(target - m_nCurrentTarget) / static_cast<float>(p.glideLength);
    m_nCurrentTarget = target;
    p.readPosition = static_cast<float>(p.readIndex);
    // A glide under way keeps its counter and step; only pendingStep changes.
    if (p.glideCounter == 0)
    {
        p.glideCounter = p.glideLength;
        p.glideStep = p.pendingStep;
    }
}

void CDelayPhaseBlend::setGlideTime(float ms)
{
    const int length = static_cast<int>(m_fSampleRate * 0.001f * ms);
    // At least one sample, as setDelay divides by it.
    m_positions.glideLength = length > 0 ? length : 1;
}

void CDelayPhaseBlend::clear()
{
    m_ring.fill(0.0f);
}
