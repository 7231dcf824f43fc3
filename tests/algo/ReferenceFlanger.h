/*
 * Turns input blocks into flanged output: each sample is mixed with the scaled outputs that the
 * same channel's two delay lines gave one sample before, and the sum feeds both lines again. One
 * line's read position is swung by the oscillator, whose curve is computed a chunk ahead; its
 * output is mixed with the dry input and soft-clipped. The setters belong between blocks. They
 * store shared parameters and start per-channel glides, which later samples carry out, so a new
 * delay or phase takes effect gradually. Oscillator phase offsets are counted in samples of the
 * period, so a rate change derives them again.
 */
#pragma once

// A naive model of the whole flanger, written from the description of its steps
// and sharing no code with the production classes: plain scalar code, one channel
// at a time over a whole 1024-sample block (the production runs all channels side
// by side, sample by sample). Channels only share parameters, so both orders must
// give the same samples.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reference
{

// State that one channel carries from sample to sample. The triangle advances position alone,
// while the sine advances both position and sineCounter. The two glides of a line differ in length
// but share a scheme: a running step, a pending step and a countdown.
struct Channel
{
    // oscillator
    int phaseOffset = 0;
    int position = 0;
    int sineCounter = 0;
    float lastOut = 0.0f;
    bool gliding = false;
    float lfoDegrees = 0.0f;
    // modulated line
    float readPos = 0.0f;
    int writeIdx = 0;
    float lastTarget = 0.0f;
    float glideStep = 0.0f;
    float pendingStep = 0.0f;
    int glideLeft = 0;
    float lineDegrees = 0.0f;
    std::vector<float> ring;
    // blend line
    int bTarget = 0;
    float bStep = 0.0f;
    float bPending = 0.0f;
    int bReadIdx = 0;
    float bReadPos = 0.0f;
    int bWriteIdx = 0;
    int bGlideLeft = 0;
    std::vector<float> bRing;
    // one-sample states
    float blendState = 0.0f;
    float delayedState = 0.0f;
    float feedbackState = 0.0f;
};

using SineFunction = float (*)(float);

class Flanger
{
  public:
    static constexpr int B = 1024;

    Flanger(int channels, int sampleRate, SineFunction sine)
        : sine_(sine)
        , ch_(channels)
    {
        sr_ = static_cast<float>(sampleRate);
        // ring lengths for 50 ms
        const float perMs = sr_ * 0.001f;
        // At 48000 Hz this gives 4800 frames, twice the 2400 of the longest delay, because the
        // oscillator can swing the read position by nearly the whole delay to either side.
        L_ = 2 * static_cast<int>(perMs * 50.0f);
        M_ = static_cast<int>(perMs * 50.0f);
        for (auto& k : ch_)
        {
            k.ring.assign(L_ + 1, 0.0f);
            // The read position rests one frame behind the write index. lineTick advances it
            // before use, so it starts at a delay of 0, which is what lastTarget = L_ stands for.
            k.readPos = static_cast<float>(L_ - 2);
            k.writeIdx = L_ - 1;
            k.lastTarget = static_cast<float>(L_);
            k.bRing.assign(M_, 0.0f);
            k.bTarget = M_ - 2;
            k.bReadIdx = M_ - 2;
            k.bReadPos = static_cast<float>(M_ - 2);
            k.bWriteIdx = M_ - 1;
        }
        lfoRateInt_ = static_cast<int>(sr_);
        radPerSample_ = 6.2831855f / static_cast<float>(lfoRateInt_);
        A_ = 1.0f;
        rate_ = 0.2f;
        shape_ = 0;
        lfoRate(0.2f);
        // A full count makes the first sample compute a curve before it reads chunk_.
        chunkPos_ = B;
        // the core's constructor: phase of channel 0
        linePhase(0.0f, 0);
        // the owner's constructor
        glideLen_ = static_cast<int>(perMs * 23.0f);
        // Both glide lengths are divisors, so they must be set before blendDelay here and before
        // the first setDelayTime.
        bGlideLen_ = static_cast<int>(perMs * 80.0f);
        linePhase(0.0f, 0);
        recirc_ = 0.4f;
        blendGain_ = 0.04f;
        delayedGain_ = 0.71f;
        blendDelay(5.0f);
        outGain_ = 1.0f;
    }

    // ---- user parameters (physical values) ----
    void setShape(float v)
    {
        int m = static_cast<int>(v);
        m = m >= 1 ? 2 : 0;
        shape_ = m;
        lfoRate(rate_);
        // The triangle leaves sineCounter standing, so the sine takes its place from position, a
        // quarter period back. With T_ = 240000 and position 0 the counter is -60000, an angle of
        // -90 degrees: a channel without offset starts at -A_, the low end, as the triangle does.
        // This also happens when the sine was already selected.
        if (m == 0)
            for (auto& k : ch_)
                k.sineCounter = k.position - halfT_ / 2;
    }
    void setLfoRate(float hz) { lfoRate(hz); }
    void setLfoDepth(float percent)
    {
        depth_ = percent * 0.01f;
        lfoAmplitude(depth_ * D_);
    }
    void setWet(float percent)
    {
        wet_ = percent * 0.01f;
        dry_ = 1.0f - wet_;
    }
    void setFeedback(float percent) { fb_ = percent * 0.4f * 0.02f; }
    void setDelayTime(float ms)
    {
        // Zero, negative and NaN times all give a delay of 0. The swing is a share of the delay,
        // so the amplitude follows it.
        D_ = sr_ * 0.001f * (ms > 0.0f ? ms : 0.0f);
        lfoAmplitude(depth_ * D_);
        for (std::size_t c = 0; c < ch_.size(); ++c)
        {
            // Setting the same phase again changes no offset but puts the channels into their
            // oscillator glide, even when there is only one channel and lfoRate starts none.
            linePhase(ch_[c].lineDegrees, static_cast<int>(c));
            Channel& k = ch_[c];
            const float target = static_cast<float>(L_) - D_;
            // The step spreads the distance from the previous target over the glide. From 0 to 3
            // ms at 48000 Hz it is about -144 / 1104, or -0.13 frames per sample. A glide already
            // running keeps its own step; lineTick takes up the pending one when it ends.
            k.pendingStep = (target - k.lastTarget) / static_cast<float>(glideLen_);
            k.lastTarget = target;
            if (k.glideLeft == 0)
            {
                k.glideLeft = glideLen_;
                k.glideStep = k.pendingStep;
            }
        }
    }
    void setPositions(const int* codes)
    {
        // Reads one code per channel. Codes not listed leave the channel's phase as it was, and
        // the first channel's offset stays 0 whatever its code.
        for (std::size_t c = 0; c < ch_.size(); ++c)
        {
            const int code = codes[c];
            float deg;
            if (code == 1 || code == 8)
                deg = 0.0f;
            else if (code == 2)
                deg = 90.0f;
            else if (code == 4)
                deg = 45.0f;
            else if (code == 16)
                deg = 180.0f;
            else if (code == 32)
                deg = 135.0f;
            else
                continue;
            linePhase(deg, static_cast<int>(c));
        }
    }

    // One core block of B samples: in[c] and out[c] hold B samples.
    void block(const std::vector<std::vector<float>>& in, std::vector<std::vector<float>>& out)
    {
        const float omega = radPerSample_ * rate_;
        for (std::size_t c = 0; c < ch_.size(); ++c)
        {
            Channel& k = ch_[c];
            // The channels share one chunk_, so each must refill it before reading. That holds
            // because a block is exactly B samples: the count enters at B, restarts at the first
            // sample and is back at B after the last.
            int cp = chunkPos_;
            for (int i = 0; i < B; ++i)
            {
                float x = in[c][i];
                // A NaN or infinity would otherwise enter the rings and keep returning through the
                // feedback.
                if (!std::isfinite(x))
                    x = 0.0f;
                const float u = 0.45f * x - k.blendState + k.delayedState + k.feedbackState;
                k.blendState = blendTick(k, u);
                if (cp >= B)
                {
                    lfoChunk(k, omega);
                    cp = 0;
                }
                k.delayedState = lineTick(k, u, chunk_[cp]);
                ++cp;
                const float t = delayedGain_ * k.delayedState;
                k.feedbackState = t * fb_;
                const float s = (dry_ * x + wet_ * t) * outGain_;
                float y;
                // The cubic reaches 1 at s = 1 with a slope of 0, so it meets the flat limit
                // without a corner; s = 0.5 gives 0.6875.
                if (s > 1e-8f)
                    y = s < 1.0f ? 1.5f * s - 0.5f * s * s * s : 1.0f;
                else if (s < -1e-8f)
                    y = s > -1.0f ? 1.5f * s - 0.5f * s * s * s : -1.0f;
                else
                    y = s;
                // Below 10 percent wet the result fades to the plain input: wet_ = 0.05 gives half
                // of each, and 0 returns x without the soft clip.
                if (wet_ < 0.1f)
                {
                    const float g = 10.0f * wet_;
                    y = (1.0f - g) * x + g * y;
                }
                out[c][i] = y;
                // Scaled only now, because the mix and the feedback above need the line's output
                // before recirc_ is applied.
                k.blendState *= blendGain_;
                k.delayedState *= recirc_;
            }
            if (c + 1 == ch_.size())
                chunkPos_ = cp;
        }
    }

    // Clears the stored samples only. Indices, glides, the oscillator and the one-sample states
    // carry on from where they are.
    void resetLines()
    {
        for (auto& k : ch_)
        {
            std::fill(k.ring.begin(), k.ring.end(), 0.0f);
            std::fill(k.bRing.begin(), k.bRing.end(), 0.0f);
        }
    }

  private:
    // ---- oscillator ----
    void lfoRate(float r)
    {
        rate_ = r;
        if (static_cast<double>(r) < 1e-8)
            T_ = 0x3FFFFFFF;
        else
            T_ = static_cast<int>(static_cast<float>(lfoRateInt_) / r);
        halfT_ = T_ / 2;
        slope_ = (A_ * 2.0f) / static_cast<float>(T_);
        // Offsets depend on T_, so they are derived again here. Starting at 1 also means that a
        // single channel gets no glide from a rate or amplitude change.
        for (std::size_t c = 1; c < ch_.size(); ++c)
            lfoPhase(static_cast<int>(ch_[c].lfoDegrees), static_cast<int>(c));
    }
    void lfoAmplitude(float a)
    {
        A_ = a;
        lfoRate(rate_);
    }
    void lfoPhase(int degrees, int c)
    {
        if (c <= 0)
        {
            ch_[0].lfoDegrees = 0.0f;
            ch_[0].phaseOffset = 0;
        }
        else
        {
            // The division comes first and truncates: T_ = 240000 gives 666 per degree, so 90
            // degrees are 59940 samples rather than 60000. A period below 360 gives no offset at
            // all.
            ch_[c].phaseOffset = degrees * (T_ / 360);
            ch_[c].lfoDegrees = static_cast<float>(degrees);
        }
        for (auto& k : ch_)
            k.gliding = true;
    }
    void linePhase(float degrees, int c)
    {
        ch_[c].lineDegrees = degrees;
        lfoPhase(static_cast<int>(degrees), c);
    }
    float smooth(Channel& k, float v)
    {
        float o = v;
        if (k.gliding)
        {
            // Each sample closes 8e-5 of the gap to the curve. Once the gap is under 0.08 the flag
            // drops, but this sample still returns the glided value; the next one is on the curve.
            o = 0.99992f * k.lastOut + 8e-5f * v;
            if (std::fabs(v - o) < 0.08f)
                k.gliding = false;
        }
        k.lastOut = o;
        return o;
    }
    void lfoChunk(Channel& k, float omega)
    {
        if (shape_ == 2)
        {
            for (int j = 0; j < B; ++j)
            {
                int kk = k.position - k.phaseOffset;
                if (kk < 0)
                    kk += T_;
                float v;
                // The triangle rises from -1 to A_ - 1 over half a period and falls back over the
                // other half. With A_ = 100 and T_ = 240000, kk = 120000 gives 99.
                if (kk < halfT_)
                    v = static_cast<float>(kk) * slope_ - 1.0f;
                else
                    v = static_cast<float>(T_ - kk) * slope_ - 1.0f;
                chunk_[j] = smooth(k, v);
                if (++k.position >= T_)
                    k.position -= T_;
            }
            return;
        }
        for (int j = 0; j < B; ++j)
        {
            // The angle is the whole count times omega, not a running sum, so a new rate moves the
            // curve to another point at once; smooth bridges the jump while the channel glides.
            const int kk = k.sineCounter - k.phaseOffset;
            const float v = sine_(static_cast<float>(kk) * omega) * A_;
            chunk_[j] = smooth(k, v);
            ++k.sineCounter;
            // Keeps the counter from growing without end, waiting for an output close to 0. A
            // restart at j = 10 sets position to -1014, which the addition of B after the loop
            // turns into 10.
            if (kk >= 0x3FFFFFFF && std::fabs(chunk_[j]) < 1e-4f)
            {
                k.sineCounter = j;
                k.position = j - B;
            }
        }
        k.position += B;
        if (k.position >= T_)
            k.position -= T_;
    }

    // ---- modulated line ----
    float lineTick(Channel& k, float u, float lfoValue)
    {
        const float fL = static_cast<float>(L_);
        k.readPos += 1.0f;
        // Written before the read, because a swing just under D_ interpolates between the previous
        // frame and this one; D_ - 0.5 on a settled line uses half of each.
        k.ring[k.writeIdx] = u;
        // Holds the swing at least one sample inside the delay: with D_ = 144, a value of 150
        // becomes 143, so a settled read stays behind the write.
        float v = lfoValue;
        if (v >= D_)
            v = D_ - 1.0f;
        else if (v <= -D_)
            v = 1.0f - D_;
        float x = v + k.readPos;
        if (x >= fL)
            x -= fL;
        if (x < 0.0f)
            x += fL;
        // Mended: a position a hair below 0 rounds to L when wrapped; it reads frame 0
        // rather than the never-written frame L.
        if (x >= fL)
            x -= fL;
        const int i = static_cast<int>(x);
        const float frac = x - static_cast<float>(i);
        int j = i + 1;
        if (j >= L_)
            j -= L_;
        const float a = k.ring[i];
        const float b = k.ring[j];
        const float y = (b - a) * frac + a;
        if (k.glideLeft > 0)
        {
            k.readPos += k.glideStep;
            --k.glideLeft;
            if (k.glideLeft == 0)
            {
                // Equal steps mean that no different step is waiting, so the position is set to
                // exactly D_ behind the write, dropping the rounding gathered over the glide.
                // Otherwise a whole new glide starts with the pending step.
                if (k.glideStep == k.pendingStep)
                {
                    k.readPos = static_cast<float>(k.writeIdx) - D_;
                }
                else
                {
                    k.glideLeft = glideLen_;
                    k.glideStep = k.pendingStep;
                }
            }
        }
        if (k.readPos >= fL)
            k.readPos -= fL;
        if (k.readPos < 0.0f)
            k.readPos += fL;
        ++k.writeIdx;
        if (k.writeIdx == L_)
            k.writeIdx = 0;
        return y;
    }

    // ---- blend line ----
    float blendTick(Channel& k, float u)
    {
        // Read before the write below, so the delay is the distance from read to write index, one
        // sample at the start.
        const float y = k.bRing[k.bReadIdx];
        ++k.bReadIdx;
        if (k.bGlideLeft > 0)
        {
            k.bReadPos += 1.0f;
            k.bReadPos += k.bStep;
            // Taken before bReadPos is wrapped, so the index needs its own wrap further down.
            k.bReadIdx = static_cast<int>(k.bReadPos);
            if (k.bReadPos >= static_cast<float>(M_))
                k.bReadPos -= static_cast<float>(M_);
            if (k.bReadPos < 0.0f)
                k.bReadPos += static_cast<float>(M_);
            --k.bGlideLeft;
            if (k.bGlideLeft == 0 && k.bStep != k.bPending)
            {
                k.bGlideLeft = bGlideLen_;
                k.bStep = k.bPending;
            }
        }
        if (k.bReadIdx >= M_)
            k.bReadIdx -= M_;
        if (k.bReadIdx < 0)
            k.bReadIdx += M_;
        k.bRing[k.bWriteIdx] = u;
        ++k.bWriteIdx;
        if (k.bWriteIdx == M_)
            k.bWriteIdx = 0;
        return y;
    }
    void blendDelay(float ms)
    {
        const float x = ms > 0.0f ? ms : 0.0f;
        int target = M_ - static_cast<int>(sr_ * 0.001f * x);
        if (target >= M_)
            target = M_;
        for (auto& k : ch_)
        {
            k.bPending = static_cast<float>(target - k.bTarget) / static_cast<float>(bGlideLen_);
            k.bTarget = target;
            // Outside a glide only the index advances, so the fractional position is stale and
            // must be taken from it before a new glide.
            k.bReadPos = static_cast<float>(k.bReadIdx);
            if (k.bGlideLeft == 0)
            {
                k.bGlideLeft = bGlideLen_;
                k.bStep = k.bPending;
            }
        }
    }

    SineFunction sine_;
    std::vector<Channel> ch_;
    float sr_ = 0.0f;
    int L_ = 0;
    int M_ = 0;
    int glideLen_ = 0;
    int bGlideLen_ = 0;
    int chunkPos_ = 0;
    float chunk_[B] = {};
    float D_ = 0.0f;
    float depth_ = 0.0f;
    // oscillator
    int lfoRateInt_ = 0;
    float radPerSample_ = 0.0f;
    float A_ = 1.0f;
    float rate_ = 0.2f;
    int T_ = 1;
    int halfT_ = 0;
    int shape_ = 0;
    float slope_ = 0.0f;
    // mix
    float wet_ = 0.0f;
    float dry_ = 1.0f;
    float fb_ = 0.0f;
    float recirc_ = 0.0f;
    float blendGain_ = 0.0f;
    float delayedGain_ = 0.0f;
    float outGain_ = 1.0f;
};

} // namespace reference
