#pragma once

#include "standardLib/CDelay.h"

namespace standardLib
{

// Latency-compensated bypass. The delay line runs on every call; when bypassed,
// the delayed input overwrites the algorithm's output, otherwise the output is
// left alone. The switch is hard (no ramp).
//
// While off, only the last `delay` samples of the ring can ever be read again
// (switching on reads from write - delay; a new delay clears the ring). Where the
// owner keeps the input in a ring of its own anyway (shareInput), they are taken
// from there when something reads or writes the line's ring, instead of being
// written into it on every call, out of the cache, for nobody to read.
template <typename T> class CBypass : public CDelay<T>
{
  public:
    using CDelay<T>::CDelay;

    void process(T** in, T** out, int n) override
    {
        if (m_bBypassed)
        {
            CDelay<T>::process(in, out, n);
            return;
        }
        // Off: the delayed input is not wanted, so only the ring is kept up to date (its last samples and
        // both indices, as a full run leaves them).
        if (n <= 0)
            return;
        const int m = n < this->m_nDelay ? n : this->m_nDelay;
        if (keepsShared())
            keepShared(m);
        else
            this->write(in, n - m, m);
        if (this->m_nRingLength > 0)
            this->m_nReadIndex = (this->m_nReadIndex + m) % this->m_nRingLength;
    }

    void processFrame(const T* in, T* out) override
    {
        flushShared();
        CDelay<T>::processFrame(in, out);
    }

    int reset() override
    {
        m_nPending = 0;
        return CDelay<T>::reset();
    }

    void write(T** in, int offset, int n) override
    {
        flushShared();
        CDelay<T>::write(in, offset, n);
    }

    void read(T** out, int offset, int n) override
    {
        flushShared();
        CDelay<T>::read(out, offset, n);
    }

    // Takes effect on the next process call.
    void setBypassed(bool on)
    {
        // While on, process writes straight into the line's ring: the samples kept
        // aside go there first (the shared ring still holds exactly them now).
        if (on)
            flushShared();
        m_bBypassed = on;
    }

    // The owner keeps the samples it hands process in a ring of its own, length
    // samples per channel, *next being the slot its next sample goes to: it writes
    // each call's samples there just before the call, and nothing else. Delays up
    // to length then take their latest samples from there instead of copying them
    // on every call. rows and next must stay valid while the bypass is used.
    void shareInput(const T* const* rows, int length, const int* next)
    {
        flushShared();
        m_pSharedRows = rows;
        m_nSharedLength = length > 0 ? length : 0;
        m_pSharedNext = next;
    }
    bool isBypassed() const { return m_bBypassed; }

  private:
    // The shared ring's length bounds the delays it can hold.
    bool keepsShared() const
    {
        return m_pSharedRows != nullptr && this->m_nDelay > 0 && this->m_nDelay <= m_nSharedLength;
    }

    // The latest n samples, which the shared ring holds, are kept aside; the line's
    // write index advances as write does.
    void keepShared(int n)
    {
        const int length = this->m_nDelay;
        m_nPending = m_nPending + n < length ? m_nPending + n : length;
        this->m_nWriteIndex = (this->m_nWriteIndex + n) % this->m_nRingLength;
    }

    // Copies the samples kept aside since the last copy (the shared ring's latest)
    // into the line's ring, just before its write index.
    void flushShared()
    {
        if (m_nPending == 0)
            return;
        const int length = m_nSharedLength;
        const int ringLength = this->m_nRingLength;
        const T* const* recent = m_pSharedRows;
        T** ring = this->m_ring.rows();
        int from = *m_pSharedNext - m_nPending;
        if (from < 0)
            from += length;
        int to = this->m_nWriteIndex - m_nPending;
        if (to < 0)
            to += ringLength;
        int left = m_nPending;
        while (left > 0)
        {
            int k = left;
            k = k < length - from ? k : length - from;
            k = k < ringLength - to ? k : ringLength - to;
            for (int c = 0; c < this->m_nInputs; ++c)
                std::memcpy(ring[c] + to, recent[c] + from, sizeof(T) * k);
            from = from + k == length ? 0 : from + k;
            to = to + k == ringLength ? 0 : to + k;
            left -= k;
        }
        m_nPending = 0;
    }

    bool m_bBypassed = false;
    // How many of the shared ring's latest samples the line's ring lacks.
    int m_nPending = 0;
    const T* const* m_pSharedRows = nullptr;
    int m_nSharedLength = 0;
    const int* m_pSharedNext = nullptr;
};

} // namespace standardLib
