/*
 * Copies each channel's input to its output unchanged, with the channel count from the constructor
 * as its one piece of state; the setters and reset accept calls and have no effect on the signal.
 */
#pragma once

// Flanging core (pass-through for now; the delay lines follow).
class CDelayLineFX
{
public:
    CDelayLineFX(float sampleRate, int chunkLength, int channels, float maxDelayMs, float initialDelay)
        : m_nChannels(channels)
    {
        (void)sampleRate;
        (void)chunkLength;
        (void)maxDelayMs;
        (void)initialDelay;
    }
    virtual ~CDelayLineFX() = default;

    void process(float** in, float** out, int n)
    {
        // All n samples are copied, whatever chunkLength was; n of zero or less writes nothing.
        for (int c = 0; c < m_nChannels; ++c)
            for (int i = 0; i < n; ++i)
                out[c][i] = in[c][i];
    }
    void reset() {}
    void setWet(float) {}
    void setFeedback(float) {}
    void setDelayedGain(float) {}
    void setBlendGain(float) {}
    void setRecirculationGain(float) {}
    void setOutputGain(float) {}
    void setBlendDelay(float) {}
    void setGlideTime(float) {}
    void setDelayTime(float) {}
    void setLfoDepth(float) {}
    void setLfoRate(float) {}
    void setChannelPhase(float, int) {}
    void setShape(int) {}

private:
    int m_nChannels;
};
