#include "plugin/CPluginBasis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/MessageBox.h"
#include "plugin/PluginVersion.h"
#include "standardLib/Text.h"

namespace pluginLib
{

const Version kLibraryVersion = {{2003, 4, 30, 0}};

namespace
{

void formatVersion(const int32_t (&part)[4], char* text, size_t size)
{
    std::snprintf(text, size, "%d. %d. %d. %d", static_cast<int>(part[0]), static_cast<int>(part[1]),
                  static_cast<int>(part[2]), static_cast<int>(part[3]));
}

} // namespace

int checkFrameworkVersions(const Version& pluginBuiltFor, const standardLib::Version& standardLibBuiltFor)
{
    int shown = 0;
    char version[64];
    char message[128];
    if (!std::equal(std::begin(pluginBuiltFor.part), std::end(pluginBuiltFor.part),
                    std::begin(kLibraryVersion.part)))
    {
        formatVersion(pluginBuiltFor.part, version, sizeof(version));
        std::snprintf(message, sizeof(message), "Please use version: %s", version);
        platform::showErrorBox(message, "PluginLib");
        ++shown;
    }
    if (!standardLib::acceptsVersion(standardLibBuiltFor))
    {
        int32_t parts[4];
        std::copy(std::begin(standardLibBuiltFor.part), std::end(standardLibBuiltFor.part), parts);
        formatVersion(parts, version, sizeof(version));
        std::snprintf(message, sizeof(message), "Please check version: %s", version);
        platform::showErrorBox(message, "StandardLib");
        ++shown;
    }
    return shown;
}

} // namespace pluginLib

namespace
{

constexpr size_t kTextSize = 64; // what every text operation here writes at most, NUL included

// Holds the table's load depth raised while a program is applied, also when the
// application ends in an exception: a depth left raised would hold every later
// change back from the algorithm.
class LoadScope
{
  public:
    explicit LoadScope(COpcodesBasis& table)
        : m_table(table)
    {
        m_table.beginLoad();
    }
    ~LoadScope() { m_table.endLoad(); }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

  private:
    COpcodesBasis& m_table;
};

} // namespace

CPluginBasis::CPluginBasis(audioMasterCallback audioMaster, int32_t numInputs, int32_t numOutputs,
                           int32_t uniqueId, int32_t vstParams, int32_t programParams, int32_t programs)
    : AudioEffectX(audioMaster, programs, vstParams)
    , m_nVstParams(vstParams)
    , m_nProgramParams(programParams)
    , m_nPrograms(programs)
    , m_nNameSlot(programParams)
    , m_pBank(new CProgramBank)
    , m_nCurInputs(numInputs)
    , m_nCurOutputs(numOutputs)
{
    setNumInputs(numInputs);
    setNumOutputs(numOutputs);
    setUniqueID(uniqueId);
    canProcessReplacing(true);
    programsAreChunks(true);
    curProgram = 0;
    pluginLib::checkFrameworkVersions(pluginLib::kBuiltForVersion, pluginLib::kStandardLibBuiltFor);
    allocateArrangement(&m_pInputArrangement, numInputs);
    allocateArrangement(&m_pOutputArrangement, numOutputs);
}

CPluginBasis::~CPluginBasis()
{
    // The audio thread and the editor both use the table: it goes after them.
    m_gate.stop();
    setEditor(nullptr);
    m_pParams.reset();
    deallocateArrangement(&m_pInputArrangement);
    deallocateArrangement(&m_pOutputArrangement);
}

// ---- host settings ----

void CPluginBasis::setSampleRate(float newRate)
{
    // A rate of 0, below 0 or not a number cannot size an algorithm; no audio host
    // runs above a megahertz, and there the delay lines grow by gigabytes.
    if (!(newRate > 0.0f) || !(newRate <= kMaxSampleRate))
        return;
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    m_fPrevSampleRate = sampleRate;
    if (newRate != m_fPrevSampleRate)
    {
        sampleRate = newRate;
        rebuildAlgorithm();
    }
}

