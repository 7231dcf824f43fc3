/*
 * Keeps one plug-in instance behind an AEffect record and turns host operations into calls through
 * that record's function pointers. Control also runs the other way: the plug-in calls a static
 * callback, which finds the owning PluginHost through a process-wide registry, or through a
 * per-thread pointer while the entry runs, then logs the request and answers it from stored
 * settings. A module must be loaded before it can be instantiated, and both steps first close a
 * plug-in that is still open. One mutex guards the registry and another each host's call log; the
 * remaining members are not locked.
 */
#include "hostlib/PluginHost.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "standardLib/MathConstants.h"

namespace hostlib
{

namespace
{

using standardLib::kPiF;

// Host callback codes answered here besides those the interface layer names.
constexpr int32_t kMasterGetSampleRate = 16;
constexpr int32_t kMasterGetBlockSize = 17;
// Host text buffers: far longer than the interface's documented lengths.
constexpr size_t kTextBuffer = 256;

// Which host object a callback belongs to. A plug-in calls back while its entry
// runs, before the host knows its record: such calls go to the host that is
// instantiating on this thread.
std::mutex g_registryMutex;
// Pairs are added when instantiate accepts a record and removed by close; g_registryMutex must be
// held for every access.
std::vector<std::pair<AEffect*, PluginHost*>> g_registry;
thread_local PluginHost* t_instantiating = nullptr;

// The per-thread fallback also serves a non-null record that is not registered yet, as when the
// entry fills in its record and calls back before returning it. The result is null when the record
// is unknown and no entry is running on this thread.
PluginHost* findHost(AEffect* effect)
{
    if (effect)
    {
        std::lock_guard<std::mutex> lock(g_registryMutex);
        for (const auto& entry : g_registry)
            if (entry.first == effect)
                return entry.second;
    }
    return t_instantiating;
}

void registerHost(AEffect* effect, PluginHost* host)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    g_registry.emplace_back(effect, host);
}

void unregisterHost(AEffect* effect)
{
    std::lock_guard<std::mutex> lock(g_registryMutex);
    // The record address serves only as a key here and is never dereferenced, so this may run
    // after effClose has made the record invalid.
    g_registry.erase(std::remove_if(g_registry.begin(), g_registry.end(),
                                    [effect](const auto& entry) { return entry.first == effect; }),
                     g_registry.end());
}

// A zero-filled arrangement with room for the speakers (at least the 8 declared inline).
std::vector<unsigned char> makeArrangement(const std::vector<Speaker>& speakers)
{
    // Only speakers beyond the inline 8 need extra room: 6 speakers give extra 0, 10 give extra 2.
    // The unsigned subtraction would wrap for fewer than 8, hence the test first.
    size_t extra = speakers.size() > 8 ? speakers.size() - 8 : 0;
    std::vector<unsigned char> bytes(sizeof(VstSpeakerArrangement) + extra * sizeof(VstSpeakerProperties), 0);
    auto* arrangement = reinterpret_cast<VstSpeakerArrangement*>(bytes.data());
    arrangement->numChannels = static_cast<int32_t>(speakers.size());
    // The type follows from the count alone, whatever the positions: 2 is sent as stereo, 6 as
    // 5.1, and any other count, including 0, as user defined.
    arrangement->type = speakers.size() == 2   ? kSpeakerArrStereo
                        : speakers.size() == 6 ? kSpeakerArr51
                                               : kSpeakerArrUserDefined;
    for (size_t i = 0; i < speakers.size(); ++i)
    {
        VstSpeakerProperties* p = speakerAt(arrangement, static_cast<int32_t>(i));
        p->azimuth = speakers[i].azimuth;
        p->elevation = speakers[i].elevation;
        p->radius = speakers[i].radius;
        p->type = speakers[i].type;
    }
    return bytes;
}

} // namespace

// Order matters: load takes the first name the module exports and does not look at the others.
const char* const kEntryNames[3] = {"VSTPluginMain", "MAIN", "main"};

std::vector<Speaker> stereoSpeakers()
{
    return {{3.0f * kPiF / 4.0f, 0.0f, 1.0f, kSpeakerL}, {kPiF / 4.0f, 0.0f, 1.0f, kSpeakerR}};
}

std::vector<Speaker> surround51Speakers()
{
    return {{3.0f * kPiF / 4.0f, 0.0f, 1.0f, kSpeakerL},   {kPiF / 4.0f, 0.0f, 1.0f, kSpeakerR},
            {kPiF / 2.0f, 0.0f, 1.0f, kSpeakerC},          {10.0f + kPiF / 2.0f, 10.0f, 0.1f, kSpeakerLfe},
            {-3.0f * kPiF / 4.0f, 0.0f, 1.0f, kSpeakerLs}, {-kPiF / 4.0f, 0.0f, 1.0f, kSpeakerRs}};
}

