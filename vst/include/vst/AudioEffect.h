// Plug-in side of the VST 2.4 interface: the AudioEffect/AudioEffectX classes a
// plug-in object derives from, and the AEffEditor base of its editor. The
// dispatcher turns opcodes into virtual calls; it guards null pointers and answers
// 0 for anything it does not know. It does not process audio itself.
#pragma once

#include "vst/AEffect.h"

class AudioEffect;

// The editor as the interface sees it. Calls arrive on the host's window thread,
// except setParameter/setParameterData, which may come from any non-audio thread.
class AEffEditor
{
  public:
    // Registers itself as the effect's editor (sets effFlagsHasEditor).
    explicit AEffEditor(AudioEffect* effect);
    virtual ~AEffEditor() = default;

    virtual AudioEffect* getEffect() { return effect; }
    virtual bool getRect(ERect** rect)
    {
        if (rect)
            *rect = nullptr;
        return false;
    }
    virtual bool open(void* ptr)
    {
        systemWindow = ptr;
        return false;
    }
    virtual void close() { systemWindow = nullptr; }
    virtual bool isOpen() { return systemWindow != nullptr; }
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onKeyUp(VstKeyCode& /*keyCode*/) { return false; }
    virtual bool onWheel(float /*distance*/) { return false; }
    virtual bool setKnobMode(int32_t /*mode*/) { return false; }
    // The host's display scale for the editor (1 = 100 %); true when taken.
    virtual bool setContentScaleFactor(float /*factor*/) { return false; }

    // A parameter's value changed in the plug-in (normalised for host parameters,
    // raw for editor-only ones). Stores control values only; drawing happens in idle.
    virtual void setParameter(int32_t /*index*/, float /*value*/) {}
    // A data parameter was loaded.
    virtual void setParameterData(int32_t /*index*/, const void* /*data*/, int32_t /*size*/,
                                  int32_t /*offset*/)
    {
    }

  protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};

class AudioEffect
{
  public:
    AudioEffect(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);
    // Destroys the editor.
    virtual ~AudioEffect();

    AEffect* getAeffect() { return &cEffect; }
    AEffEditor* getEditor() const { return editor; }
    // Takes ownership; sets or clears effFlagsHasEditor.
    void setEditor(AEffEditor* newEditor);

    // Routes one dispatcher call to the virtual operations below.
    virtual intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float newRate) { sampleRate = newRate; }
    virtual void setBlockSize(int32_t newSize) { blockSize = newSize; }
    float getSampleRate() const { return sampleRate; }
    int32_t getBlockSize() const { return blockSize; }

    // Audio thread.
    virtual void processReplacing(float** /*inputs*/, float** /*outputs*/, int32_t /*sampleFrames*/) {}
    virtual void processDoubleReplacing(double** /*inputs*/, double** /*outputs*/, int32_t /*sampleFrames*/)
    {
    }

    virtual void setParameter(int32_t /*index*/, float /*value*/) {}
    virtual float getParameter(int32_t /*index*/) { return 0.0f; }
    virtual void setParameterAutomated(int32_t index, float value);

    virtual int32_t getProgram() { return curProgram; }
    virtual void setProgram(int32_t program) { curProgram = program; }
    virtual void setProgramName(char* /*name*/) {}
    virtual void getProgramName(char* name)
    {
        if (name)
            *name = 0;
    }
    virtual void getParameterLabel(int32_t /*index*/, char* label)
    {
        if (label)
            *label = 0;
    }
    virtual void getParameterDisplay(int32_t /*index*/, char* text)
    {
        if (text)
            *text = 0;
    }
    virtual void getParameterName(int32_t /*index*/, char* text)
    {
        if (text)
            *text = 0;
    }
    virtual int32_t getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual int32_t setChunk(void* /*data*/, int32_t /*byteSize*/, bool /*isPreset*/) { return 0; }

    // Host callbacks.
    virtual int32_t getMasterVersion();
    virtual void masterIdle();
    virtual bool beginEdit(int32_t index);
    virtual bool endEdit(int32_t index);
    // Asks the host to give the editor's window this size; true when it did.
    virtual bool sizeWindow(int32_t width, int32_t height)
    {
        return callHost(audioMasterSizeWindow, width, height) != 0;
    }

    // The private clip rectangle (opcode 1025); true when any of its values is non-zero.
    bool getEditClipRect(ERect& rect) const;

    // Plain-language conversions the interface offers for displays.
    static void float2string(float value, char* text, int32_t maxLen);
    static void int2string(int32_t value, char* text, int32_t maxLen);

  protected:
    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    float sampleRate = 44100.0f;
    int32_t blockSize = 1024;
    int32_t numPrograms = 0;
    int32_t numParams = 0;
    int32_t curProgram = 0;
    AEffect cEffect{};
    ERect editClipRect{};

    void setNumInputs(int32_t inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(int32_t outputs) { cEffect.numOutputs = outputs; }
    void setUniqueID(int32_t id) { cEffect.uniqueID = id; }
    void setInitialDelay(int32_t delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true);
    void programsAreChunks(bool state = true);

    intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);
};

// The VST 2.x extensions: identity, capabilities, speaker arrangements.
class AudioEffectX : public AudioEffect
{
  public:
    AudioEffectX(audioMasterCallback audioMaster, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;

    virtual bool canParameterBeAutomated(int32_t /*index*/) { return true; }
    virtual bool string2parameter(int32_t /*index*/, char* /*text*/) { return false; }
    // Name of program index (any category) into text, without switching to it;
    // false for a program that does not exist.
    virtual bool getProgramNameIndexed(int32_t /*category*/, int32_t /*index*/, char* /*text*/)
    {
        return false;
    }
    // Fills the record of a host parameter; false (record untouched) for others.
    virtual bool getParameterProperties(int32_t /*index*/, VstParameterProperties* /*properties*/)
    {
        return false;
    }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual int32_t getVendorVersion() { return 0; }
    virtual intptr_t vendorSpecific(int32_t /*index*/, intptr_t /*value*/, void* /*ptr*/, float /*opt*/)
    {
        return 0;
    }
    virtual int32_t canDo(char* /*text*/) { return 0; }
    virtual int32_t getTailSize() { return 0; }
    virtual int32_t getVstVersion() { return kVstVersion; }
    virtual int32_t getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output);
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool setProcessPrecision(int32_t /*precision*/) { return false; }

    // A zero-filled arrangement for the given channel count (room for at least 8).
    static bool allocateArrangement(VstSpeakerArrangement** arrangement, int32_t channels);
    static bool deallocateArrangement(VstSpeakerArrangement** arrangement);
    // Copies the channel count, type and speakers of from into *to, reallocating it.
    static bool matchArrangement(VstSpeakerArrangement** to, const VstSpeakerArrangement* from);
};
