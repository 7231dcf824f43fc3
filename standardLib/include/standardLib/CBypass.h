#pragma once

#include "standardLib/CDelay.h"

namespace standardLib
{

// Latency-compensated bypass. The delay line runs on every call; when bypassed,
// the delayed input overwrites the algorithm's output, otherwise the output is
// left alone. The switch is hard (no ramp).
template <typename T> class CBypass : public CDelay<T>
{
  public:
    CBypass(int channels, int maxDelay)
        : CDelay<T>(channels, maxDelay)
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
        this->write(in, n - m, m);
        if (this->m_nRingLength > 0)
            this->m_nReadIndex = (this->m_nReadIndex + m) % this->m_nRingLength;
    }

    // Takes effect on the next process call.
    void setBypassed(bool on) { m_bBypassed = on; }
    bool isBypassed() const { return m_bBypassed; }

  private:
    bool m_bBypassed = false;
};

} // namespace standardLib
