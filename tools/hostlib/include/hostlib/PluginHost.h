// The host side of the VST 2.4 interface: loads a plug-in module, instantiates it
// with a host callback of its own, records every call the plug-in makes back, and
// offers the dispatcher calls a host makes as small operations. Used by
// zarvex-render and by the integration tests. It does not schedule audio: the
// caller decides which thread calls process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DynamicLibrary.h"
#include "vst/AEffect.h"

namespace hostlib
{

// One call the plug-in made to the host callback.
struct HostCall
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    float opt;
};

// One speaker of an arrangement the host sends (angles in radians).
struct Speaker
{
    float azimuth;
    float elevation = 0.0f;
    float radius = 1.0f;
    int32_t type = kSpeakerUndefined;
};

// Standard positions, as the plug-in classifies them: front is azimuth pi/2, left
// at larger angles, the LFE marked by azimuth 10 + pi/2, elevation 10, radius 0.1.
std::vector<Speaker> stereoSpeakers();     // L, R
std::vector<Speaker> surround51Speakers(); // L, R, C, LFE, Ls, Rs

// Entry names tried in order when loading a module.
extern const char* const kEntryNames[3]; // "VSTPluginMain", "MAIN", "main"

class PluginHost
{
  public:
    PluginHost();
    // Closes the plug-in (effClose) if it is still open, then unloads the module.
    ~PluginHost();
    PluginHost(const PluginHost&) = delete;
    PluginHost& operator=(const PluginHost&) = delete;

    // The answer to audioMasterVersion (2400 by default; 0 makes a VST 2 plug-in
    // refuse to start). Set before instantiate.
    void setHostVersion(intptr_t version) { m_hostVersion = version; }
    // Whether audioMasterSizeWindow resizes (answers 1) or is refused (0, the default).
    void setWindowResizable(bool resizable) { m_bResizable = resizable; }

    // Loads the module and finds its entry (VSTPluginMain, else MAIN, else main).
    // False with error() set; an earlier plug-in is closed first.
    bool load(const std::string& modulePath);
    // Name of the entry found by load ("" before).
    const std::string& entryName() const { return m_entryName; }

    // Calls the entry with the host callback. False when it answers null or a record
    // without the VST magic; error() says which.
    bool instantiate();
    // load + instantiate.
    bool start(const std::string& modulePath);

    AEffect* effect() const { return m_pEffect; }
    const std::string& error() const { return m_error; }

    // Raw dispatcher call; 0 when no plug-in is instantiated.
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.0f);

    // Host conveniences, in the order a host usually calls them.
    void open();
    void setSampleRate(float rate);    // Hz
    void setBlockSize(int32_t frames); // largest block the host will send
    // Sends the same arrangement as input and output; answers the dispatcher's result.
    intptr_t setSpeakerArrangement(const std::vector<Speaker>& speakers);
    void resume();  // effMainsChanged 1
    void suspend(); // effMainsChanged 0
    // One block through processReplacing: as many channel pointers as the plug-in
    // declares inputs and outputs. Audio thread of the caller's choosing.
    void process(float** inputs, float** outputs, int32_t frames);
    // effClose; the record is invalid afterwards. Safe when not instantiated.
    void close();

    // Parameters (index below numParams; normalised values 0..1).
    float getParameter(int32_t index);
    void setParameter(int32_t index, float value);
    std::string parameterName(int32_t index);
    std::string parameterLabel(int32_t index);
    std::string parameterDisplay(int32_t index);
    // effString2Parameter with a text in the parameter's own unit; the plug-in's answer.
    bool string2parameter(int32_t index, const std::string& text);

    // Programs.
    int32_t program();
    void setProgram(int32_t program);
    std::string programName();
    void setProgramName(const std::string& name);

    // State: a copy of the bytes the plug-in hands out (program or bank chunk).
    std::vector<unsigned char> getChunk(bool isProgram);
    // Hands a copy of the bytes to the plug-in; the dispatcher's answer.
    intptr_t setChunk(const void* data, size_t size, bool isProgram);

    // Calls the plug-in made to the host, in order. Thread-safe.
    std::vector<HostCall> calls() const;
    size_t callCount(int32_t opcode) const;
    void clearCalls();

  private:
    static intptr_t VST_CALLBACK hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                              void* ptr, float opt);
    intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
    std::string textCall(int32_t opcode, int32_t index);

    platform::DynamicLibrary m_library;
    VstPluginMainProc m_pEntry = nullptr;
    std::string m_entryName;
    AEffect* m_pEffect = nullptr;
    std::string m_error;
    intptr_t m_hostVersion = kVstVersion;
    float m_fSampleRate = 44100.0f;
    int32_t m_nBlockSize = 1024;
    bool m_bResizable = false;

    // The arrangement sent last, kept alive for plug-ins that hold on to it.
    std::vector<unsigned char> m_inputArrangement;
    std::vector<unsigned char> m_outputArrangement;
    std::vector<unsigned char> m_chunkCopy;

    mutable std::mutex m_callsMutex;
    std::vector<HostCall> m_calls;
};

} // namespace hostlib
