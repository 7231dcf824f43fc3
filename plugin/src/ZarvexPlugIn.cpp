#include "plugin/ZarvexPlugIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "algo/ZarvexAlgo.h"
#include "params/ZarvexOpcodes.h"
#include "platform/MessageBox.h"
#include "plugin/EditorCreator.h"
#include "plugin/FactoryBank.h"
#include "standardLib/MathConstants.h"
#include "standardLib/Text.h"

namespace
{

using standardLib::kPiF;

// The GUI description resource ("BINARY") of the editor.
constexpr int32_t kDescriptionResource = 2001;

// The order in which parameter values reach the algorithm.
constexpr int32_t kPushOrder[] = {kLfoShape, kLfoRate, kLfoDepth, kDelay, kFeedBack, kWet};

bool near(float a, float b)
{
    return std::fabs(a - b) < 1e-4f;
}

// What every text operation here writes at most, NUL included.
constexpr size_t kHostTextSize = 64;

} // namespace

ZarvexPlugIn::ZarvexPlugIn(audioMasterCallback audioMaster)
    : CPluginBasis(audioMaster, kNumChannels, kNumChannels, fourCharCode('Z', 'V', 'X', 'Q'), kNumParams,
                   kNumParams, kNumPrograms)
{
    std::fill(std::begin(m_iChannelPosition), std::end(m_iChannelPosition), -1);
    setFactoryBank(kZarvexFactoryBank, kZarvexFactoryBankStoredLength);
    // The collector's latency is a constant: hosts that read it once, at load,
    // must already see it.
    setInitialDelay(ZarvexAlgo::kBlockLength);
}

// The parameter table and the editor go with CPluginBasis, after the algorithm.
ZarvexPlugIn::~ZarvexPlugIn()
{
    m_gate.stop();
    delete m_pAlgo;
    m_pAlgo = nullptr;
}

void ZarvexPlugIn::createEditor()
{
    if (!m_pParams)
        m_pParams.reset(new ZarvexOpcodes(kNumEntries));
    // The descriptors of every entry come from the editor's GUI description.
    AEffEditor* zarvexEditor = createZarvexEditor(*this, *m_pParams, kDescriptionResource);
    std::string error;
    if (!loadZarvexEditorDescription(*zarvexEditor, error))
    {
        // A module without its description: say so, and go on as an effect without
        // editor (the window could never open) on the template descriptors,
        // installed so that their step count follows their range and step (the
        // bare template's 100 steps would map 0..1 onto 0..10).
        platform::showErrorBox(error.c_str(), "Zarvex66");
        setEditor(nullptr);
        for (int32_t i = 0; i < kNumEntries; ++i)
        {
            OpcodeRecord templateRecord;
            templateRecord.index = i;
            m_pParams->installRecord(templateRecord);
        }
    }
    initPrograms();
}

// ---- algorithm ----

void ZarvexPlugIn::createAlgorithm(int32_t channels, int32_t rate, int32_t outputs)
{
    m_pAlgo = new ZarvexAlgo(channels, rate, outputs, std::min(blockSize, kMaxBufferedFrames));
}

void ZarvexPlugIn::rebuildAlgorithm()
{
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    m_gate.stop();
    delete m_pAlgo;
    m_pAlgo = nullptr;
    int32_t channels = m_nSpeakerChannels != -1 ? m_nSpeakerChannels : m_nCurInputs;
    channels = std::min(std::max(channels, 1), kNumChannels);
    m_nActiveChannels = channels;
    noteBuildAttempt(channels);

    // Out of memory the plug-in stays without algorithm (its blocks are silent)
    // until a later setting builds one.
    try
    {
        createAlgorithm(channels, static_cast<int32_t>(sampleRate), channels);
    }
    catch (const std::bad_alloc&)
    {
        m_pAlgo = nullptr;
    }
    if (m_pAlgo && !static_cast<CAlgoBasis&>(*m_pAlgo).isReady())
    {
        delete m_pAlgo;
        m_pAlgo = nullptr;
    }
    if (m_pAlgo)
    {
        CAlgoBasis& base = *m_pAlgo;
        setInitialDelay(base.getLatency());
        // The new algorithm gets every value before its first block, also when a
        // program load would hold the changes back.
        if (m_pParams)
            for (int32_t index : kPushOrder)
                applyParameter(index, m_pParams->getValue(index));
        if (m_nSpeakerChannels != -1)
            m_pAlgo->setChannelPositions(m_iChannelPosition);
        m_gate.start();
    }
    if (m_pParams)
        m_pParams->markAllChanged();
}

