#pragma once

#include "algo/Simd.h"

// The blend line: a ring of M samples per channel read at an integer position.
// Read before write, so the shortest delay is one sample; a delay change glides
// over m_nGlideLength samples without a final snap. Every setting applies to all
// channels alike, so the positions and the glide are held once for all channels.
// Processing thread only; no allocation after construction.
class CDelayPhaseBlend
{
  public:
    CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs);
    virtual ~CDelayPhaseBlend() = default;
    CDelayPhaseBlend(const CDelayPhaseBlend&) = delete;
    CDelayPhaseBlend& operator=(const CDelayPhaseBlend&) = delete;

    // One sample of every channel.
    void tick(const float* in, float* out);
    // Target delay in ms (negative acts as 0), reached by a glide.
    void setDelay(float ms);
    // Glide time in ms (at least one sample).
    void setGlideTime(float ms);
    // Silences the ring; positions and glides are kept.
    void clear();

    int getRingLength() const { return m_nRingLength; }
    int getGlideLength() const { return m_nGlideLength; }
    int getReadIndex() const { return m_nReadIndex; }
    int getWriteIndex() const { return m_nWriteIndex; }
    int getGlideCounter() const { return m_nGlideCounter; }

    friend class CDelayLineFX;

    // Advances the shared read index by one sample, with the glide; returns the
    // frame to read in this tick.
    static int advanceRead(int& readIndex, float& readPosition, int& glideCounter, float& glideStep,
                           float pendingStep, int glideLength, int ringLength)
    {
        const float fM = static_cast<float>(ringLength);
        const int frame = readIndex;
        ++readIndex;
        if (glideCounter > 0)
        {
            readPosition += 1.0f;
            readPosition += glideStep;
            readIndex = static_cast<int>(readPosition);
            if (readPosition >= fM)
                readPosition -= fM;
            if (readPosition < 0.0f)
                readPosition += fM;
            if (--glideCounter == 0 && glideStep != pendingStep)
            {
                glideCounter = glideLength;
                glideStep = pendingStep;
            }
        }
        if (readIndex >= ringLength)
            readIndex -= ringLength;
        if (readIndex < 0)
            readIndex += ringLength;
        return frame;
    }

  private:
    float m_fSampleRate;
    int m_nChannels;
    int m_nRowStride;
    int m_nRingLength;
    int m_nGlideLength;
    int m_nCurrentTarget;
    float m_fGlideStep;
    float m_fPendingStep;
    int m_nReadIndex;
    float m_fReadPosition;
    int m_nWriteIndex;
    int m_nGlideCounter;
    // One row of M samples per channel, rows m_nRowStride apart.
    simd::CAlignedFloats m_ring;
};
