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

// The shared positions of a run, sample by sample: the modulated ring's write
// frame and read position (before the oscillator value is added), the blend
// ring's read and write frames; and per block of lanes whether they let the block
// go by vector.
// A block of lanes inside a stretch where every position counts on by one: its
// first frames, and its read positions as the stretch's first one plus whole
// numbers. With few channels a run computes such a block's positions from this
// instead of writing them out for every sample and reading them back.
struct BlockStart
{
    int blendReadFrame;
    int blendWriteFrame;
    int writeFrame;
    // Samples from the stretch's start to the block's; -1: the block's positions
    // are in the rows.
    int offset;
    float stretchReadPosition;
};

struct RunPositions
{
    int* writeFrames;
    float* readPositions;
    int* blendReadFrames;
    int* blendWriteFrames;
    int* blockShared;
    BlockStart* blockStarts;
    // The modulated reads of one oscillator row, for the channels that share it:
    // per sample the fraction and the first frame; per block how it reads
    // (kReadSampleBySample, kReadPairs at the block's first frame, kReadGather).
    float* readFracs;
    int* readFrames;
    int* readKinds;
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
