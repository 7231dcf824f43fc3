// The plug-in framework layer between the VST interface classes and an effect:
// program bank and chunks, parameter routing to the parameter table, bookkeeping
// of the host's settings, and the gate that keeps the algorithm alive while a
// block is inside it. It does no signal processing and creates neither the
// algorithm nor the editor: the effect class does (rebuildAlgorithm, createEditor).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "params/COpcodesBasis.h"
#include "vst/AudioEffect.h"

class CPluginBasis : public AudioEffectX
{
  public:
    // Host callback, channel counts, unique id, host-visible parameters, parameters
    // stored per program, program count.
    CPluginBasis(audioMasterCallback audioMaster, int32_t numInputs, int32_t numOutputs, int32_t uniqueId,
                 int32_t vstParams, int32_t programParams, int32_t programs);
    ~CPluginBasis() override;

    // Host settings (non-audio threads). Rates that are not positive and block
    // sizes below 1 are ignored.
    void setSampleRate(float newRate) override;
    void setBlockSize(int32_t newSize) override;

    // Audio thread. A block longer than the block size rebuilds the algorithm
    // first; without a ready algorithm the outputs are left untouched.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    // Parameters: indices below the host-visible count take normalised values
    // (0..1), the rest raw values. Indices outside the table change nothing.
    void setParameter(int32_t index, float value) override;
    float getParameter(int32_t index) override;
    // From the editor: reports the change to the host (audioMasterAutomate), once
    // for stepped entries, old and new value for entries with fewer than 5 steps.
    void setParameterAutomated(int32_t index, float value) override;
    // Texts: at most 63 characters and the terminator; outside the table empty.
    void getParameterName(int32_t index, char* text) override;
    // The UTF-8 label in the host's ANSI code page.
    void getParameterLabel(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;
    // A number in the parameter's unit (comma or full stop), clamped to the range.
    // A null text answers true and changes nothing; a text without a number answers
    // false and changes nothing.
    bool string2parameter(int32_t index, char* text) override;

    // Programs 0..count-1; other numbers change nothing.
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;

    // State: a program record (88 bytes) or the bank (880 bytes), big-endian. The
    // pointer stays valid while the plug-in exists.
    int32_t getChunk(void** data, bool isProgram) override;
    // Copies at most a record or a bank over the current program or the bank and
    // applies the current program. Null data or a size below 1 changes nothing.
    int32_t setChunk(void* data, int32_t byteSize, bool isProgram) override;

    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getVendorString(char* text) override;
    // The host's mouse wheel ('stCA', 'Whee', distance in opt) goes to the editor.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    int32_t getPlugCategory() override;
    // The stored name of any program, current or not (at most 63 characters).
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    // Host parameters: long and short name, display index, and a switch (two
    // values) or float steps as fractions of the normalised range.
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;

    // Framework operations, overridable by the effect.
    // The accumulating twin of processReplacing; nothing calls it.
    virtual void processAccumulating(float** inputs, float** outputs, int32_t sampleFrames);
    // One host block into the algorithm; runs while the processing gate is held.
    virtual void processHostBlock(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate);
    // Program name (at most 63 characters); empty for a bad program number.
    virtual void getProgramNameOf(char* text, int32_t program);
    virtual void reserved1() {}
    virtual int32_t reserved2() { return 0; }
    // Every key-down in the editor; answers whether it was handled.
    virtual bool onEditorKey(VstKeyCode& key);
    // Second construction step, right after the constructor: creates the editor.
    virtual bool completeCreation();
    // Builds the bank from the current (default) values, overlays the factory bank
    // and applies program 0 when an editor exists. Called once from createEditor.
    virtual void initPrograms();
    // Destroys the algorithm (waiting for a running block) and builds a new one.
    virtual void rebuildAlgorithm() = 0;
    // Creates the parameter table and the editor, then calls initPrograms.
    virtual void createEditor() = 0;
    // Live parameters into a program record, and back.
    virtual void storeProgram(int32_t program);
    virtual void loadProgram(int32_t program);
    // Decodes the factory text and applies it as a bank chunk; a text of the wrong
    // length leaves the bank as it is.
    virtual void loadFactoryBank();
    virtual int32_t getInputChannelCount();
    virtual int32_t getOutputChannelCount();
    // True (and records the settings) when channels, rate, block size or speaker
    // layout changed since the last check or no algorithm is ready.
    virtual bool needsRebuild();
    virtual void swapBytes32(void* word);
    // Every 32-bit word of the block; nothing when byteCount is not a multiple of 4.
    virtual void swapBytes32Array(void* data, int32_t byteCount);

    COpcodesBasis* getParameterTable() const { return m_pParams; }
    bool isAlgorithmReady() const { return m_bAlgoReady.load(std::memory_order_acquire); }
    int32_t getProgramSize() const { return m_nProgramSize; }

  protected:
    // The code page labels are converted to (the system's ANSI code page).
    virtual int labelCodePage() const;

    // The text loadFactoryBank decodes and its stored length (terminator included).
    void setFactoryBank(const char* text, size_t storedLength);

    // Processing gate. The audio thread enters it before touching the algorithm
    // and leaves it afterwards; a rebuild stops it (no block is inside or can enter
    // once it returns) and starts it again when a new algorithm is complete.
    bool enterProcessing();
    void leaveProcessing();
    // Answers whether an algorithm was ready. Waits only for a block in progress.
    bool stopProcessing();
    void startProcessing();
    // Runs f while no block is inside the algorithm (a ready algorithm stays ready).
    template <typename F> void withProcessingStopped(F f)
    {
        std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
        bool wasReady = stopProcessing();
        f();
        if (wasReady)
            startProcessing();
    }

    static bool isLittleEndian();

    int32_t m_nVstParams;
    int32_t m_nProgramParams;
    int32_t m_nPrograms;
    int32_t m_nNameSlot;
    int32_t m_nProgramNameSize = 64;
    int32_t m_nProgramSize = 0;
    unsigned char* m_pBank = nullptr;
    unsigned char** m_pProgramSlots = nullptr;
    COpcodesBasis* m_pParams = nullptr;
    int32_t m_nPrevBlockSize = 0;
    int32_t m_nCurInputs;
    int32_t m_nCurOutputs;
    float m_fPrevSampleRate = 0.0f;
    bool m_bArrangementChanged = false;
    std::atomic<bool> m_bAlgoReady{false};
    std::atomic<bool> m_bProcessing{false};
    VstSpeakerArrangement* m_pInputArrangement = nullptr;
    VstSpeakerArrangement* m_pOutputArrangement = nullptr;

    // Block size for the audio thread's length check, and the block size the
    // current algorithm was built for (0 while there is none).
    std::atomic<int32_t> m_nBlockLimit{1024};
    std::atomic<int32_t> m_nBuiltBlockSize{0};
    // Serialises the host settings, rebuilds and speaker-layout changes among host
    // threads and the audio thread's rebuild for a longer block. Never taken by a
    // normal block. Recursive: a resume or a rate change rebuilds while holding it.
    std::recursive_mutex m_rebuildLock;

  private:
    // Both process entries: rebuild for a longer block, then one block through the gate.
    void processGated(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate);
    unsigned char* programRecord(int32_t program) const;
    bool validProgram(int32_t program) const { return program >= 0 && program < m_nPrograms && m_pBank; }

    const char* m_pFactoryText = nullptr;
    size_t m_nFactoryTextLength = 0;
};
