/*
 * Delays each channel by a fractional, oscillator-swung number of samples. The setters turn
 * milliseconds into sample counts and prepare a glide step; tick writes the input to a ring, reads
 * it back between two neighbouring samples and moves the read position along the glide. The
 * oscillator's values come in chunks shared by position across the channels. Set the glide time
 * before the delay time, because the step is divided by the glide length when the delay is set.
 */
#include "algo/CFracDLinear.h"

CFracDLinear::CFracDLinear(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay)
    : m_nChannels(channels)
    , m_fSampleRate(sampleRate)
    , m_nRingLength(2 * static_cast<int>(sampleRate * 0.001f * maxDelayMs))
    , m_nGlideLength(1)
    , m_nChunkLength(chunkLength)
    , m_nChunkPosition(chunkLength)
    , m_fDelay(0.0f)
    , m_fMaxDelay(sampleRate * 0.001f * maxDelayMs)
    , m_fDepth(0.0f)
    , m_pReadPosition(new float[channels])
    , m_pWriteIndex(new int[channels])
    , m_pLastTarget(new float[channels])
    , m_pGlideStep(new float[channels]())
    , m_pPendingStep(new float[channels]())
    , m_pGlideCounter(new int[channels]())
    , m_pPhaseDegrees(new float[channels]())
    , m_chunk(channels, chunkLength)
    , m_ring(channels, m_nRingLength + 1)
    , m_pLfo(new CLfo(channels, sampleRate))
{
    const float L = static_cast<float>(m_nRingLength);
    float D = m_fSampleRate * 0.001f * (initialDelay > 0.0f ? initialDelay : 0.0f);
    m_fDelay = D < L - 1.0f ? D : L - 1.0f;
    if (m_fDelay < 0.0f)
        m_fDelay = 0.0f;
    for (int c = 0; c < channels; ++c)
    {
        // tick adds 1 before reading, so the read starts level with the write index, a lag of 0;
        // the last target L stands for the same zero delay.
        m_pReadPosition[c] = L - 2.0f;
        m_pWriteIndex[c] = m_nRingLength - 1;
        m_pLastTarget[c] = L;
    }
}

CFracDLinear::~CFracDLinear()
{
    delete m_pLfo;
    delete[] m_pReadPosition;
    delete[] m_pWriteIndex;
    delete[] m_pLastTarget;
    delete[] m_pGlideStep;
    delete[] m_pPendingStep;
    delete[] m_pGlideCounter;
    delete[] m_pPhaseDegrees;
}

void CFracDLinear::tick(const float* in, float* out, int chunkLength)
{
    if (m_nChunkPosition >= chunkLength)
    {
        m_pLfo->generate(m_chunk.rows(), chunkLength);
        m_nChunkPosition = 0;
    }
    const int L = m_nRingLength;
    const float fL = static_cast<float>(L);
    const float D = m_fDelay;
    for (int c = 0; c < m_nChannels; ++c)
    {
        float* ring = m_ring.row(c);
        m_pReadPosition[c] += 1.0f;
        // Written before the read, since a read less than one sample behind interpolates towards
        // this very value.
        ring[m_pWriteIndex[c]] = in[c];
        float v = m_chunk.row(c)[m_nChunkPosition];
        // An offset of D or more would put a settled read on or past the sample just written. With
        // D = 100, an offset of 100 becomes 99 and -100 becomes -99, so the read lies 1 or 199
        // samples back.
        if (v >= D)
            v = D - 1.0f;
        else if (v <= -D)
            v = 1.0f - D;
        float x = v + m_pReadPosition[c];
        if (x >= fL)
            x -= fL;
        if (x < 0.0f)
            x += fL;
        // x is not negative here, so the cast rounds down. With L = 200, x = 199.25 mixes 0.75 of
        // ring[199] with 0.25 of ring[0].
        const int i = static_cast<int>(x);
        const float frac = x - static_cast<float>(i);
        int j = i + 1;
        if (j >= L)
            j -= L;
        const float a = ring[i];
        const float b = ring[j];
        out[c] = (b - a) * frac + a;
        if (m_pGlideCounter[c] > 0)
        {
            m_pReadPosition[c] += m_pGlideStep[c];
            if (--m_pGlideCounter[c] == 0)
            {
                // Differing steps mean that a new delay was set during this glide, so a second
                // glide follows instead of the snap.
                if (m_pGlideStep[c] == m_pPendingStep[c])
                {
                    // Snap to the exact target.
                    m_pReadPosition[c] = static_cast<float>(m_pWriteIndex[c]) - D;
                }
                else
                {
                    m_pGlideCounter[c] = m_nGlideLength;
                    m_pGlideStep[c] = m_pPendingStep[c];
                }
            }
        }
        // The wraps come after the glide because the snap can go negative: write index 30, D = 100
        // and L = 200 give -70, which becomes 130.
        if (m_pReadPosition[c] >= fL)
            m_pReadPosition[c] -= fL;
        if (m_pReadPosition[c] < 0.0f)
            m_pReadPosition[c] += fL;
        if (++m_pWriteIndex[c] >= L)
            m_pWriteIndex[c] = 0;
    }
    ++m_nChunkPosition;
}

void CFracDLinear::setDelayTime(float ms)
{
    float D = m_fSampleRate * 0.001f * (ms > 0.0f ? ms : 0.0f);
    // Beyond the maximum the read would leave the ring.
    if (D > m_fMaxDelay)
        D = m_fMaxDelay;
    m_fDelay = D;
    // Depth is a fraction of the delay, so the swing is rescaled with it: depth 0.5 at D = 100
    // gives an amplitude of 50.
    m_pLfo->setAmplitude(m_fDepth * D);
    const float target = static_cast<float>(m_nRingLength) - D;
    for (int c = 0; c < m_nChannels; ++c)
    {
        setChannelPhase(m_pPhaseDegrees[c], c);
        // A longer delay gives a negative step: going from 0 to 100 samples over 50 moves the read
        // back 2 per sample. A glide already running keeps its own step, and tick picks this one
        // up when it ends.
        m_pPendingStep[c] = (target - m_pLastTarget[c]) / static_cast<float>(m_nGlideLength);
        m_pLastTarget[c] = target;
        if (m_pGlideCounter[c] == 0)
        {
            m_pGlideCounter[c] = m_nGlideLength;
            m_pGlideStep[c] = m_pPendingStep[c];
        }
    }
}

void CFracDLinear::setLfoDepth(float fraction)
{
    m_fDepth = fraction;
    m_pLfo->setAmplitude(fraction * m_fDelay);
}

void CFracDLinear::setLfoRate(float hz) { m_pLfo->setRate(hz); }

void CFracDLinear::setShape(int shape) { m_pLfo->setShape(shape); }

void CFracDLinear::setChannelPhase(float degrees, int c)
{
    if (c < 0 || c >= m_nChannels)
        return;
    // The full value is kept for setDelayTime to send again, while the oscillator gets whole
    // degrees: 90.7 arrives as 90.
    m_pPhaseDegrees[c] = degrees;
    m_pLfo->setPhase(static_cast<int>(degrees), c);
}

void CFracDLinear::setGlideTime(float ms)
{
    // At least one sample: the glide step divides by it.
    const int length = static_cast<int>(m_fSampleRate * 0.001f * ms);
    m_nGlideLength = length > 0 ? length : 1;
}

// Positions, glides and the current oscillator chunk stay, so the delay carries on from where it
// was with a silent ring.
void CFracDLinear::clear() { m_ring.fill(0.0f); }
