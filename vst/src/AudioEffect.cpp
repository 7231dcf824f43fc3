#include "vst/AudioEffect.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

AudioEffect* effectOf(AEffect* e)
{
    return e ? static_cast<AudioEffect*>(e->object) : nullptr;
}

// No exception may cross into the host: a call that fails that way (an allocation
// for an absurd block size, say) answers 0 and changes nothing more.
intptr_t VST_CALLBACK dispatchEffect(AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                     float opt)
{
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return 0;
    try
    {
        if (opcode == effClose)
        {
            effect->dispatcher(opcode, index, value, ptr, opt);
            delete effect;
            return 1;
        }
        return effect->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0;
    }
}

// The deprecated accumulating entry: nothing in this system uses it.
void VST_CALLBACK processAccumulatingEntry(AEffect*, float**, float**, int32_t) {}

void VST_CALLBACK processReplacingEntry(AEffect* e, float** inputs, float** outputs, int32_t frames)
{
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return;
    try
    {
        effect->processReplacing(inputs, outputs, frames);
    }
    catch (...)
    {
        // A longer block than announced rebuilds inside the call; if that cannot
        // allocate, the block is skipped.
    }
}

void VST_CALLBACK processDoubleReplacingEntry(AEffect* e, double** inputs, double** outputs, int32_t frames)
{
    if (AudioEffect* effect = effectOf(e))
        effect->processDoubleReplacing(inputs, outputs, frames);
}

void VST_CALLBACK setParameterEntry(AEffect* e, int32_t index, float value)
{
    AudioEffect* effect = effectOf(e);
    if (!effect)
        return;
    try
    {
        effect->setParameter(index, value);
    }
    catch (...)
    {
    }
}

float VST_CALLBACK getParameterEntry(AEffect* e, int32_t index)
{
    AudioEffect* effect = effectOf(e);
    return effect ? effect->getParameter(index) : 0.0f;
}

// Hosts hand out buffers only as long as the interface documents; operations write
// into a roomy scratch text and only the documented length reaches the host.
constexpr size_t kScratchLength = 256;

void copyToHost(char* destination, const char* source, size_t maxChars)
{
    size_t n = strnlen(source, maxChars);
    std::memcpy(destination, source, n);
    destination[n] = 0;
}

} // namespace

AEffEditor::AEffEditor(AudioEffect* owner)
    : effect(owner)
{
    if (effect)
        effect->setEditor(this);
}

AudioEffect::AudioEffect(audioMasterCallback master, int32_t programs, int32_t params)
    : audioMaster(master)
    , numPrograms(programs)
    , numParams(params)
{
    cEffect.magic = kEffectMagic;
    cEffect.dispatcher = dispatchEffect;
    cEffect.process = processAccumulatingEntry;
    cEffect.setParameter = setParameterEntry;
    cEffect.getParameter = getParameterEntry;
    cEffect.numPrograms = programs;
    cEffect.numParams = params;
    cEffect.numInputs = 1;
    cEffect.numOutputs = 2;
    cEffect.flags = 0;
    cEffect.ioRatio = 1.0f;
    cEffect.object = this;
    cEffect.uniqueID = fourCharCode('N', 'o', 'E', 'f');
    cEffect.version = 1;
    cEffect.processReplacing = processReplacingEntry;
    cEffect.processDoubleReplacing = processDoubleReplacingEntry;
}

AudioEffect::~AudioEffect()
{
    delete editor;
    editor = nullptr;
}

void AudioEffect::setEditor(AEffEditor* newEditor)
{
    if (editor != newEditor)
        delete editor;
    editor = newEditor;
    if (editor)
        cEffect.flags |= effFlagsHasEditor;
    else
        cEffect.flags &= ~effFlagsHasEditor;
}

void AudioEffect::canProcessReplacing(bool state)
{
    if (state)
        cEffect.flags |= effFlagsCanReplacing;
    else
        cEffect.flags &= ~effFlagsCanReplacing;
}

void AudioEffect::programsAreChunks(bool state)
{
    if (state)
        cEffect.flags |= effFlagsProgramChunks;
    else
        cEffect.flags &= ~effFlagsProgramChunks;
}

