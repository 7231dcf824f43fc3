#include "algo/ZarvexAlgo.h"

#include <new>

namespace
{
int usableRate(int sampleRate)
{
    return sampleRate < ZarvexAlgo::kLowestRate ? ZarvexAlgo::kLowestRate : sampleRate;
}

// The core allocates as it is built; out of memory, there is none.
CDelayLineFX* makeCore(int sampleRate, int channels)
{
    try
    {
        return new CDelayLineFX(static_cast<float>(usableRate(sampleRate)), ZarvexAlgo::kBlockLength,
                                channels, 50.0f, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}
} // namespace

ZarvexAlgo::ZarvexAlgo(int channels, int sampleRate, int outputs, int blockSize)
    : CAlgoBasis(channels, usableRate(sampleRate), outputs, blockSize)
    , standardLib::CCollectSamples<float>(channels, kBlockLength, outputs != 0 ? outputs : channels)
    , m_nChannels(channels)
    , m_fPhaseStep(45.0f)
    , m_pCore(CAlgoBasis::isReady() && CCollectSamples<float>::isAllocated() ? makeCore(sampleRate, channels)
                                                                             : nullptr)
{
    if (!m_pCore)
        return;
    m_pCore->setGlideTime(80.0f);
    m_bUseBypass = true;
    m_pCore->setChannelPhase(0.0f, 0);
    m_pCore->setRecirculationGain(0.4f);
    m_pCore->setBlendGain(0.04f);
    m_pCore->setDelayedGain(0.71f);
    m_pCore->setBlendDelay(5.0f);
    m_pCore->setOutputGain(1.0f);
}

ZarvexAlgo::~ZarvexAlgo()
{
    delete m_pCore;
}

bool ZarvexAlgo::isReady() const
{
    return m_pCore && CAlgoBasis::isReady() && CCollectSamples<float>::isAllocated();
}

int ZarvexAlgo::getLatency()
{
    return kBlockLength;
}

int ZarvexAlgo::prepare()
{
    CAlgoBasis::prepare();
    return 0;
}

int ZarvexAlgo::reset()
{
    m_pCore->reset();
    return CAlgoBasis::reset();
}

int ZarvexAlgo::setBypass(bool on)
{
    return CAlgoBasis::setBypass(on);
}

void ZarvexAlgo::processCore(float** in, float** out, int n)
{
    standardLib::CCollectSamples<float>::process(in, out, n);
}

void ZarvexAlgo::processBlock(float** in, float** out)
{
    m_pCore->process(in, out, kBlockLength);
}

void ZarvexAlgo::setShape(float value)
{
    int m = static_cast<int>(value);
    if (m >= 1)
        m = 2;
    m_pCore->setShape(m);
}

void ZarvexAlgo::setLfoRate(float hz)
{
    m_pCore->setLfoRate(hz);
}

void ZarvexAlgo::setLfoDepth(float percent)
{
    m_pCore->setLfoDepth(percent * 0.01f);
}

void ZarvexAlgo::setWet(float percent)
{
    m_pCore->setWet(percent * 0.01f);
}

void ZarvexAlgo::setFeedback(float percent)
{
    m_pCore->setFeedback(percent * 0.4f * 0.02f);
}

void ZarvexAlgo::setDelayTime(float ms)
{
    m_pCore->setDelayTime(ms);
}

void ZarvexAlgo::setChannelPositions(const int* codes)
{
    if (codes == nullptr)
        return;
    for (int c = 0; c < m_nChannels; ++c)
    {
        float degrees;
        switch (codes[c])
        {
        case 1:
        case 8:
            degrees = 0.0f;
            break;
        case 2:
            degrees = 2.0f * m_fPhaseStep;
            break;
        case 4:
            degrees = m_fPhaseStep;
            break;
        case 16:
            degrees = 4.0f * m_fPhaseStep;
            break;
        case 32:
            degrees = 3.0f * m_fPhaseStep;
            break;
        default:
            continue;
        }
        m_pCore->setChannelPhase(degrees, c);
    }
}