void CPluginBasis::setBlockSize(int32_t newSize)
{
    if (newSize < 1)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    if (newSize == blockSize)
        return;
    m_nPrevBlockSize = blockSize;
    blockSize = newSize;
}

bool CPluginBasis::needsRebuild()
{
    int32_t inputs = getInputChannelCount();
    int32_t outputs = getOutputChannelCount();
    if (m_gate.isReady() && inputs == m_nCurInputs && outputs == m_nCurOutputs && !m_bArrangementChanged &&
        sampleRate == m_fPrevSampleRate && blockSize == m_nPrevBlockSize)
        return false;
    m_bArrangementChanged = false;
    m_nCurInputs = inputs;
    m_nCurOutputs = outputs;
    m_fPrevSampleRate = sampleRate;
    m_nPrevBlockSize = blockSize;
    return true;
}

int32_t CPluginBasis::getInputChannelCount()
{
    return m_pInputArrangement ? m_pInputArrangement->numChannels : 0;
}

int32_t CPluginBasis::getOutputChannelCount()
{
    return m_pOutputArrangement ? m_pOutputArrangement->numChannels : 0;
}

bool CPluginBasis::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
    m_bArrangementChanged = true;
    if (input)
        matchArrangement(&m_pInputArrangement, input);
    if (output)
        matchArrangement(&m_pOutputArrangement, output);
    return true;
}

// ---- processing ----

void CPluginBasis::processReplacing(float** inputs, float** outputs, int32_t sampleFrames)
{
    processGated(inputs, outputs, sampleFrames, 0);
}

void CPluginBasis::processAccumulating(float** inputs, float** outputs, int32_t sampleFrames)
{
    processGated(inputs, outputs, sampleFrames, 1);
}

void CPluginBasis::processGated(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate)
{
    if (sampleFrames <= 0 || !inputs || !outputs)
        return;
    // A block longer than announced goes through the algorithm in pieces: a rebuild
    // here would allocate and wait on the audio thread, and drop the stream.
    if (m_gate.enter())
    {
        processHostBlock(inputs, outputs, sampleFrames, accumulate);
        m_gate.leave();
        return;
    }
    // No algorithm (being rebuilt, or its memory could not be had): what the host
    // handed in is no output.
    if (accumulate || !m_bBuildAttempted.load(std::memory_order_acquire))
        return;
    const int32_t channels = std::min(m_nBlockChannels.load(std::memory_order_relaxed), cEffect.numOutputs);
    for (int32_t c = 0; c < channels; ++c)
        if (outputs[c])
            std::memset(outputs[c], 0, sizeof(float) * static_cast<size_t>(sampleFrames));
}

void CPluginBasis::processHostBlock(float**, float**, int32_t, int32_t) {}

// ---- parameters ----

void CPluginBasis::setParameter(int32_t index, float value)
{
    if (!m_pParams || index < 0 || index >= m_pParams->getCount())
        return;
    if (index < m_nVstParams)
    {
        // Normalised values live in 0..1: a host's or a chunk's value outside it
        // would leave the parameter's range (feedback above 100 % makes the loop
        // grow without end), and one that is not a number changes nothing.
        if (std::isnan(value))
            return;
        value = std::min(std::max(value, 0.0f), 1.0f);
        m_pParams->setNormalized(index, value);
        value = m_pParams->toNormalized(index, m_pParams->quantize(index, value));
    }
    else
        m_pParams->setValue(index, value);
    if (editor)
        editor->setParameter(index, value);
}

float CPluginBasis::getParameter(int32_t index)
{
    if (!m_pParams)
        return 0.0f;
    return index < m_nVstParams ? m_pParams->getNormalized(index) : m_pParams->getValue(index);
}

void CPluginBasis::setParameterAutomated(int32_t index, float value)
{
    if (!m_pParams || index < 0 || index >= m_pParams->getCount())
        return;
    // The host knows only its own parameters; an editor-only entry is set quietly.
    if (index >= m_nVstParams)
    {
        setParameter(index, value);
        return;
    }
    // A coarse or continuous entry first tells the host where the change started.
    if (m_pParams->getStepCount(index) < 5.0f)
        callHost(audioMasterAutomate, index, 0, nullptr, m_pParams->getNormalizedAndClear(index));
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, getParameter(index));
}

