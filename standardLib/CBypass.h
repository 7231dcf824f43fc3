#pragma once

#include "standardLib/CDelay.h"

namespace standardLib
{

// Latency-compensated bypass. The delay line runs on every call; when bypassed,
// the delayed input overwrites the algorithm's output, otherwise it goes to a
// scratch matrix and the output is left alone. The switch is hard (no ramp).
template <typename T> class CBypass : public CDelay<T>
{
  public:
    CBypass(int channels, int maxDelay, int scratchLength)
        : CDelay<T>(channels, maxDelay)
        , m_scratch(channels, scratchLength)
    {
    }

    // n <= scratchLength.
    void process(T** in, T** out, int n) override
    {
        if (!m_bBypassed)
            out = m_scratch.rows();
        CDelay<T>::process(in, out, n);
    }

    // Takes effect on the next process call.
    void setBypassed(bool on) { m_bBypassed = on; }
    bool isBypassed() const { return m_bBypassed; }

  private:
    CBuffer2D<T> m_scratch;
    bool m_bBypassed = false;
};

} // namespace standardLib
