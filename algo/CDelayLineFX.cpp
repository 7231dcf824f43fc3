/*
 * Adds a delayed copy of the signal, read at a swinging position, to the input and feeds part of
 * it back. For each sample, processScalar builds a line input per channel from the input and the
 * states left by the sample before, sends it through both lines, then mixes, clips and scales the
 * new states. Gains are copied once per call, so a setter acts from the next block on.
 */
#include "algo/CDelayLineFX.h"

#include <cstdint>
#include <cstring>

namespace
{
// x unchanged when finite, 0 for an infinity or NaN.
inline float finiteOrZero(float x)
{
    // Infinities and NaN have all exponent bits set, so one integer test catches both; a single
    // one let in would keep circulating through the feedback.
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}

// Cubic soft clip; values within 1e-8 of zero pass unchanged.
inline float softClip(float s)
{
    // The cubic meets its limits with zero slope: 0.5 gives 0.75 - 0.0625 = 0.6875, and 1 gives
    // exactly 1.
    if (s > 1e-8f)
        return s < 1.0f ? 1.5f * s - 0.5f * s * s * s : 1.0f;
    if (s < -1e-8f)
        return s > -1.0f ? 1.5f * s - 0.5f * s * s * s : -1.0f;
    return s;
}
} // namespace

CDelayLineFX::CDelayLineFX(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay)
    : m_nChannels(channels)
    , m_nChunkLength(chunkLength)
    , m_pBlendState(new float[channels]())
    , m_pDelayedState(new float[channels]())
    , m_pFeedbackState(new float[channels]())
    , m_pLineInput(new float[channels]())
    , m_modulatedLine(sampleRate, chunkLength, channels, maxDelayMs, initialDelay)
    , m_blendLine(sampleRate, channels, maxDelayMs)
{
    setChannelPhase(0.0f, 0);
}

CDelayLineFX::~CDelayLineFX()
{
    delete[] m_pBlendState;
    delete[] m_pDelayedState;
    delete[] m_pFeedbackState;
    delete[] m_pLineInput;
}

void CDelayLineFX::process(float** in, float** out, int n) { processScalar(in, out, n); }

void CDelayLineFX::processScalar(float** in, float** out, int n)
{
    // The oscillator chunk is n values long and must fit its row; samples past the limit are not
    // written.
    if (n > m_nChunkLength)
        n = m_nChunkLength;
    const float wet = m_fWet;
    const float dry = m_fDry;
    const float delayedGain = m_fDelayedGain;
    const float blendGain = m_fBlendGain;
    const float feedback = m_fFeedback;
    const float recirculation = m_fRecirculation;
    const float outputGain = m_fOutputGain;
    float* u = m_pLineInput;
    for (int i = 0; i < n; ++i)
    {
        for (int c = 0; c < m_nChannels; ++c)
            u[c] = 0.45f * finiteOrZero(in[c][i]) - m_pBlendState[c] + m_pDelayedState[c] + m_pFeedbackState[c];
        m_blendLine.tick(u, m_pBlendState);
        m_modulatedLine.tick(u, m_pDelayedState, n);
        for (int c = 0; c < m_nChannels; ++c)
        {
            const float x = finiteOrZero(in[c][i]);
            // Taken before the recirculation gain is applied below: with delayed gain 0.5,
            // feedback 0.4 and recirculation 0.3, a line output of 1 returns 0.2 + 0.3 = 0.5 to
            // the next input.
            const float t = delayedGain * m_pDelayedState[c];
            m_pFeedbackState[c] = t * feedback;
            const float s = (dry * x + wet * t) * outputGain;
            float y = softClip(s);
            if (wet < 0.1f)
            {
                // Fades towards the unclipped input: wet 0.05 gives half of each, and at 0.1 g
                // reaches 1, so there is no jump.
                const float g = 10.0f * wet;
                y = (1.0f - g) * x + g * y;
            }
            out[c][i] = y;
            m_pBlendState[c] *= blendGain;
            m_pDelayedState[c] *= recirculation;
        }
    }
}

void CDelayLineFX::reset()
{
    m_modulatedLine.clear();
    m_blendLine.clear();
}

void CDelayLineFX::setWet(float wet)
{
    m_fWet = wet;
    m_fDry = 1.0f - wet;
}

void CDelayLineFX::setFeedback(float f) { m_fFeedback = f; }
void CDelayLineFX::setDelayedGain(float gain) { m_fDelayedGain = gain; }
void CDelayLineFX::setBlendGain(float gain) { m_fBlendGain = gain; }
void CDelayLineFX::setRecirculationGain(float gain) { m_fRecirculation = gain; }
void CDelayLineFX::setOutputGain(float gain) { m_fOutputGain = gain; }
void CDelayLineFX::setBlendDelay(float ms) { m_blendLine.setDelay(ms); }

void CDelayLineFX::setGlideTime(float ms)
{
    // The modulated line's glide is fixed; ms reaches only the blend line.
    m_modulatedLine.setGlideTime(23.0f);
    m_blendLine.setGlideTime(ms);
}

void CDelayLineFX::setDelayTime(float ms) { m_modulatedLine.setDelayTime(ms); }
void CDelayLineFX::setLfoDepth(float fraction) { m_modulatedLine.setLfoDepth(fraction); }
void CDelayLineFX::setLfoRate(float hz) { m_modulatedLine.setLfoRate(hz); }
void CDelayLineFX::setChannelPhase(float degrees, int c) { m_modulatedLine.setChannelPhase(degrees, c); }

void CDelayLineFX::setShape(int shape) { m_modulatedLine.setShape(shape >= 1 ? 2 : 0); }
