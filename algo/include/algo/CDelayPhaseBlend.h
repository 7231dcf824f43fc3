#pragma once

#include "algo/Simd.h"

// The blend line: a ring of M samples per channel read at an integer position.
// Read before write, so the shortest delay is one sample; a delay change glides
// over m_nGlideLength samples without a final snap. Every setting applies to all
// channels alike, so the positions and the glide are held once for all channels.
// Processing thread only; no allocation after construction.
// What every path of the core advances alike for all channels of the blend line:
// the read index, its glide and the write index.
struct BlendPositions
{
    int readIndex;
    float readPosition;
    int glideCounter;
    float glideStep;
    float pendingStep;
    int glideLength;
    int writeIndex;

    // Advances the read index by one sample, with the glide; returns the frame to
    // read in this tick. ringLength = M. The write index advances separately.
    int advanceRead(int ringLength)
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
    // Returns the frame to write in this tick and advances the write index.
    int advanceWrite(int ringLength)
    {
        const int frame = writeIndex;
        if (++writeIndex >= ringLength)
            writeIndex = 0;
        return frame;
    }
};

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
    int getGlideLength() const { return m_positions.glideLength; }
    int getReadIndex() const { return m_positions.readIndex; }
    int getWriteIndex() const { return m_positions.writeIndex; }
    int getGlideCounter() const { return m_positions.glideCounter; }

    // The shared positions, which the core's paths advance.
    BlendPositions& positions() { return m_positions; }
    // Channel c's ring of M samples.
    float* row(int c) { return m_ring.data() + static_cast<std::size_t>(c) * m_nRowStride; }

  private:
    float m_fSampleRate;
    int m_nChannels;
    int m_nRowStride;
    int m_nRingLength;
    int m_nCurrentTarget;
    BlendPositions m_positions;
    // One row of M samples per channel, rows m_nRowStride apart.
    simd::CAlignedFloats m_ring;
};
