// The plug-in framework layer between the VST interface classes and an effect:
// programs and chunks (kept in a CProgramBank), parameter routing to the parameter
// table, bookkeeping of the host's settings, and the processing gate
// (CProcessingGate) that keeps the algorithm alive while a block is inside it. It
// does no signal processing and creates neither the algorithm nor the editor: the
// effect class does (rebuildAlgorithm, createEditor).
//
// Threads: "audio" is the host's processing thread; "host" is any other thread the
// host calls from (its main thread, loaders, automation); "window" is the thread
// that opened the editor and drives its idle, often the host's main thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "params/COpcodesBasis.h"
#include "plugin/CProcessingGate.h"
#include "plugin/CProgramBank.h"
#include "vst/AudioEffect.h"

class CPluginBasis : public AudioEffectX
{
  public:
    // Host callback, channel counts, unique id, host-visible parameters, parameters
    // stored per program, program count.
    CPluginBasis(audioMasterCallback audioMaster, int32_t numInputs, int32_t numOutputs, int32_t uniqueId,
                 int32_t vstParams, int32_t programParams, int32_t programs);
    // Stops processing, destroys the editor, then the parameter table they both use.
    ~CPluginBasis() override;

    // The highest sample rate accepted, in Hz.
    static constexpr float kMaxSampleRate = 1000000.0f;
    // The most frames an algorithm's buffers hold: longer host blocks go through
    // it in pieces, whatever block size the host announces.
    static constexpr int32_t kMaxBufferedFrames = 8192;

    // Host thread. Rates that are not positive or above kMaxSampleRate, and block
    // sizes below 1, are ignored.
    void setSampleRate(float newRate) override;
    void setBlockSize(int32_t newSize) override;

    // Audio thread; takes no lock and allocates nothing. A block of any length goes
    // through the current algorithm. Without a ready algorithm the outputs are left
    // untouched until the first build is tried, and silenced from then on.
    void processReplacing(float** inputs, float** outputs, int32_t sampleFrames) override;

    // Parameters: indices below the host-visible count take normalised values
    // (0..1), the rest raw values. Indices outside the table change nothing.
    // Any thread, the audio thread included: takes no lock and allocates nothing.
    void setParameter(int32_t index, float value) override;
    // Any thread.
    float getParameter(int32_t index) override;
    // Window thread (the editor): reports the change to the host
    // (audioMasterAutomate), once for stepped entries, old and new value for
    // entries with fewer than 5 steps.
    void setParameterAutomated(int32_t index, float value) override;
    // Host thread. Texts: at most 63 characters and the terminator; outside the table empty.
    void getParameterName(int32_t index, char* text) override;
    // Host thread. The UTF-8 label in the host's ANSI code page.
    void getParameterLabel(int32_t index, char* text) override;
    // Host thread.
    void getParameterDisplay(int32_t index, char* text) override;
    // Host thread. A number in the parameter's unit (comma or full stop), clamped
    // to the range. A null text answers true and changes nothing; a text without a
    // number answers false and changes nothing.
    bool string2parameter(int32_t index, char* text) override;

    // Host thread. Programs 0..count-1; other numbers change nothing. The program
    // and chunk operations hold the bank's lock, which the audio thread never takes.
    void setProgram(int32_t program) override;
    // Any thread.
    int32_t getProgram() override;
    // Host thread.
    void setProgramName(char* name) override;
    // Host thread.
    void getProgramName(char* name) override;

    // Host thread. State: a program record (88 bytes) or the bank (880 bytes), big-endian, with
    // the live values as the current program's. The answer is a copy in a buffer
    // of the calling thread's own: reading a chunk writes nothing of the bank, and
    // the bytes stay valid and unchanged until the same thread asks again.
    int32_t getChunk(void** data, bool isProgram) override;
    // Host thread. Copies at most a record or a bank over the current program or the bank and
    // applies the current program. Every stored value is held to 0..1 first, and a
    // value that is not a number becomes its parameter's default. Null data or a
    // size below 1 changes nothing.
    int32_t setChunk(void* data, int32_t byteSize, bool isProgram) override;

    // Host thread.
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    // Host thread.
    bool getVendorString(char* text) override;
    // Host thread. The host's mouse wheel ('stCA', 'Whee', distance in opt) goes to the editor.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;
    // Host thread.
    int32_t getPlugCategory() override;
    // Host thread. The stored name of any program, current or not (at most 63 characters).
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    // Host thread. Host parameters: long and short name, display index, and a
    // switch (two values) or float steps as fractions of the normalised range.
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override;

