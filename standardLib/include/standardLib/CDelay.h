#pragma once

#include "standardLib/CBuffer2D.h"
#include "standardLib/CProcessSamplesBasis.h"

#include <climits>
#include <cstring>

namespace standardLib
{

// Multi-channel integer delay line with a settable length, on a ring of
// 2 x maxDelay samples per channel. Invariant: write - read == delay (mod ring).
// When the ring cannot be had (no memory, or a ring longer than an int counts) the
// line is not allocated (isAllocated) and holds a delay of 0.
template <typename T> class CDelay : public CProcessSamplesBasis<T>
{
  public:
    CDelay(int channels, int maxDelay)
        : CProcessSamplesBasis<T>(channels, channels, maxDelay)
        , m_nMaxDelay(maxDelay > 0 && maxDelay <= kLongestDelay ? maxDelay : 0)
        , m_nRingLength(2 * m_nMaxDelay)
        , m_nReadIndex(0)
        , m_nWriteIndex(m_nMaxDelay)
        , m_nDelay(m_nMaxDelay)
        , m_ring(channels, m_nRingLength)
    {
        m_bAllocated =
            maxDelay <= kLongestDelay && m_ring.hasStorage() && CProcessSamplesBasis<T>::isAllocated();
        if (!m_bAllocated)
            m_nMaxDelay = m_nRingLength = m_nReadIndex = m_nWriteIndex = m_nDelay = 0;
    }

    // The longest maxDelay whose ring length fits an int.
    static constexpr int kLongestDelay = INT_MAX / 2;

    bool isAllocated() const { return m_bAllocated; }

    void processFrame(const T* in, T* out) override
    {
        if (m_nRingLength == 0)
        {
            for (int c = 0; c < this->m_nInputs; ++c)
                out[c] = in[c];
            return;
        }
        T** ring = m_ring.rows();
        for (int c = 0; c < this->m_nInputs; ++c)
        {
            ring[c][m_nWriteIndex] = in[c];
            out[c] = ring[c][m_nReadIndex];
        }
        m_nWriteIndex = (m_nWriteIndex + 1) % m_nRingLength;
        m_nReadIndex = (m_nReadIndex + 1) % m_nRingLength;
    }

    // out[c][i] = input sample (i - delay) of the continuous stream, for any split
    // into calls. in and out may be the same arrays.
    void process(T** in, T** out, int n) override
    {
        if (n <= 0)
            return;
        const int m = n < m_nDelay ? n : m_nDelay;
        write(in, n - m, m);
        if (n > m)
            for (int c = 0; c < this->m_nInputs; ++c)
                std::memmove(out[c] + m, in[c], sizeof(T) * (n - m));
        read(out, 0, m);
    }

    int getLatency() override { return m_nDelay; }

    // Silences the ring; indices unchanged.
    int reset() override
    {
        m_ring.fill(T(0));
        return 0;
    }

    // Delay d in samples, 0..maxDelay (held to that range: a longer delay would
    // overrun the ring). Clears the ring, so the next d outputs are silent.
    virtual void setDelay(int d)
    {
        if (d < 0)
            d = 0;
        if (d > m_nMaxDelay)
            d = m_nMaxDelay;
        m_nDelay = d;
        m_nReadIndex = m_nRingLength > 0 ? (m_nWriteIndex - d + m_nRingLength) % m_nRingLength : 0;
        reset();
    }

    // Appends n samples per channel, taken from in[c] + offset.
    virtual void write(T** in, int offset, int n)
    {
        T** ring = m_ring.rows();
        while (n > 0)
        {
            const int room = m_nRingLength - m_nWriteIndex;
            const int k = n < room ? n : room;
            for (int c = 0; c < this->m_nInputs; ++c)
                std::memcpy(ring[c] + m_nWriteIndex, in[c] + offset, sizeof(T) * k);
            m_nWriteIndex = (m_nWriteIndex + k) % m_nRingLength;
            offset += k;
            n -= k;
        }
    }

    // Takes n samples per channel into out[c] + offset.
    virtual void read(T** out, int offset, int n)
    {
        T** ring = m_ring.rows();
        while (n > 0)
        {
            const int room = m_nRingLength - m_nReadIndex;
            const int k = n < room ? n : room;
            for (int c = 0; c < this->m_nOutputs; ++c)
                std::memcpy(out[c] + offset, ring[c] + m_nReadIndex, sizeof(T) * k);
            m_nReadIndex = (m_nReadIndex + k) % m_nRingLength;
            offset += k;
            n -= k;
        }
    }

    int getMaxDelay() const { return m_nMaxDelay; }

  protected:
    int m_nMaxDelay;
    int m_nRingLength;
    int m_nReadIndex;
    int m_nWriteIndex;
    int m_nDelay;
    CBuffer2D<T> m_ring;
    bool m_bAllocated = false;
};

} // namespace standardLib
