#pragma once

#include "algo/CDelayPhaseBlend.h"
#include "algo/CFracDLinear.h"
#include "algo/CoreStages.h"

#include <vector>

// The flanging core. Per channel a modulated line and a blend line run on the same
// line input u = 0.45 x + (recirculation + delayedGain f) m - blendGain b, where m
// and b are the lines' outputs of the previous sample; the output is the cubic soft
// clip of dry x + wet delayedGain m, cross-faded with x below 10 % wet.
// All arithmetic single precision, in a fixed order. Processing thread only.
class CDelayLineFX
{
  public:
    // sampleRate in Hz, chunkLength = the block length process gets (1024 here),
    // delays in ms.
    CDelayLineFX(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay);
    virtual ~CDelayLineFX();
    CDelayLineFX(const CDelayLineFX&) = delete;
    CDelayLineFX& operator=(const CDelayLineFX&) = delete;

    // n <= chunkLength samples per channel; in and out distinct. A non-finite input
    // sample counts as 0, so it cannot lodge in the feedback loop. Runs the
    // AVX-512 or the AVX2 path when the processor has it, else processScalar; all
    // give the same bits. Values below the normal float range count as zero for the
    // duration of the call (the caller's floating-point mode is restored after it).
    void process(float** in, float** out, int n);
    // The same, one tick of each line at a time, exactly as the steps read; the
    // reference the fast path is held to.
    void processScalar(float** in, float** out, int n);
    // Eight samples at a time along each channel where the delays allow; AVX2 processors only.
    void processAvx2(float** in, float** out, int n);
    // Sixteen samples at a time; AVX-512 (F, DQ, BW, VL) processors only.
    void processAvx512(float** in, float** out, int n);
    // Silences both lines; states, positions, glides and oscillator are kept.
    void reset();

    // Wet share 0..1; dry = 1 - wet.
    void setWet(float wet);
    // User feedback f, 0..0.8.
    void setFeedback(float f);
    void setDelayedGain(float gain);
    void setBlendGain(float gain);
    void setRecirculationGain(float gain);
    void setOutputGain(float gain);
    // Delay of the blend line in ms.
    void setBlendDelay(float ms);
    // Glide of the blend line in ms; the modulated line always glides over 23 ms.
    void setGlideTime(float ms);
    // Base delay of the modulated line in ms.
    void setDelayTime(float ms);
    // Depth as a fraction of the base delay.
    void setLfoDepth(float fraction);
    void setLfoRate(float hz);
    // Channel c's oscillator phase in degrees.
    void setChannelPhase(float degrees, int c);
    // 0 sine; 1 or more the triangle.
    void setShape(int shape);

    float getWet() const { return m_fWet; }
    float getDry() const { return m_fDry; }
    float getFeedback() const { return m_fFeedback; }
    CFracDLinear& modulatedLine() { return m_modulatedLine; }
    CDelayPhaseBlend& blendLine() { return m_blendLine; }
    // What the vector paths work on together, with this call's parameters: the
    // lines, the one-sample states and the scratch of a run's positions.
    delayline::CoreState coreState();

  private:
    float m_fWet = 0.0f;
    float m_fDry = 1.0f;
    int m_nChannels;
    int m_nChunkLength;
    float m_fDelayedGain = 0.0f;
    float m_fBlendGain = 0.0f;
    float m_fFeedback = 0.0f;
    float m_fRecirculation = 0.0f;
    float m_fOutputGain = 1.0f;
    int m_nStride;
    // One-sample states, lane-padded.
    simd::CAlignedFloats m_blendState;
    simd::CAlignedFloats m_delayedState;
    simd::CAlignedFloats m_feedbackState;
    // Per-sample scratch of the scalar path: the line input of every channel.
    simd::CAlignedFloats m_lineInput;
    // Scratch of the vector path for one run of samples: the shared positions of
    // both lines, which blocks of eight they let go by vector, and where a block's
    // positions are computed instead.
    std::vector<int> m_writeFrames;
    std::vector<int> m_blendReadFrames;
    std::vector<int> m_blendWriteFrames;
    std::vector<float> m_readPositions;
    std::vector<int> m_blockShared;
    std::vector<int> m_blockStretches;
    std::vector<delayline::Stretch> m_stretches;
    // The reads of an oscillator row several channels share, judged once for them.
    std::vector<float> m_readFracs;
    std::vector<int> m_readFrames;
    std::vector<int> m_readKinds;
    CFracDLinear m_modulatedLine;
    CDelayPhaseBlend m_blendLine;
};