intptr_t AudioEffect::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    return audioMaster ? audioMaster(&cEffect, opcode, index, value, ptr, opt) : 0;
}

void AudioEffect::setParameterAutomated(int32_t index, float value)
{
    setParameter(index, value);
    callHost(audioMasterAutomate, index, 0, nullptr, value);
}

int32_t AudioEffect::getMasterVersion()
{
    intptr_t version = callHost(audioMasterVersion);
    return version ? static_cast<int32_t>(version) : 1;
}

void AudioEffect::masterIdle()
{
    callHost(audioMasterIdle);
}

bool AudioEffect::beginEdit(int32_t index)
{
    return callHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffect::endEdit(int32_t index)
{
    return callHost(audioMasterEndEdit, index) != 0;
}

bool AudioEffect::getEditClipRect(ERect& rect) const
{
    rect = editClipRect;
    return rect.top != 0 || rect.left != 0 || rect.bottom != 0 || rect.right != 0;
}

void AudioEffect::float2string(float value, char* text, int32_t maxLen)
{
    if (!text || maxLen <= 0)
        return;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.2f", static_cast<double>(value));
    copyToHost(text, buffer, static_cast<size_t>(maxLen));
}

void AudioEffect::int2string(int32_t value, char* text, int32_t maxLen)
{
    if (!text || maxLen <= 0)
        return;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", value);
    copyToHost(text, buffer, static_cast<size_t>(maxLen));
}

intptr_t AudioEffect::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    char scratch[kScratchLength] = {};
    char* text = static_cast<char*>(ptr);

    switch (opcode)
    {
    case effOpen:
        open();
        return 0;
    case effClose:
        close();
        return 1;
    case effSetProgram:
        if (value >= 0 && value < numPrograms)
            setProgram(static_cast<int32_t>(value));
        return 0;
    case effGetProgram:
        return getProgram();
    case effSetProgramName:
        if (text)
        {
            copyToHost(scratch, text, kScratchLength - 1);
            setProgramName(scratch);
        }
        return 0;
    case effGetProgramName:
        if (!text)
            return 0;
        getProgramName(scratch);
        copyToHost(text, scratch, kVstMaxProgNameLen);
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (!text)
            return 0;
        if (opcode == effGetParamLabel)
            getParameterLabel(index, scratch);
        else if (opcode == effGetParamDisplay)
            getParameterDisplay(index, scratch);
        else
            getParameterName(index, scratch);
        copyToHost(text, scratch, kVstMaxParamStrLen);
        return 0;
    case effSetSampleRate:
        setSampleRate(opt);
        return 0;
    case effSetBlockSize:
        setBlockSize(static_cast<int32_t>(value));
        return 0;
    case effMainsChanged:
        if (value == 0)
            suspend();
        else
            resume();
        return 0;
    case effEditGetRect:
        if (!editor || !ptr)
            return 0;
        return editor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
        return editor && editor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (editor)
            editor->close();
        return 0;
    case effEditIdle:
        if (editor)
            editor->idle();
        return 0;
    case effIdentify:
        return fourCharCode('N', 'v', 'E', 'f');
    case effGetChunk:
        if (!ptr)
            return 0;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk:
        if (!ptr || value <= 0)
            return 0;
        return setChunk(ptr, static_cast<int32_t>(std::min<intptr_t>(value, INT32_MAX)), index != 0);
    case effSetEditClipRect:
        if (!ptr)
            return 0;
        std::memcpy(&editClipRect, ptr, sizeof(ERect));
        return 1;
    default:
        return 0;
    }
}

AudioEffectX::AudioEffectX(audioMasterCallback master, int32_t programs, int32_t params)
    : AudioEffect(master, programs, params)
{
}

