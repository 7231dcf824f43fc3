#pragma once

#include "standardLib/CBuffer2D.h"
#include "standardLib/CProcessSamplesBasis.h"

#include <cstring>

namespace standardLib
{

// Re-blocks host buffers of any length into fixed blocks of B samples and hands
// each complete block to processBlock. Adds a latency of exactly B samples: every
// output sample is the processed sample that entered B samples earlier.
template <typename T> class CCollectSamples : public CProcessSamplesBasis<T>
{
  public:
    CCollectSamples(int numInputs, int blockSize, int numOutputs)
        : CProcessSamplesBasis<T>(numInputs, numOutputs, blockSize)
        , m_collectIn(numInputs, blockSize)
        , m_collectOut(numOutputs, blockSize)
    {
    }

    // n >= 0 samples per channel. out may be null (collect and process, deliver
    // nothing) and may equal in: each run's input is copied before its output.
    void process(T** in, T** out, int n) override
    {
        const int B = this->m_nBlockSize;
        T** collectIn = m_collectIn.rows();
        T** collectOut = m_collectOut.rows();
        if (!isAllocated())
        {
            // Without its blocks the collector has nothing to deliver but silence.
            for (int c = 0; out != nullptr && c < this->m_nOutputs && n > 0; ++c)
                std::memset(out[c], 0, sizeof(T) * static_cast<size_t>(n));
            return;
        }
        int pos = 0;
        while (n > 0)
        {
            const int k = m_nFill + n >= B ? B - m_nFill : n;
            for (int c = 0; c < this->m_nInputs; ++c)
                std::memmove(collectIn[c] + m_nFill, in[c] + pos, sizeof(T) * k);
            if (out != nullptr)
                for (int c = 0; c < this->m_nOutputs; ++c)
                    std::memmove(out[c] + pos, collectOut[c] + m_nFill, sizeof(T) * k);
            if (m_nFill + k < B)
            {
                m_nFill += k;
                return;
            }
            // The output of this run was read first, so the new block may overwrite it.
            processCollected();
            m_nFill = 0;
            pos += k;
            n -= k;
        }
    }

    int getLatency() override { return this->m_nBlockSize; }

    // Starts over: no samples collected, both blocks silent.
    int reset() override
    {
        m_nFill = 0;
        m_collectIn.fill(T(0));
        m_collectOut.fill(T(0));
        return 0;
    }

    // Hook for one complete block: B samples per input channel in, B per output
    // channel to write into out. Both arrays belong to the collector.
    virtual void processBlock(T** /*in*/, T** /*out*/) {}

    virtual void processCollected() { processBlock(m_collectIn.rows(), m_collectOut.rows()); }

    // False when a block or a pointer array could not be allocated.
    bool isAllocated() const
    {
        return m_collectIn.hasStorage() && m_collectOut.hasStorage() &&
               CProcessSamplesBasis<T>::isAllocated();
    }

    // Samples collected into the current block, 0..B-1.
    int getFill() const { return m_nFill; }

  protected:
    int m_nFill = 0;
    CBuffer2D<T> m_collectIn;
    CBuffer2D<T> m_collectOut;
};

} // namespace standardLib
