#pragma once

#include "standardLib/CBuffer2D.h"

// The blend line: a ring of M samples per channel read at an integer position.
// Read before write, so the shortest delay is one sample; a delay change glides
// over m_nGlideLength samples without a final snap.
// Processing thread only; no allocation after construction.
class CDelayPhaseBlend
{
public:
    CDelayPhaseBlend(float sampleRate, int channels, float maxDelayMs);
    virtual ~CDelayPhaseBlend();
    CDelayPhaseBlend(const CDelayPhaseBlend&) = delete;
    CDelayPhaseBlend& operator=(const CDelayPhaseBlend&) = delete;

    // One sample of every channel.
    void tick(const float* in, float* out);
    // Target delay in ms (negative acts as 0), reached by a glide.
    void setDelay(float ms);
    // Glide time in ms.
    void setGlideTime(float ms);
    // Silences the ring; positions and glides are kept.
    void clear();

    int getRingLength() const { return m_nRingLength; }
    int getGlideLength() const { return m_nGlideLength; }
    int getReadIndex(int c) const { return m_pReadIndex[c]; }
    int getWriteIndex(int c) const { return m_pWriteIndex[c]; }
    int getGlideCounter(int c) const { return m_pGlideCounter[c]; }

    friend class CDelayLineFX;

private:
    float m_fSampleRate;
    int m_nChannels;
    int m_nRingLength;
    int m_nGlideLength;
    int* m_pCurrentTarget;
    float* m_pGlideStep;
    float* m_pPendingStep;
    int* m_pReadIndex;
    float* m_pReadPosition;
    int* m_pWriteIndex;
    int* m_pGlideCounter;
    standardLib::CBuffer2D<float> m_ring;
};