void CPluginBasis::getParameterName(int32_t index, char* text)
{
    if (!text)
        return;
    const OpcodeRecord* r = m_pParams ? m_pParams->descriptor(index) : nullptr;
    standardLib::copyText(text, kTextSize, r ? r->friendlyName : nullptr);
}

int CPluginBasis::labelCodePage() const
{
    return platform::ansiCodePage();
}

void CPluginBasis::getParameterLabel(int32_t index, char* text)
{
    if (!text)
        return;
    const OpcodeRecord* r = m_pParams ? m_pParams->descriptor(index) : nullptr;
    if (!r)
    {
        *text = 0;
        return;
    }
    platform::utf8ToCodePage(labelCodePage(), r->label, text, kTextSize);
}

void CPluginBasis::getParameterDisplay(int32_t index, char* text)
{
    if (!text)
        return;
    *text = 0;
    if (m_pParams && index >= 0 && index < m_pParams->getCount())
        float2string(m_pParams->getValue(index), text, kVstMaxParamStrLen);
}

bool CPluginBasis::string2parameter(int32_t index, char* text)
{
    if (!text)
        return true;
    if (!m_pParams || index < 0 || index >= m_pParams->getCount())
        return false;
    // Work on a copy: the host's text may be read-only.
    char number[kTextSize];
    standardLib::copyText(number, kTextSize, text);
    std::replace(number, number + std::strlen(number), ',', '.');
    float value = 0.0f;
    if (std::sscanf(number, "%f", &value) != 1 || std::isnan(value))
        return false;
    value = std::min(std::max(value, m_pParams->getMin(index)), m_pParams->getMax(index));
    m_pParams->setValue(index, value);
    return true;
}

// ---- programs and chunks ----

void CPluginBasis::swapBytes32(void* word)
{
    CProgramBank::swapBytes32(word);
}

void CPluginBasis::swapBytes32Array(void* data, int32_t byteCount)
{
    CProgramBank::swapBytes32Array(data, byteCount);
}

void CPluginBasis::initPrograms()
{
    auto held = m_pBank->hold();
    if (m_pBank->isBuilt() || m_nPrograms <= 0)
        return;
    std::vector<int32_t> fieldSizes(static_cast<size_t>(std::max(m_nProgramParams, 0)));
    for (int32_t i = 0; i < m_nProgramParams; ++i)
        fieldSizes[static_cast<size_t>(i)] = m_pParams ? m_pParams->getDataSize(i) : 4;
    if (!m_pBank->build(m_nPrograms, fieldSizes.data(), m_nProgramParams, m_nProgramNameSize))
        return;
    m_nProgramSize = m_pBank->getRecordSize();

    for (int32_t p = 0; p < m_nPrograms; ++p)
    {
        storeProgram(p);
        char name[32];
        std::snprintf(name, sizeof(name), "Init %d", static_cast<int>(p + 1));
        m_pBank->setName(p, name);
    }
    loadFactoryBank();
    if (editor)
        setProgram(0);
}

void CPluginBasis::writeLiveValues(unsigned char* record)
{
    for (int32_t i = 0; i < m_nProgramParams; ++i)
    {
        unsigned char* field = m_pBank->fieldOf(record, i);
        if (m_pParams->isDataEntry(i))
        {
            const int32_t size = m_pBank->getFieldSize(i);
            m_pParams->getData(i, field, size, 0);
            if (CProgramBank::isLittleEndian())
                CProgramBank::swapBytes32Array(field, size);
        }
        else
            CProgramBank::storeFloat(field, getParameter(i));
    }
}