PluginHost::PluginHost() = default;

PluginHost::~PluginHost()
{
    // The destructor body runs before the members are destroyed, so m_library still holds the
    // module while effClose executes code in it.
    close();
}

bool PluginHost::load(const std::string& modulePath)
{
    // The old plug-in must get its effClose before m_library is asked to open another module.
    close();
    // Forgetting the old entry first means that after a failed load instantiate reports that no
    // module is loaded, instead of calling into the previous one.
    m_pEntry = nullptr;
    m_entryName.clear();
    if (!m_library.open(modulePath))
    {
        // The system's text names the file on some systems only.
        const std::string& why = m_library.lastError();
        m_error = why.find(modulePath) != std::string::npos ? why : "cannot load " + modulePath + ": " + why;
        return false;
    }
    for (const char* name : kEntryNames)
    {
        if (void* address = m_library.symbol(name))
        {
            m_pEntry = reinterpret_cast<VstPluginMainProc>(address);
            m_entryName = name;
            m_error.clear();
            return true;
        }
    }
    m_error = modulePath + " has no VST entry point (VSTPluginMain, MAIN or main)";
    m_library.close();
    return false;
}

bool PluginHost::instantiate()
{
    close();
    if (!m_pEntry)
    {
        m_error = "no module loaded";
        return false;
    }
    // Saving the previous pointer lets instantiations nest on one thread: if this entry starts
    // another host, the inner call puts this host back when its own entry returns.
    PluginHost* previous = std::exchange(t_instantiating, this);
    AEffect* effect = m_pEntry(&PluginHost::hostCallback);
    t_instantiating = previous;
    if (!effect)
    {
        m_error = "the plug-in refused to start (its entry answered null)";
        return false;
    }
    if (effect->magic != kEffectMagic)
    {
        m_error = "the module's entry returned no VST plug-in record";
        return false;
    }
    m_pEffect = effect;
    // From here on callbacks that pass this record reach this host from any thread, no longer just
    // the one that ran the entry.
    registerHost(effect, this);
    m_error.clear();
    return true;
}

bool PluginHost::start(const std::string& modulePath)
{
    return load(modulePath) && instantiate();
}

intptr_t PluginHost::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    if (!m_pEffect || !m_pEffect->dispatcher)
        return 0;
    return m_pEffect->dispatcher(m_pEffect, opcode, index, value, ptr, opt);
}

void PluginHost::open()
{
    dispatch(effOpen);
}

void PluginHost::setSampleRate(float rate)
{
    // Stored before the dispatch, so a plug-in that asks for the sample rate while handling the
    // change already gets the new one. setBlockSize keeps the same order.
    m_fSampleRate = rate;
    dispatch(effSetSampleRate, 0, 0, nullptr, rate);
}

void PluginHost::setBlockSize(int32_t frames)
{
    m_nBlockSize = frames;
    dispatch(effSetBlockSize, 0, frames);
}

intptr_t PluginHost::setSpeakerArrangement(const std::vector<Speaker>& speakers)
{
    m_inputArrangement = makeArrangement(speakers);
    m_outputArrangement = makeArrangement(speakers);
    // The input arrangement travels as an integer in value and the output arrangement in ptr; they
    // are separate buffers, so writing to one leaves the other unchanged.
    return dispatch(effSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(m_inputArrangement.data()),
                    m_outputArrangement.data());
}

void PluginHost::resume()
{
    dispatch(effMainsChanged, 0, 1);
}

void PluginHost::suspend()
{
    dispatch(effMainsChanged, 0, 0);
}

void PluginHost::process(float** inputs, float** outputs, int32_t frames)
{
    // Without a plug-in or a processReplacing function nothing is called and the output buffers
    // keep their contents.
    if (m_pEffect && m_pEffect->processReplacing)
        m_pEffect->processReplacing(m_pEffect, inputs, outputs, frames);
}

void PluginHost::close()
{
    if (!m_pEffect)
        return;
    // Clearing m_pEffect first makes a nested close return at once, so effClose is sent only once.
    // The registry entry stays until effClose returns, so callbacks made during it still find this
    // host.
    AEffect* effect = std::exchange(m_pEffect, nullptr);
    if (effect->dispatcher)
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    unregisterHost(effect);
}

float PluginHost::getParameter(int32_t index)
{
    if (!m_pEffect || !m_pEffect->getParameter)
        return 0.0f;
    return m_pEffect->getParameter(m_pEffect, index);
}

