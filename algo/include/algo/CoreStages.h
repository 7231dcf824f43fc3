#pragma once

#include "algo/CDelayPhaseBlend.h"
#include "algo/CFracDLinear.h"
#include "algo/DelayLineMath.h"

// The stages of the core's run over several samples, shared by its vector paths:
// the positions every channel reads and writes, and the sample-by-sample step
// that a vector path takes where a block cannot go by vector.
namespace delayline
{

// What one channel carries from sample to sample.
struct ChannelState
{
    float blend;
    float delayed;
    float feedback;
};

// A stretch of a run where every position counts on by one: its first sample's
// frames and read position. With few channels a run computes the positions of the
// stretch's whole blocks from this instead of writing them out for every sample
// and reading them back.
struct Stretch
{
    int blendReadFrame;
    int blendWriteFrame;
    int writeFrame;
    // The run's sample the stretch starts at.
    int firstSample;
    // The read position before that sample's step (each sample adds 1 first).
    float readPosition;
};

// A block's first frames, as a stretch gives them; offset: samples from the
// stretch's start to the block's.
struct BlockStart
{
    int blendReadFrame;
    int blendWriteFrame;
    int writeFrame;
    int offset;
    float stretchReadPosition;
};

// The shared positions of a run, sample by sample: the modulated ring's write
// frame and read position (before the oscillator value is added), the blend
// ring's read and write frames; and per block of lanes whether they let the block
// go by vector.
struct RunPositions
{
    int* writeFrames;
    float* readPositions;
    int* blendReadFrames;
    int* blendWriteFrames;
    int* blockShared;
    // Per block, in runs that compute positions on demand: its stretch in
    // `stretches`, or -1 when its positions are in the rows.
    int* blockStretches;
    Stretch* stretches;
    // The modulated reads of one oscillator row, for the channels that share it:
    // per sample the fraction and the first frame; per block how it reads
    // (kReadSampleBySample, kReadPairs at the block's first frame, kReadGather).
    float* readFracs;
    int* readFrames;
    int* readKinds;

    // Block b's first frames (of width lanes), for a block with a stretch.
    ZARVEX_KERNEL BlockStart startOf(int b, int width) const
    {
        const Stretch& s = stretches[blockStretches[b]];
        const int offset = width * b - s.firstSample;
        return BlockStart{s.blendReadFrame + offset, s.blendWriteFrame + offset, s.writeFrame + offset,
                          offset, s.readPosition};
    }
};

enum ReadKind
{
    kReadSampleBySample = 0,
    kReadPairs = 1,
    kReadGather = 2
};

// What the core's paths work on together: both lines (their rings and shared
// positions), the channels' one-sample states, the call's parameters and the
// scratch of a run's positions.
struct CoreState
{
    CFracDLinear& modulated;
    CDelayPhaseBlend& blend;
    float* blendState;
    float* delayedState;
    float* feedbackState;
    RunPositions positions;
    // The parameters of the call as read at its start.
    float wet, dry, delayedGain, blendGain, feedback, recirculation, outputGain;
    int channels;
    int chunkLength;

    template <typename F> ZARVEX_KERNEL Mix<F> mix() const
    {
        return makeMix<F>(wet, dry, delayedGain, blendGain, feedback, recirculation, outputGain,
                          modulated.getDelay(), modulated.getRingLength());
    }
};

// One channel's rows and samples over a run.
struct ChannelRun
{
    float* modRow;
    float* blendRow;
    const float* values;
    const float* x;
    float* y;
};

// One sample of one channel, as the lines' ticks do it: the line input into both
// rings, the blend read, the interpolated modulated read, the mix.
inline float sampleStep(ChannelState& st, const Mix<float>& p, const ChannelRun& r, const RunPositions& pos,
                        int e, int ringLength)
{
    const float x = finiteOrZero(r.x[e]);
    const float u = lineInput(x, st.blend, st.delayed, st.feedback);
    const float blendOut = r.blendRow[pos.blendReadFrames[e]];
    r.blendRow[pos.blendWriteFrames[e]] = u;
    r.modRow[pos.writeFrames[e]] = u;
    const float xr = holdInRing(readPoint(r.values[e], pos.readPositions[e], p), p.ringLength);
    const int i = static_cast<int>(xr);
    const float frac = xr - static_cast<float>(i);
    int j = i + 1;
    if (j >= ringLength)
        j -= ringLength;
    const float m = interpolate(r.modRow[i], r.modRow[j], frac);
    const float t = p.delayedGain * m;
    st.feedback = t * p.feedback;
    const float y = mixOutput(x, t, p);
    st.blend = blendOut * p.blendGain;
    st.delayed = m * p.recirculation;
    return y;
}

} // namespace delayline