void CPluginBasis::sanitizeRecords(unsigned char* records, int32_t count)
{
    if (!m_pParams)
        return;
    for (int32_t p = 0; p < count; ++p)
    {
        unsigned char* record = records + static_cast<size_t>(p) * static_cast<size_t>(m_nProgramSize);
        for (int32_t i = 0; i < m_nProgramParams; ++i)
        {
            if (i >= m_nVstParams || m_pParams->isDataEntry(i))
                continue;
            unsigned char* field = m_pBank->fieldOf(record, i);
            float value = CProgramBank::loadFloat(field);
            value = std::isnan(value) ? m_pParams->getNormalizedDefault(i)
                                      : std::min(std::max(value, 0.0f), 1.0f);
            CProgramBank::storeFloat(field, value);
        }
    }
}

void CPluginBasis::storeProgram(int32_t program)
{
    auto held = m_pBank->hold();
    if (!validProgram(program) || !m_pParams)
        return;
    writeLiveValues(m_pBank->record(program));
}

void CPluginBasis::loadProgram(int32_t program)
{
    auto held = m_pBank->hold();
    if (!validProgram(program) || !m_pParams)
        return;
    LoadScope load(*m_pParams);
    for (int32_t i = 0; i < m_nProgramParams; ++i)
    {
        const unsigned char* field = m_pBank->field(program, i);
        if (m_pParams->isDataEntry(i))
        {
            const int32_t size = m_pBank->getFieldSize(i);
            std::vector<unsigned char> block(field, field + size);
            if (CProgramBank::isLittleEndian())
                CProgramBank::swapBytes32Array(block.data(), size);
            m_pParams->setData(i, block.data(), size, 0);
            if (editor)
                editor->setParameterData(i, block.data(), size, 0);
        }
        else
            setParameter(i, CProgramBank::loadFloat(field));
    }
}

void CPluginBasis::setProgram(int32_t program)
{
    auto held = m_pBank->hold();
    if (!validProgram(program))
        return;
    storeProgram(curProgram);
    loadProgram(program);
    curProgram = program;
    m_nCurrentProgram.store(program, std::memory_order_release);
}

int32_t CPluginBasis::getProgram()
{
    return m_nCurrentProgram.load(std::memory_order_acquire);
}

void CPluginBasis::setProgramName(char* name)
{
    auto held = m_pBank->hold();
    m_pBank->setName(curProgram, name);
}

void CPluginBasis::getProgramName(char* name)
{
    getProgramNameOf(name, curProgram);
}

void CPluginBasis::getProgramNameOf(char* text, int32_t program)
{
    auto held = m_pBank->hold();
    m_pBank->getName(program, text, kTextSize);
}

int32_t CPluginBasis::getChunk(void** data, bool isProgram)
{
    auto held = m_pBank->hold();
    if (!data || !validProgram(curProgram))
        return 0;
    // The bank as stored, with the live values as the current program's.
    unsigned char* answer = m_pBank->copyOut(isProgram, curProgram);
    unsigned char* current =
        answer + (isProgram ? 0 : static_cast<size_t>(curProgram) * static_cast<size_t>(m_nProgramSize));
    if (m_pParams)
        writeLiveValues(current);
    *data = answer;
    return isProgram ? m_nProgramSize : m_nPrograms * m_nProgramSize;
}

int32_t CPluginBasis::setChunk(void* data, int32_t byteSize, bool isProgram)
{
    auto held = m_pBank->hold();
    if (!data || byteSize <= 0 || !validProgram(curProgram))
        return 0;
    // A short chunk overwrites only its own bytes; the rest of the current record
    // then holds the live values rather than those of the last switch.
    storeProgram(curProgram);
    // The bank only ever holds values within 0..1.
    m_pBank->copyIn(data, byteSize, isProgram, curProgram,
                    [this](unsigned char* records, int32_t count) { sanitizeRecords(records, count); });
    loadProgram(curProgram);
    return 0;
}

void CPluginBasis::setFactoryBank(const char* text, size_t storedLength)
{
    m_pFactoryText = text;
    m_nFactoryTextLength = storedLength;
}

