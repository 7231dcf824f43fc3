#pragma once

#include "algo/Simd.h"

// Low-frequency oscillator for the modulated delay line: per channel a chunk of
// values in samples of delay offset, sine (-A..A) or triangle (-1..A-1), with one
// phase per channel in whole degrees. Phase changes, and with two or more
// channels rate, amplitude and shape changes, glide through a one-pole smoother.
// Processing thread only; no allocation after construction.
class CLfo
{
  public:
    static constexpr int kLongPeriod = 0x3FFFFFFF;

    // channels >= 1, sampleRate in Hz (truncated toward zero).
    CLfo(int channels, float sampleRate);
    ~CLfo();
    CLfo(const CLfo&) = delete;
    CLfo& operator=(const CLfo&) = delete;

    // Rate in Hz; at or near 0 (and for any rate too low to count) the period is 2^30 - 1 samples.
    void setRate(float hz);
    // Amplitude A in samples.
    void setAmplitude(float samples);
    // 0 sine, 2 triangle.
    void setShape(int shape);
    // Phase of channel c in degrees; channel 0 always stays at 0. Starts a glide on every channel.
    void setPhase(int degrees, int c);
    // Writes n values for every channel into out[c].
    void generate(float** out, int n);
    // As generate, but the rows are written only where needed: values[c] points to
    // channel c's n values, which are out[c], the row of an earlier channel in the
    // same state, or a stretch of the sine's history. They stay valid until the next
    // generate or generateDistinct.
    void generateDistinct(float** out, int n, const float** values);

    int getPeriod() const { return m_nPeriod; }
    int getHalfPeriod() const { return m_nHalfPeriod; }
    int getShape() const { return m_nShape; }
    float getAmplitude() const { return m_fAmplitude; }
    float getRate() const { return m_fRate; }
    int getPhaseOffset(int c) const { return m_pPhaseOffset[c]; }
    int getPosition(int c) const { return m_pPosition[c]; }
    int getSineCounter(int c) const { return m_pSineCounter[c]; }
    bool isGliding(int c) const { return m_pGliding[c]; }
    // Every value of channel c's last chunk lies within +-valueBound(c) (infinite
    // while it glides).
    float valueBound(int c) const { return m_pBound[c]; }
    // Test hook: places channel c's counters, e.g. near the counter's restart.
    void setCounters(int c, int position, int sineCounter);

  private:
    bool sameState(int a, int b) const;
    void generateRows(float** out, int n, const float** values);
    // Where generateDistinct may leave a curve's values instead of in its row: *at
    // is set to a stretch of the history that begins at k >= floor.
    struct HistoryView
    {
        const float** at;
        long long floor;
    };
    // view: where the values may be left instead of out (null: always in out).
    void generateSine(int c, float* out, int n, float omega, const HistoryView* view);
    void generateTriangle(int c, float* out, int n);
    // sineRun's values, read from the curve's history where they are in it; returns
    // where they are: out, or with a view, possibly the history itself (*view->at set).
    const float* sineCurve(float* out, int n, int k0, float omega, float A, const HistoryView* view);

  public:
    // out[j] = sine((k0 + j) x omega) x A for j < n; k0 + n - 1 must not overflow.
    static void sineRun(float* out, int n, int k0, float omega, float A);
    static void sineRunAvx2(float* out, int n, int k0, float omega, float A);
    static void sineRunAvx512(float* out, int n, int k0, float omega, float A);
    // True when sineRunAvx2 takes its float-pair polynomial in groups of 64 or more
    // for a run with step omega (slow sweeps on processors with fused multiply-adds),
    // as long as the groups' arguments stay close enough together. (Up to about
    // 1.6 Hz it also takes shorter groups; the sixteen-lane run keeps its own sine
    // there.)
    static bool sineRunAvx2TakesFloatPairs(float omega);
    // The triangle's value at position (0..T-1) of a curve offset by offset.
    static float triangleValue(int position, int offset, int T, int H, float slope)
    {
        int k = position - offset;
        if (k < 0)
            k += T;
        return k < H ? static_cast<float>(k) * slope - 1.0f : static_cast<float>(T - k) * slope - 1.0f;
    }
    // The triangle's curve for positions position + j (wrapped once at T), without the glide.
    static void triangleRun(float* out, int n, int position, int offset, int T, int H, float slope);
    static void triangleRunAvx2(float* out, int n, int position, int offset, int T, int H, float slope);
    static void triangleRunAvx512(float* out, int n, int position, int offset, int T, int H, float slope);

  private:
    int* m_pPhaseOffset;
    int* m_pPosition;
    int* m_pSineCounter;
    float* m_pLastOutput;
    bool* m_pGliding;
    // Scratch of generate: the earlier channel whose values a channel copies, or -1.
    int* m_pTwin;
    float* m_pBound;
    int m_nSampleRate;
    float m_fAmplitude;
    float m_fRate;
    float* m_pPhaseDegrees;
    int m_nChannels;
    float m_fRadiansPerSample;
    int m_nPeriod;
    int m_nHalfPeriod;
    int m_nShape;
    float m_fSlope;
    // The sine's value depends on the counter k alone, and the channels' counters
    // differ by whole samples (their phase offsets): the curve of the channel ahead
    // is kept for the channels behind it. Entry k & (kHistoryLength - 1) holds k's
    // value for k in [m_nHistoryEnd - m_nHistoryFill, m_nHistoryEnd), computed with
    // m_fHistoryOmega and m_fHistoryAmplitude. Empty with one channel.
    static constexpr int kHistoryLength = 1 << 18;
    simd::CAlignedFloats m_history;
    long long m_nHistoryEnd = 0;
    int m_nHistoryFill = 0;
    float m_fHistoryOmega = 0.0f;
    float m_fHistoryAmplitude = 0.0f;
};
