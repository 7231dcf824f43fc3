/*
 * Runs the flanging core sample by sample or through a vector path, with the same loop state in
 * either case. Each input sample is combined with three per-channel states left by the previous
 * sample, and that sum feeds both a blend line and a modulated line. The lines' outputs give the
 * output sample and, once scaled, the states for the next one. The setters store gains here or
 * pass settings on to the two lines, and a call gathers them through coreState().
 */
#include "algo/CDelayLineFX.h"

#include "algo/ChannelCodes.h"
#include "algo/DelayLineMath.h"
#include "algo/FloatMode.h"

#include <cstdint>
#include <cstring>

using delayline::finiteOrZero;

// Members initialise in declaration order, so the class must declare m_nStride before the state
// arrays sized from it. The stride pads to whole vectors: 2 or 6 channels both give 8 floats. The
// chunkLength / 8 + 1 arrays hold 129 entries for a chunk of 1024 and still one for a chunk of 0.
CDelayLineFX::CDelayLineFX(float sampleRate, int chunkLength, int channels, float maxDelayMs,
                           float initialDelay)
    : m_nChannels(channels)
    , m_nChunkLength(chunkLength)
    , m_nStride(simd::stride(channels))
    , m_blendState(m_nStride)
    , m_delayedState(m_nStride)
    , m_feedbackState(m_nStride)
    , m_lineInput(m_nStride)
    , m_writeFrames(chunkLength > 0 ? chunkLength : 1)
    , m_blendReadFrames(chunkLength > 0 ? chunkLength : 1)
    , m_blendWriteFrames(chunkLength > 0 ? chunkLength : 1)
    , m_readPositions(chunkLength > 0 ? chunkLength : 1)
    , m_blockShared(chunkLength / 8 + 1)
    , m_blockStretches(chunkLength / 8 + 1)
    , m_stretches(chunkLength / 8 + 1)
    , m_readFracs(chunkLength > 0 ? chunkLength : 1)
    , m_readFrames(chunkLength > 0 ? chunkLength : 1)
    , m_readKinds(chunkLength / 8 + 1)
    , m_modulatedLine(sampleRate, chunkLength, channels, maxDelayMs, initialDelay)
    , m_blendLine(sampleRate, channels, maxDelayMs)
{
    setChannelPhase(0.0f, 0);
}

CDelayLineFX::~CDelayLineFX() = default;

void CDelayLineFX::process(float** in, float** out, int n)
{
    // Declared ahead of the dispatch so that it covers whichever path runs and is undone on every
    // return.
    const simd::CFlushSubnormals flush;
#if ZARVEX_HAVE_AVX512_PATH
    // The widest path is asked for first: a processor with AVX-512 also passes the AVX2 test,
    // which would hide this branch if it came earlier.
    if (simd::useAvx512())
    {
        processAvx512(in, out, n);
        return;
    }
#endif
#if ZARVEX_HAVE_AVX2_PATH
    if (simd::useAvx2())
    {
        processAvx2(in, out, n);
        return;
    }
#endif
    processScalar(in, out, n);
}

void CDelayLineFX::processScalar(float** in, float** out, int n)
{
    // The output beyond m_nChunkLength samples is left unwritten.
    if (n > m_nChunkLength)
        n = m_nChunkLength;
    const delayline::Mix<float> p = coreState().mix<float>();
    float* u = m_lineInput.data();
    float* blendState = m_blendState.data();
    float* delayedState = m_delayedState.data();
    float* feedbackState = m_feedbackState.data();
    for (int i = 0; i < n; ++i)
    {
        // The whole frame is summed before either tick, because the ticks overwrite the states
        // read here. Non-finite input becomes 0, since a NaN would otherwise keep circulating
        // through the feedback.
        for (int c = 0; c < m_nChannels; ++c)
            u[c] = delayline::lineInput(finiteOrZero(in[c][i]), blendState[c], delayedState[c],
                                        feedbackState[c]);
        m_blendLine.tick(u, blendState);
        m_modulatedLine.tick(u, delayedState, n);
        for (int c = 0; c < m_nChannels; ++c)
        {
            const float x = finiteOrZero(in[c][i]);
            const float t = p.delayedGain * delayedState[c];
            // Taken before delayedState is scaled below. With delayedState 0.5, delayedGain 0.8,
            // feedback 0.5 and recirculation 0.5, t is 0.4, feedbackState 0.2 and delayedState
            // ends at 0.25.
            feedbackState[c] = t * p.feedback;
            out[c][i] = delayline::mixOutput(x, t, p);
            blendState[c] *= p.blendGain;
            delayedState[c] *= p.recirculation;
        }
    }
}

delayline::CoreState CDelayLineFX::coreState()
{
    // The values are matched by position, so swapping two neighbouring gains would still compile.
    return delayline::CoreState{m_modulatedLine,
                                m_blendLine,
                                m_blendState.data(),
                                m_delayedState.data(),
                                m_feedbackState.data(),
                                {m_writeFrames.data(), m_readPositions.data(), m_blendReadFrames.data(),
                                 m_blendWriteFrames.data(), m_blockShared.data(), m_blockStretches.data(),
                                 m_stretches.data(), m_readFracs.data(), m_readFrames.data(),
                                 m_readKinds.data()},
                                m_fWet,
                                m_fDry,
                                m_fDelayedGain,
                                m_fBlendGain,
                                m_fFeedback,
                                m_fRecirculation,
                                m_fOutputGain,
                                m_nChannels,
                                m_nChunkLength};
}

void CDelayLineFX::reset()
{
    m_modulatedLine.clear();
    m_blendLine.clear();
}

void CDelayLineFX::setWet(float wet)
{
    // wet is a share, not a percentage: 0.25 leaves dry at 0.75.
    m_fWet = wet;
    m_fDry = 1.0f - wet;
}

void CDelayLineFX::setFeedback(float f)
{
    m_fFeedback = f;
}
void CDelayLineFX::setDelayedGain(float gain)
{
    m_fDelayedGain = gain;
}
void CDelayLineFX::setBlendGain(float gain)
{
    m_fBlendGain = gain;
}
void CDelayLineFX::setRecirculationGain(float gain)
{
    m_fRecirculation = gain;
}
void CDelayLineFX::setOutputGain(float gain)
{
    m_fOutputGain = gain;
}
void CDelayLineFX::setBlendDelay(float ms)
{
    m_blendLine.setDelay(ms);
}

void CDelayLineFX::setGlideTime(float ms)
{
    // ms reaches the blend line only; the modulated line's glide stays at 23 ms whatever is
    // passed.
    m_modulatedLine.setGlideTime(23.0f);
    m_blendLine.setGlideTime(ms);
}

void CDelayLineFX::setDelayTime(float ms)
{
    m_modulatedLine.setDelayTime(ms);
}
void CDelayLineFX::setLfoDepth(float fraction)
{
    m_modulatedLine.setLfoDepth(fraction);
}
void CDelayLineFX::setLfoRate(float hz)
{
    m_modulatedLine.setLfoRate(hz);
}
void CDelayLineFX::setChannelPhase(float degrees, int c)
{
    m_modulatedLine.setChannelPhase(degrees, c);
}

void CDelayLineFX::setShape(int shape)
{
    m_modulatedLine.setShape(shape >= 1 ? kShapeTriangle : kShapeSine);
}