    // Framework operations, overridable by the effect.
    // The accumulating twin of processReplacing; nothing calls it.
    virtual void processAccumulating(float** inputs, float** outputs, int32_t sampleFrames);
    // Audio thread. One host block into the algorithm; runs while the processing gate is held.
    virtual void processHostBlock(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate);
    // Program name (at most 63 characters); empty for a bad program number.
    virtual void getProgramNameOf(char* text, int32_t program);
    virtual void reserved1() {}
    virtual int32_t reserved2() { return 0; }
    // Window thread. Every key-down in the editor; answers whether it was handled.
    virtual bool onEditorKey(VstKeyCode& key);
    // Second construction step, right after the constructor: creates the editor.
    virtual bool completeCreation();
    // Builds the bank from the current (default) values, overlays the factory bank
    // and applies program 0 when an editor exists. Called once from createEditor.
    virtual void initPrograms();
    // Host thread. Destroys the algorithm (waiting for a running block) and builds a new one.
    virtual void rebuildAlgorithm() = 0;
    // Creates the parameter table and the editor, then calls initPrograms.
    virtual void createEditor() = 0;
    // Host thread, with the bank's lock. Live parameters into a program record, and back.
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
    // The bank's byte order (CProgramBank).
    virtual void swapBytes32(void* word);
    // Every 32-bit word of the block; nothing when byteCount is not a multiple of 4.
    virtual void swapBytes32Array(void* data, int32_t byteCount);

    COpcodesBasis* getParameterTable() const { return m_pParams.get(); }
    bool isAlgorithmReady() const { return m_gate.isReady(); }
    int32_t getProgramSize() const { return m_nProgramSize; }

  protected:
    // The code page labels are converted to (the system's ANSI code page).
    virtual int labelCodePage() const;

    // The text loadFactoryBank decodes and its stored length (terminator included).
    void setFactoryBank(const char* text, size_t storedLength);

    // Called by a rebuild before it builds: from then on a block without a ready
    // algorithm is silenced rather than left as the host handed it.
    // The channel count is the number of outputs a block writes: the rest are the
    // host's, as they are while an algorithm runs.
    void noteBuildAttempt(int32_t channels)
    {
        m_nBlockChannels.store(channels, std::memory_order_relaxed);
        m_bBuildAttempted.store(true, std::memory_order_release);
    }

    // Runs f while no block is inside the algorithm (a ready algorithm stays ready).
    template <typename F> void withProcessingStopped(F f)
    {
        std::lock_guard<std::recursive_mutex> guard(m_rebuildLock);
        bool wasReady = m_gate.stop();
        f();
        if (wasReady)
            m_gate.start();
    }

    int32_t m_nVstParams;
    int32_t m_nProgramParams;
    int32_t m_nPrograms;
    int32_t m_nNameSlot;
    int32_t m_nProgramNameSize = 64;
    int32_t m_nProgramSize = 0;
    // The program records, their layout and their lock; built by initPrograms.
    std::unique_ptr<CProgramBank> m_pBank;
    // The parameter table; created by the effect's createEditor, destroyed last.
    std::unique_ptr<COpcodesBasis> m_pParams;
    int32_t m_nPrevBlockSize = 0;
    int32_t m_nCurInputs;
    int32_t m_nCurOutputs;
    float m_fPrevSampleRate = 0.0f;
    bool m_bArrangementChanged = false;
    // Readiness of the algorithm and the block inside it.
    CProcessingGate m_gate;
    VstSpeakerArrangement* m_pInputArrangement = nullptr;
    VstSpeakerArrangement* m_pOutputArrangement = nullptr;

    // Serialises the host settings, rebuilds and speaker-layout changes among host
    // threads. Never taken on the audio thread. Recursive: a resume or a rate change
    // rebuilds while holding it.
    std::recursive_mutex m_rebuildLock;

  private:
    // Both process entries: one block through the gate, or silence without an algorithm.
    void processGated(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate);
    bool validProgram(int32_t program) const { return m_pBank->holdsProgram(program); }
    // The live values, big-endian, into the value fields of a record laid out as the bank's.
    void writeLiveValues(unsigned char* record);
    // Holds every float value of the records in bytes to 0..1; a NaN becomes the
    // parameter's default.
    void sanitizeRecords(unsigned char* records, int32_t count);

    const char* m_pFactoryText = nullptr;
    size_t m_nFactoryTextLength = 0;

    std::atomic<bool> m_bBuildAttempted{false};
    std::atomic<int32_t> m_nBlockChannels{0};
    // The current program as the host may read it from any thread.
    std::atomic<int32_t> m_nCurrentProgram{0};
};