void PluginHost::setParameter(int32_t index, float value)
{
    if (m_pEffect && m_pEffect->setParameter)
        m_pEffect->setParameter(m_pEffect, index, value);
}

std::string PluginHost::textCall(int32_t opcode, int32_t index)
{
    // Zero filling makes the result an empty string when no plug-in is there or it writes nothing.
    char text[kTextBuffer] = {};
    dispatch(opcode, index, 0, text);
    // Ends the string even if the plug-in filled all 256 bytes.
    text[kTextBuffer - 1] = 0;
    return text;
}

std::string PluginHost::parameterName(int32_t index)
{
    return textCall(effGetParamName, index);
}

std::string PluginHost::parameterLabel(int32_t index)
{
    return textCall(effGetParamLabel, index);
}

std::string PluginHost::parameterDisplay(int32_t index)
{
    return textCall(effGetParamDisplay, index);
}

bool PluginHost::string2parameter(int32_t index, const std::string& text)
{
    // The dispatcher takes a non-const pointer, so the plug-in gets a writable, zero-terminated
    // copy and the caller's string stays untouched.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back(0);
    return dispatch(effString2Parameter, index, 0, copy.data()) != 0;
}

int32_t PluginHost::program()
{
    return static_cast<int32_t>(dispatch(effGetProgram));
}

void PluginHost::setProgram(int32_t program)
{
    dispatch(effSetProgram, 0, program);
}

std::string PluginHost::programName()
{
    return textCall(effGetProgramName, 0);
}

void PluginHost::setProgramName(const std::string& name)
{
    std::vector<char> copy(name.begin(), name.end());
    copy.push_back(0);
    dispatch(effSetProgramName, 0, 0, copy.data());
}

std::vector<unsigned char> PluginHost::getChunk(bool isProgram)
{
    void* data = nullptr;
    // The plug-in stores the address of its own buffer in data and answers the size; index 1 asks
    // for the program, 0 for the bank.
    intptr_t size = dispatch(effGetChunk, isProgram ? 1 : 0, 0, &data);
    if (!data || size <= 0)
        return {};
    const auto* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

intptr_t PluginHost::setChunk(const void* data, size_t size, bool isProgram)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // The copy is a member, so the bytes outlive this call until the next setChunk. Empty input is
    // sent as a null pointer with size 0.
    m_chunkCopy.assign(bytes, bytes + size);
    return dispatch(effSetChunk, isProgram ? 1 : 0, static_cast<intptr_t>(size),
                    m_chunkCopy.empty() ? nullptr : m_chunkCopy.data());
}

std::vector<HostCall> PluginHost::calls() const
{
    std::lock_guard<std::mutex> lock(m_callsMutex);
    return m_calls;
}

size_t PluginHost::callCount(int32_t opcode) const
{
    std::lock_guard<std::mutex> lock(m_callsMutex);
    return static_cast<size_t>(std::count_if(m_calls.begin(), m_calls.end(),
                                             [opcode](const HostCall& c) { return c.opcode == opcode; }));
}

void PluginHost::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_callsMutex);
    m_calls.clear();
}

intptr_t VST_CALLBACK PluginHost::hostCallback(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                               void* ptr, float opt)
{
    PluginHost* host = findHost(effect);
    // With no host to ask, only the version request gets a useful answer; these calls are not
    // logged.
    if (!host)
        return opcode == audioMasterVersion ? kVstVersion : 0;
    return host->answer(opcode, index, value, ptr, opt);
}

intptr_t PluginHost::answer(int32_t opcode, int32_t index, intptr_t value, void* /*ptr*/, float opt)
{
    {
        // The lock ends with this block, before the answer is worked out. Requests that are
        // answered 0 by default are logged too.
        std::lock_guard<std::mutex> lock(m_callsMutex);
        m_calls.push_back(HostCall{opcode, index, value, opt});
    }
    switch (opcode)
    {
    case audioMasterVersion:
        return m_hostVersion;
    case audioMasterCurrentId:
        // Still 0 while the entry runs, because m_pEffect is set only after it returns, and 0
        // again during effClose.
        return m_pEffect ? m_pEffect->uniqueID : 0;
    case kMasterGetSampleRate:
        // The fraction is dropped: 22050.5 Hz is answered as 22050.
        return static_cast<intptr_t>(m_fSampleRate);
    case kMasterGetBlockSize:
        return m_nBlockSize;
    case audioMasterSizeWindow:
        return m_bResizable ? 1 : 0;
    default:
        return 0;
    }
}

} // namespace hostlib
