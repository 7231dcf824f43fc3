#pragma once

#include "algo/CLfo.h"
#include "algo/Simd.h"
#include "standardLib/CBuffer2D.h"

#include <cmath>
#include <vector>

// The modulated delay line: a ring of L samples per channel read at a fractional
// position with linear interpolation, delaying by D - v where D is the base delay
// and v the oscillator value. A change of D glides over m_nGlideLength samples.
// Every setting applies to all channels alike, so the read position, the glide and
// the write index are the same for every channel and are held once; the channels
// differ only in their samples and their oscillator phase.
// Processing thread only; no allocation after construction.
// What every path of the core advances alike for all channels of the modulated
// line: the read position, the write index and the glide of a base-delay change.
struct ModulatedPositions
{
    float readPosition;
    int writeIndex;
    int glideCounter;
    float glideStep;
    float pendingStep;
    int glideLength;

    // The end of one tick: the glide step (with the snap to the exact target when
    // the last glide ends), the wrap of the read position and the advance of the
    // write index. delay = D, ringLength = L.
    void advance(float delay, int ringLength)
    {
        const float fL = static_cast<float>(ringLength);
        if (glideCounter > 0)
        {
            readPosition += glideStep;
            if (--glideCounter == 0)
            {
                if (glideStep == pendingStep)
                {
                    readPosition = static_cast<float>(writeIndex) - delay;
                }
                else
                {
                    glideCounter = glideLength;
                    glideStep = pendingStep;
                }
            }
        }
        if (readPosition >= fL)
            readPosition -= fL;
        if (readPosition < 0.0f)
            readPosition += fL;
        if (++writeIndex >= ringLength)
            writeIndex = 0;
    }
};

class CFracDLinear
{
  public:
    // sampleRate in Hz; chunkLength = oscillator values per chunk (the largest
    // block of ticks between two generate calls); delays in milliseconds.
    CFracDLinear(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay);
    virtual ~CFracDLinear();
    CFracDLinear(const CFracDLinear&) = delete;
    CFracDLinear& operator=(const CFracDLinear&) = delete;

    // One sample of every channel: in[c] enters the line, out[c] is its delayed
    // output. chunkLength (at most the constructor's) values are generated at a time.
    void tick(const float* in, float* out, int chunkLength);

    // Base delay in ms (negative acts as 0, beyond the maximum as the maximum).
    void setDelayTime(float ms);
    // Depth as a fraction of the base delay.
    void setLfoDepth(float fraction);
    // Oscillator rate in Hz.
    void setLfoRate(float hz);
    // 0 sine, 2 triangle.
    void setShape(int shape);
    // Channel c's phase in degrees (truncated toward zero for the oscillator).
    void setChannelPhase(float degrees, int c);
    // Glide time in ms for base-delay changes (at least one sample).
    void setGlideTime(float ms);
    // Silences the ring; positions, glides and oscillator are kept.
    void clear();

    int getRingLength() const { return m_nRingLength; }
    int getGlideLength() const { return m_positions.glideLength; }
    float getDelay() const { return m_fDelay; }
    float getReadPosition() const { return m_positions.readPosition; }
    int getWriteIndex() const { return m_positions.writeIndex; }
    int getGlideCounter() const { return m_positions.glideCounter; }
    CLfo& lfo() { return *m_pLfo; }
    // The current oscillator chunk of channel c and the next position read from it;
    // tests may reshape a chunk between ticks.
    float* chunkRow(int c)
    {
        unshareChunk();
        m_bChunkEdited = true;
        return m_chunk.row(c);
    }
    int getChunkPosition() const { return m_nChunkPosition; }

    // The shared positions, which the core's paths advance.
    ModulatedPositions& positions() { return m_positions; }
    // Channel c's ring: L + 1 samples, rows apart by a whole number of vectors.
    float* row(int c) { return m_ring.data() + static_cast<std::size_t>(c) * m_nRowStride; }

    // For the vector paths, which run the ticks of several samples at once. Before
    // a run: generates the next chunk when the current one is used up (in chunks
    // of chunkLength, as the ticks do) and returns how many of at most wanted
    // samples the current chunk still serves.
    int beginRun(int chunkLength, int wanted);
    // Channel c's oscillator values from the chunk position on (read only: a
    // channel in the same state as an earlier one shares its row).
    const float* runValues(int c) { return m_chunkValues[c] + m_nChunkPosition; }
    // Every one of those values lies within +-runValueBound(c) (infinite where no
    // bound is known).
    float runValueBound(int c) const { return m_bChunkEdited ? INFINITY : m_pLfo->valueBound(c); }
    // After the run: its samples are used.
    void endRun(int run) { m_nChunkPosition += run; }

  private:
    // Generates the next chunk when the current one is used up.
    void nextChunk(int chunkLength);
    // Gives every channel sharing another's chunk row its own copy of the shared
    // values, as generate leaves the rows.
    void unshareChunk();

    int m_nChannels;
    int m_nRowStride;
    float m_fSampleRate;
    int m_nRingLength;
    int m_nChunkLength;
    int m_nChunkPosition;
    float m_fDelay;
    float m_fMaxDelay;
    float m_fDepth;
    float m_fLastTarget;
    ModulatedPositions m_positions;
    float* m_pPhaseDegrees;
    // Oscillator output, one row per channel.
    standardLib::CBuffer2D<float> m_chunk;
    // The vector path generates a chunk without copying values into rows that need
    // not hold them (channels in the same state as an earlier one, curves read from
    // the oscillator's history): channel c then finds its first m_nSharedLength
    // values at m_chunkValues[c]. 0: every row is its own.
    std::vector<const float*> m_chunkValues;
    int m_nSharedLength;
    // The current chunk was written through chunkRow, not by the oscillator alone.
    bool m_bChunkEdited = false;
    // One row of L + 1 samples per channel (rows m_nRowStride apart); indices wrap
    // at L, the last sample of a row is silent.
    simd::CAlignedFloats m_ring;
    CLfo* m_pLfo;
};
