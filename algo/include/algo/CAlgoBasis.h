#pragma once

#include "standardLib/CBypass.h"

// Generic algorithm base: owns the output matrix and a latency-compensated bypass,
// and copies the derived algorithm's result into the host's arrays. Does no audio
// processing of its own; the derived class renders in processCore.
// All calls come from the host's processing thread (prepare, reset and destruction
// while processing is stopped).
class CAlgoBasis
{
  public:
    // channels >= 1; outputs 0 means channels; blockSize = the largest n process gets.
    CAlgoBasis(int channels, int sampleRate, int outputs, int blockSize);
    virtual ~CAlgoBasis();
    CAlgoBasis(const CAlgoBasis&) = delete;
    CAlgoBasis& operator=(const CAlgoBasis&) = delete;

    // Reserved hooks; do nothing.
    virtual void reserved1() {}
    virtual void reserved2() {}

    // Samples between input and output.
    virtual int getLatency() { return 0; }
    // On resume: sets the bypass delay to the latency (which clears it). Returns 0.
    virtual int prepare();
    // On suspend: clears the processing state. Returns 0.
    virtual int reset() { return 0; }
    // Hard switch to the delayed dry input, from the next process call on. Returns 0.
    virtual int setBypass(bool on);
    // One host block of n samples (a block longer than blockSize runs in pieces). in and out may be the same
    // arrays: the input is fully consumed before out is written. accumulate adds instead of copying.
    virtual void process(float** in, float** out, int n, bool accumulate);
    // Renders n samples of every output channel into out.
    virtual void processCore(float** in, float** out, int n) = 0;
    // False when an allocation failed in construction: the object may then only be
    // destroyed.
    virtual bool isReady() const;

  protected:
    standardLib::CBypass<float>* m_pBypass;
    float** m_ppOutput;
    int m_nInputs;
    int m_nOutputs;
    int m_nOutputLength;
    bool m_bUseBypass = false;

  private:
    void processSpan(float** in, float** out, int n, bool accumulate);
    // True when no output array overlaps any input array over n samples.
    bool sharesNoSample(float** in, float** out, int n) const;

    // Offset channel pointers for a block longer than the matrices.
    float** m_ppInSpan = nullptr;
    float** m_ppOutSpan = nullptr;
};
