// The flanger plug-in: six channels in and out, ten programs, six host
// parameters, 'ZVXQ'. Creates its algorithm (ZarvexAlgo) for the current channel
// count, rate and block size, maps the host's speakers to position codes, and
// hands changed parameters to the algorithm at the start of every block.
#pragma once

#include <cstdint>

#include "plugin/CPluginBasis.h"

class ZarvexAlgo;

class ZarvexPlugIn : public CPluginBasis
{
  public:
    static constexpr int32_t kNumChannels = 6;
    static constexpr int32_t kNumPrograms = 10;
    static constexpr int32_t kNumParams = 6;
    static constexpr int32_t kNumEntries = 7; // the six and the editor's reset entry
    static constexpr int32_t kMaxPositions = 100;

    explicit ZarvexPlugIn(audioMasterCallback audioMaster);
    ~ZarvexPlugIn() override;

    // Host thread. Power state: suspend clears the algorithm's delay lines, resume
    // rebuilds when a setting changed and prepares the algorithm.
    void suspend() override;
    void resume() override;

    // Host thread. "Sin"/"Tri" for LfoShape, "%.2f" of the physical value otherwise.
    void getParameterDisplay(int32_t index, char* text) override;
    // Host thread. Keeps the output layout's channel count (1..6 at the next
    // rebuild) and the speakers' position codes; the input layout is not read.
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    // Host thread.
    bool getEffectName(char* name) override;
    // Host thread.
    bool getVendorString(char* text) override;

    // Host thread (blocks never rebuild, whatever their length).
    void rebuildAlgorithm() override;
    // Host thread, once, during creation. A missing description is reported in a
    // box and leaves the effect without editor.
    void createEditor() override;

    // Builds the algorithm for channels, an integer rate and the current block size.
    virtual void createAlgorithm(int32_t channels, int32_t sampleRate, int32_t outputs);
    // Hands every changed parameter to the algorithm in the order LfoShape, LfoRate,
    // LfoDepth, Delay, FeedBack, Wet; nothing while a program load runs. Audio thread.
    virtual void pushParameters();
    // After each block; nothing here.
    virtual void afterBlock() {}

    // Position code of one speaker: 1, 2, 4, 8, 16, 32, or -1.
    static int32_t classifySpeaker(const VstSpeakerProperties& speaker);

    int32_t getActiveChannels() const { return m_nActiveChannels; }
    int32_t getSpeakerChannels() const { return m_nSpeakerChannels; }
    const int32_t* getChannelPositions() const { return m_iChannelPosition; }

  protected:
    // Audio thread.
    void processHostBlock(float** inputs, float** outputs, int32_t sampleFrames, int32_t accumulate) override;
    // One physical value to the algorithm's setter for that parameter.
    virtual void applyParameter(int32_t index, float value);

    ZarvexAlgo* m_pAlgo = nullptr;
    int32_t m_iChannelPosition[kMaxPositions];
    int32_t m_nSpeakerChannels = -1;
    int32_t m_nActiveChannels = 1;
};
