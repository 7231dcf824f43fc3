#include "algo/ZarvexAlgo.h"

#include <new>

namespace
{
// The longest delay the core's lines hold, in ms.
constexpr float kMaxDelayMs = 50.0f;
// The glide of the fixed blend line when a delay changes, in ms.
constexpr float kGlideMs = 80.0f;
// The core's fixed mix: the delayed signal fed back into the line, the blend line
// taken off its input, the share of the delayed signal in feedback and output.
constexpr float kRecirculationGain = 0.4f;
constexpr float kBlendGain = 0.04f;
constexpr float kDelayedGain = 0.71f;
// The fixed delay of the blend line, in ms.
constexpr float kBlendDelayMs = 5.0f;
// FeedBack percent to the core's feedback amount: 100 % gives 0.8.
constexpr float kFeedbackScale = 0.4f;
constexpr float kFeedbackPerPercent = 0.02f;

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
                                channels, kMaxDelayMs, 0.0f);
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
    m_pCore->setGlideTime(kGlideMs);
    m_bUseBypass = true;
    // The collector's input block always holds the last kBlockLength input samples,
    // the bypass's whole delay: the bypass takes them from there when it needs them
    // instead of copying every call's input.
    m_pBypass->shareInput(m_collectIn.rows(), kBlockLength, &m_nFill);
    m_pCore->setChannelPhase(0.0f, 0);
    m_pCore->setRecirculationGain(kRecirculationGain);
    m_pCore->setBlendGain(kBlendGain);
    m_pCore->setDelayedGain(kDelayedGain);
    m_pCore->setBlendDelay(kBlendDelayMs);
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

int ZarvexAlgo::reset()
{
    m_pCore->reset();
    return CAlgoBasis::reset();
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
        m = kShapeTriangle;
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
    m_pCore->setFeedback(percent * kFeedbackScale * kFeedbackPerPercent);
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
        case kPositionLeft:
        case kPositionLfe:
            degrees = 0.0f;
            break;
        case kPositionRight:
            degrees = 2.0f * m_fPhaseStep;
            break;
        case kPositionCentre:
            degrees = m_fPhaseStep;
            break;
        case kPositionLeftSurround:
            degrees = 4.0f * m_fPhaseStep;
            break;
        case kPositionRightSurround:
            degrees = 3.0f * m_fPhaseStep;
            break;
        default:
            continue;
        }
        m_pCore->setChannelPhase(degrees, c);
    }
}