void ZarvexPlugIn::suspend()
{
    withProcessingStopped(
        [this]
        {
            if (m_pAlgo)
                static_cast<CAlgoBasis&>(*m_pAlgo).reset();
        });
}

void ZarvexPlugIn::resume()
{
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    if (needsRebuild())
        rebuildAlgorithm();
    withProcessingStopped(
        [this]
        {
            if (m_pAlgo)
                static_cast<CAlgoBasis&>(*m_pAlgo).prepare();
        });
}

void ZarvexPlugIn::processHostBlock(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate)
{
    if (!m_pAlgo)
        return;
    pushParameters();
    static_cast<CAlgoBasis&>(*m_pAlgo).process(inputs, outputs, sampleFrames, accumulate != 0);
    afterBlock();
}

void ZarvexPlugIn::pushParameters()
{
    if (!m_pParams || m_pParams->getLoadDepth() > 0 || m_pParams->getChangedCount() < 1)
        return;
    for (int32_t index : kPushOrder)
        if (m_pParams->isChanged(index))
            applyParameter(index, m_pParams->getValueAndClear(index));
}

void ZarvexPlugIn::applyParameter(int32_t index, float value)
{
    if (!m_pAlgo)
        return;
    switch (index)
    {
    case kLfoShape:
        m_pAlgo->setShape(value);
        break;
    case kLfoRate:
        m_pAlgo->setLfoRate(value);
        break;
    case kLfoDepth:
        m_pAlgo->setLfoDepth(value);
        break;
    case kWet:
        m_pAlgo->setWet(value);
        break;
    case kFeedBack:
        m_pAlgo->setFeedback(value);
        break;
    case kDelay:
        m_pAlgo->setDelayTime(value);
        break;
    default:
        break;
    }
}

// ---- speakers ----

int32_t ZarvexPlugIn::classifySpeaker(const VstSpeakerProperties& s)
{
    struct Position
    {
        float azimuth, elevation, radius;
        int32_t code;
    };
    static const Position kPositions[] = {
        {3.0f * kPiF / 4.0f, 0.0f, 1.0f, kPositionLeft},
        {kPiF / 4.0f, 0.0f, 1.0f, kPositionRight},
        {-3.0f * kPiF / 4.0f, 0.0f, 1.0f, kPositionLeftSurround},
        {-kPiF / 4.0f, 0.0f, 1.0f, kPositionRightSurround},
        {kPiF / 2.0f, 0.0f, 1.0f, kPositionCentre},
        {10.0f + kPiF / 2.0f, 10.0f, 0.1f, kPositionLfe},
    };
    for (const Position& p : kPositions)
        if (near(s.azimuth, p.azimuth) && near(s.elevation, p.elevation) && near(s.radius, p.radius))
            return p.code;
    return kPositionUnknown;
}

bool ZarvexPlugIn::setSpeakerArrangement(VstSpeakerArrangement*, VstSpeakerArrangement* output)
{
    if (!output)
        return false;
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    m_bArrangementChanged = true;
    m_nSpeakerChannels = output->numChannels;
    int32_t classified = std::min(std::max(output->numChannels, 0), kMaxPositions);
    for (int32_t i = 0; i < kMaxPositions; ++i)
        m_iChannelPosition[i] = i < classified ? classifySpeaker(*speakerAt(output, i)) : kPositionUnknown;
    return true;
}

// ---- texts ----

void ZarvexPlugIn::getParameterDisplay(int32_t index, char* text)
{
    if (!text)
        return;
    *text = 0;
    if (!m_pParams || index < 0 || index >= m_pParams->getCount())
        return;
    float value = m_pParams->getValue(index);
    if (index == kLfoShape)
        standardLib::copyText(text, kHostTextSize, value < 0.5f ? "Sin" : "Tri");
    else
        std::snprintf(text, kHostTextSize, "%.2f", static_cast<double>(value));
}

bool ZarvexPlugIn::getEffectName(char* name)
{
    if (!name)
        return false;
    standardLib::copyText(name, kHostTextSize, "Zarvex");
    return true;
}

bool ZarvexPlugIn::getVendorString(char* text)
{
    if (!text)
        return false;
    standardLib::copyText(text, kHostTextSize, "Veltrona International");
    return true;
}
