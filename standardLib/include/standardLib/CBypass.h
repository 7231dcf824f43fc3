#pragma once

#include "standardLib/CDelay.h"

namespace standardLib
{

// Latency-compensated bypass. The delay line runs on every call; when bypassed,
// the delayed input overwrites the algorithm's output, otherwise the output is
// left alone. The switch is hard (no ramp).
//
// While off, only the last `delay` samples of the ring can ever be read again
// (switching on reads from write - delay; a new delay clears the ring), so they
// are kept in a small ring of their own and copied into the line's ring when
// something reads or writes it. The line's long ring would otherwise be walked
// on every call, out of the cache, for samples nobody reads. Where the owner keeps
// the input in a ring of its own anyway (shareInput), they are not copied at all
// until then.
template <typename T> class CBypass : public CDelay<T>
{
  public:
    // The longest delay kept in the small ring; longer ones go to the line's ring.
    static constexpr int kRecentCapacity = 2048;

    CBypass(int channels, int maxDelay)
        : CDelay<T>(channels, maxDelay)
        , m_recent(channels, this->m_nMaxDelay < kRecentCapacity ? this->m_nMaxDelay : kRecentCapacity)
    {
    }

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
        if (keepsRecent())
            writeRecent(in, n - m, m);
        else
            this->write(in, n - m, m);
        if (this->m_nRingLength > 0)
            this->m_nReadIndex = (this->m_nReadIndex + m) % this->m_nRingLength;
    }

    void processFrame(const T* in, T* out) override
    {
        flushRecent();
        CDelay<T>::processFrame(in, out);
    }

    int reset() override
    {
        m_nPending = 0;
        m_nRecentIndex = 0;
        return CDelay<T>::reset();
    }

    void write(T** in, int offset, int n) override
    {
        flushRecent();
        CDelay<T>::write(in, offset, n);
    }

    void read(T** out, int offset, int n) override
    {
        flushRecent();
        CDelay<T>::read(out, offset, n);
    }

    // Takes effect on the next process call.
    void setBypassed(bool on)
    {
        // While on, process writes straight into the line's ring: the samples kept
        // aside go there first (a shared ring still holds exactly them now).
        if (on)
            flushRecent();
        m_bBypassed = on;
    }

    // The owner keeps the samples it hands process in a ring of its own, length
    // samples per channel, *next being the slot its next sample goes to: it writes
    // each call's samples there just before the call, and nothing else. Delays up
    // to length then take their latest samples from there instead of copying them
    // on every call. rows and next must stay valid while the bypass is used.
    void shareInput(const T* const* rows, int length, const int* next)
    {
        flushRecent();
        m_pSharedRows = rows;
        m_nSharedLength = length > 0 ? length : 0;
        m_pSharedNext = next;
    }
    bool isBypassed() const { return m_bBypassed; }

  private:
    bool sharesInput() const { return m_pSharedRows != nullptr; }
    // The ring's length (0 without storage) bounds the delays it can hold.
    bool keepsRecent() const
    {
        const int capacity = sharesInput() ? m_nSharedLength : m_recent.columnCount();
        return this->m_nDelay > 0 && this->m_nDelay <= capacity;
    }

    // Appends n samples per channel from in[c] + offset to the small ring, whose
    // length is the delay (a shared ring has them already), and advances the
    // line's write index as write does.
    void writeRecent(T** in, int offset, int n)
    {
        const int length = this->m_nDelay;
        if (sharesInput())
        {
            m_nPending = m_nPending + n < length ? m_nPending + n : length;
            this->m_nWriteIndex = (this->m_nWriteIndex + n) % this->m_nRingLength;
            return;
        }
        T** recent = m_recent.rows();
        int left = n;
        while (left > 0)
        {
            const int room = length - m_nRecentIndex;
            const int k = left < room ? left : room;
            for (int c = 0; c < this->m_nInputs; ++c)
                std::memcpy(recent[c] + m_nRecentIndex, in[c] + offset, sizeof(T) * k);
            m_nRecentIndex = m_nRecentIndex + k == length ? 0 : m_nRecentIndex + k;
            offset += k;
            left -= k;
        }
        m_nPending = m_nPending + n < length ? m_nPending + n : length;
        this->m_nWriteIndex = (this->m_nWriteIndex + n) % this->m_nRingLength;
    }

    // Copies the samples kept aside since the last copy (the latest of the small
    // or the shared ring) into the line's ring, just before its write index.
    void flushRecent()
    {
        if (m_nPending == 0)
            return;
        const bool shared = sharesInput();
        const int length = shared ? m_nSharedLength : this->m_nDelay;
        const int ringLength = this->m_nRingLength;
        const T* const* recent = shared ? m_pSharedRows : m_recent.rows();
        T** ring = this->m_ring.rows();
        int from = (shared ? *m_pSharedNext : m_nRecentIndex) - m_nPending;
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
    CBuffer2D<T> m_recent;
    // Next slot of the small ring, and how many of its (or the shared ring's)
    // latest samples the line's ring lacks.
    int m_nRecentIndex = 0;
    int m_nPending = 0;
    const T* const* m_pSharedRows = nullptr;
    int m_nSharedLength = 0;
    const int* m_pSharedNext = nullptr;
};

} // namespace standardLib
