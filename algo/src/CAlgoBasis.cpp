#include "algo/CAlgoBasis.h"

#include <cstdint>
#include <cstring>
#include <new>

// Every allocation here is nothrow: a failed one leaves the object not ready
// (isReady) instead of throwing out of a half-built constructor.
CAlgoBasis::CAlgoBasis(int channels, int sampleRate, int outputs, int blockSize)
    : m_pBypass(new (std::nothrow) standardLib::CBypass<float>(channels, sampleRate))
    , m_ppOutput(nullptr)
    , m_nInputs(channels)
    , m_nOutputs(outputs != 0 ? outputs : channels)
    , m_nOutputLength(blockSize > 0 ? blockSize : 0)
{
    m_ppOutput = new (std::nothrow) float*[m_nOutputs]();
    for (int c = 0; m_ppOutput && c < m_nOutputs; ++c)
        m_ppOutput[c] = new (std::nothrow) float[m_nOutputLength > 0 ? m_nOutputLength : 1]();
    m_ppInSpan = new (std::nothrow) float*[m_nInputs];
    m_ppOutSpan = new (std::nothrow) float*[m_nOutputs];
}

CAlgoBasis::~CAlgoBasis()
{
    for (int c = 0; m_ppOutput && c < m_nOutputs; ++c)
        delete[] m_ppOutput[c];
    delete[] m_ppOutput;
    delete[] m_ppInSpan;
    delete[] m_ppOutSpan;
    delete m_pBypass;
}

bool CAlgoBasis::isReady() const
{
    if (!m_pBypass || !m_pBypass->isAllocated() || !m_ppOutput || !m_ppInSpan || !m_ppOutSpan)
        return false;
    for (int c = 0; c < m_nOutputs; ++c)
        if (!m_ppOutput[c])
            return false;
    return true;
}

int CAlgoBasis::prepare()
{
    if (m_bUseBypass)
        m_pBypass->setDelay(getLatency());
    return 0;
}

int CAlgoBasis::setBypass(bool on)
{
    if (m_bUseBypass)
        m_pBypass->setBypassed(on);
    return 0;
}

void CAlgoBasis::process(float** in, float** out, int n, bool accumulate)
{
    if (n <= m_nOutputLength)
    {
        processSpan(in, out, n, accumulate);
        return;
    }
    // Longer than the matrices: run it in pieces rather than overrun them.
    for (int pos = 0; pos < n && m_nOutputLength > 0; pos += m_nOutputLength)
    {
        const int k = n - pos < m_nOutputLength ? n - pos : m_nOutputLength;
        for (int c = 0; c < m_nInputs; ++c)
            m_ppInSpan[c] = in[c] + pos;
        for (int c = 0; c < m_nOutputs; ++c)
            m_ppOutSpan[c] = out[c] + pos;
        processSpan(m_ppInSpan, m_ppOutSpan, k, accumulate);
    }
}

bool CAlgoBasis::sharesNoSample(float** in, float** out, int n) const
{
    const std::uintptr_t bytes = sizeof(float) * static_cast<std::uintptr_t>(n);
    for (int o = 0; o < m_nOutputs; ++o)
    {
        const std::uintptr_t outStart = reinterpret_cast<std::uintptr_t>(out[o]);
        for (int i = 0; i < m_nInputs; ++i)
        {
            const std::uintptr_t inStart = reinterpret_cast<std::uintptr_t>(in[i]);
            if (outStart < inStart + bytes && inStart < outStart + bytes)
                return false;
        }
    }
    return true;
}

void CAlgoBasis::processSpan(float** in, float** out, int n, bool accumulate)
{
    if (n <= 0)
        return;
    // The result goes straight into the host's arrays when it would only be copied
    // there: no accumulation, no bypass to overwrite it, and out shares no sample
    // with in (which is then consumed before out is written, whatever processCore does).
    const bool direct =
        !accumulate && !(m_bUseBypass && m_pBypass->isBypassed()) && sharesNoSample(in, out, n);
    float** result = direct ? out : m_ppOutput;
    processCore(in, result, n);
    if (m_bUseBypass)
        m_pBypass->process(in, result, n);
    if (direct)
        return;
    for (int c = 0; c < m_nOutputs; ++c)
    {
        if (accumulate)
        {
            const float* src = m_ppOutput[c];
            float* dst = out[c];
            for (int i = 0; i < n; ++i)
                dst[i] += src[i];
        }
        else
        {
            std::memcpy(out[c], m_ppOutput[c], sizeof(float) * n);
        }
    }
}