intptr_t AudioEffectX::dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    char scratch[kScratchLength] = {};
    char* text = static_cast<char*>(ptr);

    switch (opcode)
    {
    case effCanBeAutomated:
        return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter:
        return string2parameter(index, text) ? 1 : 0;
    case effGetPlugCategory:
        return getPlugCategory();
    case effGetProgramNameIndexed:
    {
        if (!text)
            return 0;
        // The category is in value; a program that does not exist gets an empty name.
        const bool named = getProgramNameIndexed(static_cast<int32_t>(value), index, scratch);
        if (!named)
            scratch[0] = 0;
        copyToHost(text, scratch, kVstMaxProgNameLen);
        return named ? 1 : 0;
    }
    case effGetParameterProperties:
    {
        if (!ptr)
            return 0;
        // Filled in a copy: a parameter without properties leaves the host's record alone.
        VstParameterProperties properties{};
        if (!getParameterProperties(index, &properties))
            return 0;
        std::memcpy(ptr, &properties, sizeof(properties));
        return 1;
    }
    case effSetSpeakerArrangement:
        if (!ptr)
            return 0;
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                              static_cast<VstSpeakerArrangement**>(ptr));
        return 0;
    case effSetBypass:
        return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName:
    case effGetVendorString:
    case effGetProductString:
    {
        if (!text)
            return 0;
        bool answered = false;
        size_t limit = kVstMaxVendorStrLen;
        if (opcode == effGetEffectName)
        {
            answered = getEffectName(scratch);
            limit = kVstMaxEffectNameLen;
        }
        else if (opcode == effGetVendorString)
            answered = getVendorString(scratch);
        else
        {
            answered = getProductString(scratch);
            limit = kVstMaxProductStrLen;
        }
        if (!answered)
            return 0;
        copyToHost(text, scratch, limit);
        return 1;
    }
    case effGetVendorVersion:
        return getVendorVersion();
    case effVendorSpecific:
        return vendorSpecific(index, value, ptr, opt);
    case effCanDo:
        return text ? canDo(text) : 0;
    case effGetTailSize:
        return getTailSize();
    case effGetVstVersion:
        return getVstVersion();
    case effEditKeyDown:
    case effEditKeyUp:
    {
        if (!editor)
            return 0;
        // Modifier bits arrive as a float; anything outside a byte is no modifier
        // (converting it would be undefined).
        unsigned char modifier = opt >= 0.0f && opt < 256.0f ? static_cast<unsigned char>(opt) : 0;
        VstKeyCode key{index, static_cast<unsigned char>(value), modifier};
        bool handled = opcode == effEditKeyDown ? editor->onKeyDown(key) : editor->onKeyUp(key);
        return handled ? 1 : 0;
    }
    case effSetEditKnobMode:
        return editor && editor->setKnobMode(static_cast<int32_t>(value)) ? 1 : 0;
    case effGetCurrentMidiProgram:
        return -1;
    case effSetTotalSampleToProcess:
        return value;
    case effSetProcessPrecision:
        return setProcessPrecision(static_cast<int32_t>(value)) ? 1 : 0;
    default:
        return AudioEffect::dispatcher(opcode, index, value, ptr, opt);
    }
}

bool AudioEffectX::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    if (input)
        *input = nullptr;
    if (output)
        *output = nullptr;
    return false;
}

bool AudioEffectX::allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels)
{
    if (!arrangement || channels < 0)
        return false;
    size_t size = sizeof(VstSpeakerArrangement);
    if (channels > 8)
        size += static_cast<size_t>(channels - 8) * sizeof(VstSpeakerProperties);
    auto* result = static_cast<VstSpeakerArrangement*>(std::calloc(1, size));
    if (!result)
        return false;
    result->numChannels = channels;
    *arrangement = result;
    return true;
}

bool AudioEffectX::deallocateArrangement(VstSpeakerArrangement** arrangement)
{
    if (!arrangement)
        return false;
    std::free(*arrangement);
    *arrangement = nullptr;
    return true;
}

bool AudioEffectX::matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from)
{
    if (!to || !from || from->numChannels < 0)
        return false;
    deallocateArrangement(to);
    if (!allocateArrangement(to, from->numChannels))
        return false;
    (*to)->type = from->type;
    for (int32_t i = 0; i < from->numChannels; ++i)
        *speakerAt(*to, i) = *speakerAt(from, i);
    return true;
}
