/*
 * Delays each channel by a fractional, oscillator-modulated time, blending two neighbouring ring
 * samples per output. The oscillator's offsets are made a chunk at a time and used up through
 * m_nChunkPosition. There are two ways to them: tick reads each channel's own row, while beginRun
 * lets channels point at shared values through m_chunkValues. Whatever needs the own rows must
 * unshare first. Delay and depth together set the oscillator's amplitude, so changing either one
 * sets it again.
 */
#include "algo/CFracDLinear.h"

#include "algo/DelayLineMath.h"

#include <cstring>

CFracDLinear::CFracDLinear(float sampleRate, int chunkLength, int channels, float maxDelayMs,
                           float initialDelay)
    : m_nChannels(channels)
    , m_nRowStride(simd::stride(2 * static_cast<int>(sampleRate * 0.001f * maxDelayMs) + 1))
    , m_fSampleRate(sampleRate)
    , m_nRingLength(2 * static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nChunkLength(chunkLength)
    , m_nChunkPosition(chunkLength)
    , m_fDelay(0.0f)
    , m_fMaxDelay(sampleRate * 0.001f * maxDelayMs)
    , m_fDepth(0.0f)
    , m_fLastTarget(static_cast<float>(m_nRingLength))
    , m_positions{static_cast<float>(m_nRingLength - 2), m_nRingLength - 1, 0, 0.0f, 0.0f, 1}
    , m_pPhaseDegrees(new float[channels]())
    , m_chunk(channels, chunkLength)
    , m_chunkValues(channels > 0 ? channels : 1)
    , m_nSharedLength(0)
    , m_ring(static_cast<std::size_t>(channels) * m_nRowStride)
    , m_pLfo(new CLfo(channels, sampleRate))
{
    const float D = m_fSampleRate * 0.001f * (initialDelay > 0.0f ? initialDelay : 0.0f);
    // With a maximum delay under one sample the ring length is 0 and this is -1; the check for a
    // negative delay then brings it back to 0.
    const float longest = static_cast<float>(m_nRingLength) - 1.0f;
    m_fDelay = D < longest ? D : longest;
    if (m_fDelay < 0.0f)
        m_fDelay = 0.0f;
    for (int c = 0; c < channels; ++c)
        m_chunkValues[c] = m_chunk.hasStorage() ? m_chunk.row(c) : nullptr;
}

CFracDLinear::~CFracDLinear()
{
    delete m_pLfo;
    delete[] m_pPhaseDegrees;
}

void CFracDLinear::nextChunk(int chunkLength)
{
    // The position starts at the full chunk length, so the first call generates.
    if (m_nChunkPosition >= chunkLength)
    {
        m_pLfo->generate(m_chunk.rows(), chunkLength);
        m_bChunkEdited = false;
        m_nChunkPosition = 0;
    }
}

void CFracDLinear::unshareChunk()
{
    if (m_nSharedLength <= 0)
        return;
    for (int c = 0; c < m_nChannels; ++c)
    {
        // The pointer may lead to another channel's row or into the oscillator's history, which a
        // later generation can overwrite, so the values are copied while they still hold.
        if (m_chunkValues[c] != m_chunk.row(c))
            std::memcpy(m_chunk.row(c), m_chunkValues[c],
                        sizeof(float) * static_cast<std::size_t>(m_nSharedLength));
        m_chunkValues[c] = m_chunk.row(c);
    }
    m_nSharedLength = 0;
}

// Returns how many samples can be taken from the current chunk without a refill, and leaves
// m_nChunkPosition for the caller to advance. With a chunk of 64 at position 40, a wish for 100
// gives 24.
int CFracDLinear::beginRun(int chunkLength, int wanted)
{
    if (chunkLength > m_nChunkLength)
        chunkLength = m_nChunkLength;
    if (m_nChunkPosition >= chunkLength)
    {
        // A shorter chunk leaves the rest of the shared rows' old values in place.
        if (chunkLength < m_nSharedLength)
            unshareChunk();
        // Rows of channels that share values are not filled here; only their pointers in
        // m_chunkValues are valid.
        m_pLfo->generateDistinct(m_chunk.rows(), chunkLength, m_chunkValues.data());
        m_bChunkEdited = false;
        m_nChunkPosition = 0;
        m_nSharedLength = chunkLength;
    }
    const int left = chunkLength - m_nChunkPosition;
    const int run = wanted < left ? wanted : left;
    // Values beyond the shared ones (an older chunk's) are in every channel's own row.
    if (m_nChunkPosition + run > m_nSharedLength)
        unshareChunk();
    return run;
}

void CFracDLinear::tick(const float* in, float* out, int chunkLength)
{
    // The loop below reads m_chunk.row(c) directly, which shared values may never have reached.
    unshareChunk();
    if (chunkLength > m_nChunkLength)
        chunkLength = m_nChunkLength;
    nextChunk(chunkLength);
    const int L = m_nRingLength;
    const float fL = static_cast<float>(L);
    const float D = m_fDelay;
    m_positions.readPosition += 1.0f;
    // All inputs enter the ring before any output is written, so in and out may be the same array.
    for (int c = 0; c < m_nChannels; ++c)
        row(c)[m_positions.writeIndex] = in[c];
    for (int c = 0; c < m_nChannels; ++c)
    {
        const float v = m_chunk.row(c)[m_nChunkPosition];
        const float x = delayline::holdInRing(
            delayline::wrapPosition(
                delayline::limitOffset(v, D, D - 1.0f, 1.0f - D) + m_positions.readPosition, fL),
            fL);
        // In a ring of 480, x = 479.25 gives i = 479, frac = 0.25 and j = 480, which wraps to 0.
        const int i = static_cast<int>(x);
        const float frac = x - static_cast<float>(i);
        int j = i + 1;
        if (j >= L)
            j -= L;
        const float a = row(c)[i];
        const float b = row(c)[j];
        out[c] = delayline::interpolate(a, b, frac);
    }
    m_positions.advance(D, L);
    ++m_nChunkPosition;
}

void CFracDLinear::setDelayTime(float ms)
{
    float D = m_fSampleRate * 0.001f * (ms > 0.0f ? ms : 0.0f);
    // Beyond the maximum the read position would leave the ring.
    if (D > m_fMaxDelay)
        D = m_fMaxDelay;
    m_fDelay = D;
    m_pLfo->setAmplitude(m_fDepth * D);
    // With a single channel this loop is what starts the oscillator's glide: setAmplitude
    // reapplies phases only from channel 1 on, whereas CLfo::setPhase marks all channels as
    // gliding.
    for (int c = 0; c < m_nChannels; ++c)
        setChannelPhase(m_pPhaseDegrees[c], c);
    // For a ring of 960 and a delay of 240 samples the target is 720; coming from 960 over 100
    // samples, the step is -2.4.
    const float target = static_cast<float>(m_nRingLength) - D;
    ModulatedPositions& p = m_positions;
    p.pendingStep = (target - m_fLastTarget) / static_cast<float>(p.glideLength);
    m_fLastTarget = target;
    // During a glide only pendingStep changes; the running step and counter stay.
    if (p.glideCounter == 0)
    {
        p.glideCounter = p.glideLength;
        p.glideStep = p.pendingStep;
    }
}

void CFracDLinear::setLfoDepth(float fraction)
{
    m_fDepth = fraction;
    // The depth is a fraction of the delay: 0.5 at 240 samples swings by 120.
    m_pLfo->setAmplitude(fraction * m_fDelay);
}

void CFracDLinear::setLfoRate(float hz)
{
    m_pLfo->setRate(hz);
}

void CFracDLinear::setShape(int shape)
{
    m_pLfo->setShape(shape);
}

void CFracDLinear::setChannelPhase(float degrees, int c)
{
    if (c < 0 || c >= m_nChannels)
        return;
    m_pPhaseDegrees[c] = degrees;
    // The oscillator takes whole degrees (90.7 becomes 90) and holds channel 0 at phase 0 whatever
    // is passed.
    m_pLfo->setPhase(static_cast<int>(degrees), c);
}

void CFracDLinear::setGlideTime(float ms)
{
    // At least one sample: the glide step divides by it.
    const int length = static_cast<int>(m_fSampleRate * 0.001f * ms);
    m_positions.glideLength = length > 0 ? length : 1;
}

void CFracDLinear::clear()
{
    // Only the audio is cleared; positions, glide and oscillator carry on.
    m_ring.fill(0.0f);
}
