#pragma once

#include "algo/CAlgoBasis.h"
#include "algo/CDelayLineFX.h"
#include "algo/ChannelCodes.h"
#include "standardLib/CCollectSamples.h"

// The flanging effect: cuts the host stream into 1024-sample blocks (a constant
// latency of 1024 samples at every rate), runs the delay-line core on each block
// and turns the six user parameters and the speaker layout into core settings.
// Built for one channel count, integer sample rate and largest host block; the
// plug-in rebuilds it when any of these changes. Processing thread only.
class ZarvexAlgo : public CAlgoBasis, public standardLib::CCollectSamples<float>
{
  public:
    static constexpr int kBlockLength = 1024;
    // Rates below this (no audio host uses them) run as this rate: shorter delay
    // lines would be empty and index outside their rings.
    static constexpr int kLowestRate = 1024;

    // channels 1..6 (inputs equal outputs; outputs 0 also means channels),
    // sampleRate in Hz truncated toward zero (at least kLowestRate is used),
    // blockSize the largest host block.
    ZarvexAlgo(int channels, int sampleRate, int outputs, int blockSize);
    ~ZarvexAlgo() override;

    // Calls through CAlgoBasis; the collector's three-argument process is hidden.
    using CAlgoBasis::process;

    // 1024 samples, for both bases.
    int getLatency() override;
    // Clears the core's delay lines; the collector, the oscillator and the bypass
    // keep their state. Overrides the collector's reset too.
    int reset() override;
    void processCore(float** in, float** out, int n) override;
    void processBlock(float** in, float** out) override;
    // False when any buffer or the core could not be allocated; such an object
    // must not process and is only destroyed.
    bool isReady() const override;

    // LfoShape: whole part 0 selects the sine, 1 or more the triangle.
    void setShape(float value);
    // LfoRate in Hz.
    void setLfoRate(float hz);
    // LfoDepth in percent of the base delay.
    void setLfoDepth(float percent);
    // Wet in percent; dry is the rest.
    void setWet(float percent);
    // FeedBack in percent: 100 gives f = 0.8.
    void setFeedback(float percent);
    // Delay in milliseconds (negative acts as 0), reached by a 23 ms glide.
    void setDelayTime(float ms);
    // One speaker position code per channel (1, 2, 4, 8, 16, 32; others leave
    // the channel's phase unchanged).
    void setChannelPositions(const int* codes);

    CDelayLineFX& core() { return *m_pCore; }

  private:
    int m_nChannels;
    float m_fPhaseStep;
    CDelayLineFX* m_pCore;
};
