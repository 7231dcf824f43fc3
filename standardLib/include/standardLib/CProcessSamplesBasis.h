#pragma once

#include "standardLib/CBuffer.h"

namespace standardLib
{

// Base of every multi-channel sample processor: one virtual block operation,
// process, and convenience entry points that all end in it. Audio is a
// channel-pointer array, never interleaved (the frame entry points excepted).
// One thread at a time; no allocation outside construction.
template <typename T> class CProcessSamplesBasis
{
  public:
    CProcessSamplesBasis(int numInputs, int numOutputs, int blockSize)
        : m_nInputs(numInputs)
        , m_nOutputs(numOutputs)
        , m_nBlockSize(blockSize)
        , m_inputPointers(numInputs)
        , m_outputPointers(numOutputs)
    {
    }
    virtual ~CProcessSamplesBasis() = default;
    CProcessSamplesBasis(const CProcessSamplesBasis&) = delete;
    CProcessSamplesBasis& operator=(const CProcessSamplesBasis&) = delete;

    // One frame: in holds one sample per input channel, out one per output channel.
    virtual void processFrame(const T* in, T* out)
    {
        for (int i = 0; i < m_nInputs; ++i)
            m_inputPointers[i] = const_cast<T*>(in) + i;
        for (int j = 0; j < m_nOutputs; ++j)
            m_outputPointers[j] = out + j;
        process(m_inputPointers.data(), m_outputPointers.data(), 1);
    }

    virtual void processFrameInPlace(T* frame) { processFrame(frame, frame); }

    // A block of m_nBlockSize samples.
    virtual void processFixed(T** in, T** out) { process(in, out, m_nBlockSize); }

    virtual void processFixedInPlace(T** buf) { process(buf, buf, m_nBlockSize); }

    // The block operation: n >= 0 samples per channel. Does nothing in the base.
    virtual void process(T** /*in*/, T** /*out*/, int /*n*/) {}

    virtual void processInPlace(T** buf, int n) { process(buf, buf, n); }

    // n samples starting at inOffset of every input and outOffset of every output.
    virtual void processAt(T** in, int inOffset, T** out, int outOffset, int n)
    {
        for (int i = 0; i < m_nInputs; ++i)
            m_inputPointers[i] = in[i] + inOffset;
        for (int j = 0; j < m_nOutputs; ++j)
            m_outputPointers[j] = out[j] + outOffset;
        process(m_inputPointers.data(), m_outputPointers.data(), n);
    }

    // Delay in samples between input and output.
    virtual int getLatency() { return 0; }

    // Clears the processing state; returns 0.
    virtual int reset() { return 0; }

    // False when an allocation of the processor failed; it must then not process.
    bool isAllocated() const { return m_inputPointers.hasStorage() && m_outputPointers.hasStorage(); }

    int getInputCount() const { return m_nInputs; }
    int getOutputCount() const { return m_nOutputs; }
    int getBlockSize() const { return m_nBlockSize; }

  protected:
    int m_nInputs;
    int m_nOutputs;
    int m_nBlockSize;
    // Scratch for the frame and offset entry points.
    CBuffer<T*> m_inputPointers;
    CBuffer<T*> m_outputPointers;
};

} // namespace standardLib