void CPluginBasis::loadFactoryBank()
{
    if (!m_pFactoryText || m_nFactoryTextLength == 0)
        return;
    size_t bankSize = static_cast<size_t>(m_nPrograms) * static_cast<size_t>(m_nProgramSize);
    if (m_nFactoryTextLength - 1 != 2 * bankSize)
        return;
    std::vector<unsigned char> bytes(bankSize);
    if (CProgramBank::decodeHex(m_pFactoryText, bytes.data(), bankSize))
        setChunk(bytes.data(), static_cast<int32_t>(bankSize), false);
}

// ---- creation, queries ----

bool CPluginBasis::completeCreation()
{
    createEditor();
    return true;
}

bool CPluginBasis::onEditorKey(VstKeyCode&)
{
    return false;
}

bool CPluginBasis::getVendorString(char*)
{
    return false;
}

intptr_t CPluginBasis::vendorSpecific(int32_t index, intptr_t value, void*, float opt)
{
    if (index == fourCharCode('s', 't', 'C', 'A') && value == fourCharCode('W', 'h', 'e', 'e') && editor)
        return editor->onWheel(opt) ? 1 : 0;
    // The hosts' common way of telling an editor its display scale.
    if (index == fourCharCode('P', 'r', 'e', 'S') && value == fourCharCode('A', 'e', 'C', 's') && editor)
        return editor->setContentScaleFactor(opt) ? 1 : 0;
    return 0;
}

int32_t CPluginBasis::getPlugCategory()
{
    return kPlugCategEffect;
}

// ---- what hosts show of programs and parameters ----

bool CPluginBasis::getProgramNameIndexed(int32_t, int32_t index, char* text)
{
    if (!text || !validProgram(index))
        return false;
    getProgramNameOf(text, index);
    return true;
}

namespace
{

// At most 7 characters of a name for narrow displays: lower-case vowels go from the
// end first ("Feedback" becomes "Feedbck"), then the end is cut.
void shortLabelOf(const char* name, char* out, size_t outSize)
{
    std::string text(name);
    const size_t limit = outSize - 1;
    for (size_t i = text.size(); text.size() > limit && i-- > 1;)
        if (std::strchr("aeiou", text[i]))
            text.erase(i, 1);
    text.resize(std::min(text.size(), limit));
    std::memcpy(out, text.c_str(), text.size() + 1);
}

} // namespace

bool CPluginBasis::getParameterProperties(int32_t index, VstParameterProperties* properties)
{
    OpcodeRecord record;
    if (!properties || index < 0 || index >= m_nVstParams || !m_pParams ||
        !m_pParams->getRecord(index, record))
        return false;
    VstParameterProperties p{};
    std::snprintf(p.label, sizeof(p.label), "%s", record.friendlyName);
    shortLabelOf(record.friendlyName, p.shortLabel, sizeof(p.shortLabel));
    p.flags = kVstParameterSupportsDisplayIndex;
    p.displayIndex = static_cast<int16_t>(index);
    if (record.stepCount == 1.0f)
    {
        // Two values: an on/off switch in the parameter's own whole numbers.
        p.flags |= kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep;
        p.minInteger = static_cast<int32_t>(std::lround(record.min));
        p.maxInteger = static_cast<int32_t>(std::lround(record.max));
        p.stepInteger = p.maxInteger - p.minInteger;
        p.largeStepInteger = p.stepInteger;
    }
    else
    {
        // Steps as fractions of the normalised range: one step, and for the large
        // step the whole number of steps nearest a tenth of the range. A continuous
        // entry moves by hundredths, finely by thousandths.
        const bool continuous = record.stepCount <= 0.0f;
        const float steps = continuous ? 100.0f : record.stepCount;
        p.flags |= kVstParameterUsesFloatStep;
        p.stepFloat = 1.0f / steps;
        p.smallStepFloat = continuous ? p.stepFloat / 10.0f : p.stepFloat;
        p.largeStepFloat = std::max(1.0f, std::round(steps / 10.0f)) / steps;
    }
    *properties = p;
    return true;
}
