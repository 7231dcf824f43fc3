// A fake host callback that records the plug-in's calls, a recording editor, and
// a plug-in subclass that logs what reaches the algorithm.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "params/ZarvexOpcodes.h"
#include "plugin/ZarvexPlugIn.h"

namespace testing_support
{

// The parts of a host callback that tests compare; the value and pointer arguments are not kept.
struct HostCall
{
    int32_t opcode;
    int32_t index;
    float opt;
};

// One recording host for the whole test program; tests run one at a time.
struct FakeHost
{
    static std::vector<HostCall>& calls()
    {
        // Shared by all plug-in instances, so entries pile up until makePlugIn clears them.
        static std::vector<HostCall> log;
        return log;
    }
    static intptr_t VST_CALLBACK callback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
    {
        // Logs the call before answering. Requests other than the version query get 0.
        calls().push_back({opcode, index, opt});
        return opcode == audioMasterVersion ? kVstVersion : 0;
    }
    // Returns copies in call order, so the result stays valid when the log grows or is cleared.
    static std::vector<HostCall> automation()
    {
        std::vector<HostCall> result;
        for (const HostCall& c : calls())
            if (c.opcode == audioMasterAutomate)
                result.push_back(c);
        return result;
    }
};

// Records parameter updates and wheel moves. The constructor flag decides whether onWheel reports
// the move as handled, so tests can try both outcomes.
class RecordingEditor : public AEffEditor
{
  public:
    explicit RecordingEditor(AudioEffect* effect, bool handlesWheel = false)
        : AEffEditor(effect)
        , m_handlesWheel(handlesWheel)
    {
    }
    void setParameter(int32_t index, float value) override { updates.emplace_back(index, value); }
    bool onWheel(float distance) override
    {
        wheel.push_back(distance);
        return m_handlesWheel;
    }
    std::vector<std::pair<int32_t, float>> updates;
    std::vector<float> wheel;

  private:
    bool m_handlesWheel;
};

// The real plug-in with its calls into the algorithm logged.
class ObservedPlugIn : public ZarvexPlugIn
{
  public:
    ObservedPlugIn()
        : ZarvexPlugIn(&FakeHost::callback)
    {
    }
    void createAlgorithm(int32_t channels, int32_t rate, int32_t outputs) override
    {
        ++builds;
        builtChannels = channels;
        builtRate = rate;
        // Taken before the base class builds, so it shows the block size in force at the moment of
        // the call.
        builtBlockSize = blockSize;
        ZarvexPlugIn::createAlgorithm(channels, rate, outputs);
    }
    void applyParameter(int32_t index, float value) override
    {
        // Logged as passed in, ahead of anything the base class does with the value.
        applied.emplace_back(index, value);
        ZarvexPlugIn::applyParameter(index, value);
    }
    // A codePage of 0 means no override, and the base class decides.
    int labelCodePage() const override { return codePage ? codePage : ZarvexPlugIn::labelCodePage(); }

    // The cast is unchecked and relies on the plug-in's table being a ZarvexOpcodes.
    ZarvexOpcodes& table() { return *static_cast<ZarvexOpcodes*>(getParameterTable()); }
    float currentSampleRate() const { return sampleRate; }
    int32_t currentBlockSize() const { return blockSize; }

    int builds = 0;
    int32_t builtChannels = 0;
    int32_t builtRate = 0;
    int32_t builtBlockSize = 0;
    int codePage = 0;
    std::vector<std::pair<int32_t, float>> applied;
};

// Six channels of audio for processReplacing.
struct Buffers
{
    // Inputs start silent, while outputs start at fill, so a test can tell samples that were
    // overwritten from samples left alone.
    explicit Buffers(int32_t frames, float fill = 0.0f)
        : in(6, std::vector<float>(static_cast<size_t>(frames), 0.0f))
        , out(6, std::vector<float>(static_cast<size_t>(frames), fill))
    {
        for (int c = 0; c < 6; ++c)
        {
            // These pointers lead into the vectors' storage. A copied Buffers would still point at
            // the original's samples, and resizing a channel can leave its pointer dangling.
            inPtr[c] = in[static_cast<size_t>(c)].data();
            outPtr[c] = out[static_cast<size_t>(c)].data();
        }
    }
    std::vector<std::vector<float>> in, out;
    float* inPtr[6];
    float* outPtr[6];
};

// Creates the plug-in as the entry point does.
inline std::unique_ptr<ObservedPlugIn> makePlugIn()
{
    // Cleared before construction, so host calls made while the plug-in is being created stay in
    // the log.
    FakeHost::calls().clear();
    auto plugin = std::make_unique<ObservedPlugIn>();
    // Runs on the finished object, so virtual calls made from it reach the logging overrides.
    plugin->completeCreation();
    return plugin;
}

} // namespace testing_support
