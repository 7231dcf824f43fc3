#pragma once

#include "algo/CLfo.h"
#include "standardLib/CBuffer2D.h"

// The modulated delay line: a ring of L samples per channel read at a fractional
// position with linear interpolation, delaying by D - v where D is the base delay
// and v the oscillator value. A change of D glides over m_nGlideLength samples.
// Processing thread only; no allocation after construction.
class CFracDLinear
{
public:
    // sampleRate in Hz; chunkLength = oscillator values per chunk (the largest
    // block of ticks between two generate calls); delays in milliseconds.
    CFracDLinear(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay);
    virtual ~CFracDLinear();
    CFracDLinear(const CFracDLinear&) = delete;
    CFracDLinear& operator=(const CFracDLinear&) = delete;

    // One sample of every channel: in[c] enters the line, out[c] is its delayed output.
    void tick(const float* in, float* out, int chunkLength);

    // Base delay in ms (negative acts as 0, longer than the maximum acts as the maximum).
    void setDelayTime(float ms);
    // Depth as a fraction of the base delay.
    void setLfoDepth(float fraction);
    // Oscillator rate in Hz.
    void setLfoRate(float hz);
    // 0 sine, 2 triangle.
    void setShape(int shape);
    // Channel c's phase in degrees (truncated toward zero for the oscillator).
    void setChannelPhase(float degrees, int c);
    // Glide time in ms for base-delay changes.
    void setGlideTime(float ms);
    // Silences the ring; positions, glides and oscillator are kept.
    void clear();

    int getRingLength() const { return m_nRingLength; }
    int getGlideLength() const { return m_nGlideLength; }
    float getDelay() const { return m_fDelay; }
    float getReadPosition(int c) const { return m_pReadPosition[c]; }
    int getWriteIndex(int c) const { return m_pWriteIndex[c]; }
    int getGlideCounter(int c) const { return m_pGlideCounter[c]; }
    CLfo& lfo() { return *m_pLfo; }

    friend class CDelayLineFX;

private:
    int m_nChannels;
    float m_fSampleRate;
    int m_nRingLength;
    int m_nGlideLength;
    int m_nChunkLength;
    int m_nChunkPosition;
    float m_fDelay;
    float m_fMaxDelay;
    float m_fDepth;
    float* m_pReadPosition;
    int* m_pWriteIndex;
    float* m_pLastTarget;
    float* m_pGlideStep;
    float* m_pPendingStep;
    int* m_pGlideCounter;
    float* m_pPhaseDegrees;
    standardLib::CBuffer2D<float> m_chunk;
    standardLib::CBuffer2D<float> m_ring;
    CLfo* m_pLfo;
};
