// A minimal VST 2.4 module for testing the host library without the real plug-in.
// Built four times, exporting its entry as VSTPluginMain, MAIN or main only, or
// no entry at all (FAKE_ENTRY 0 to 3). It doubles its input, reports setParameter to the
// host as automation, and keeps a 16-byte chunk.
#include <cstdlib>
#include <cstring>

#include "vst/AEffect.h"

namespace
{

audioMasterCallback g_host = nullptr;
AEffect g_effect{};
float g_params[2] = {0.0f, 0.0f};
unsigned char g_chunk[16] = {};
int32_t g_speakerChannels = -1;
float g_firstAzimuth = 0.0f;

intptr_t VST_CALLBACK dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    switch (opcode)
    {
    case effGetParamName:
        std::strcpy(static_cast<char*>(ptr), index == 0 ? "Gain" : "Other");
        return 0;
    case effGetParamLabel:
        std::strcpy(static_cast<char*>(ptr), "dB");
        return 0;
    case effGetParamDisplay:
        std::strcpy(static_cast<char*>(ptr), "0.50");
        return 0;
    case effString2Parameter:
        g_params[index & 1] = static_cast<float>(std::atof(static_cast<char*>(ptr))) / 100.0f;
        return 1;
    case effGetChunk:
        *static_cast<void**>(ptr) = g_chunk;
        return index ? 8 : 16;
    case effSetChunk:
        std::memcpy(g_chunk, ptr, value < 16 ? static_cast<size_t>(value) : 16);
        return 0;
    case effSetSampleRate:
        return opt == 48000.0f ? 1 : 0;
    case effSetSpeakerArrangement:
        g_speakerChannels = reinterpret_cast<VstSpeakerArrangement*>(ptr)->numChannels;
        g_firstAzimuth = speakerAt(reinterpret_cast<VstSpeakerArrangement*>(ptr), 0)->azimuth;
        return 1;
    case effGetVendorVersion:
        // Reports the arrangement it saw, for the tests.
        return g_speakerChannels;
    case effVendorSpecific:
        return static_cast<intptr_t>(g_firstAzimuth * 1000.0f);
    case effClose:
        g_host(effect, audioMasterIdle, 0, 0, nullptr, 0.0f);
        return 1;
    default:
        return 0;
    }
}

void VST_CALLBACK setParameter(AEffect* effect, int32_t index, float value)
{
    g_params[index & 1] = value;
    g_host(effect, audioMasterAutomate, index, 0, nullptr, value);
}

float VST_CALLBACK getParameter(AEffect*, int32_t index)
{
    return g_params[index & 1];
}

void VST_CALLBACK processReplacing(AEffect*, float** inputs, float** outputs, int32_t frames)
{
    for (int c = 0; c < 2; ++c)
        for (int32_t i = 0; i < frames; ++i)
            outputs[c][i] = 2.0f * inputs[c][i];
}

AEffect* entry(audioMasterCallback host)
{
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    g_host = host;
    g_effect = AEffect{};
    g_effect.magic = kEffectMagic;
    g_effect.dispatcher = dispatcher;
    g_effect.setParameter = setParameter;
    g_effect.getParameter = getParameter;
    g_effect.processReplacing = processReplacing;
    g_effect.numInputs = 2;
    g_effect.numOutputs = 2;
    g_effect.numParams = 2;
    g_effect.numPrograms = 1;
    g_effect.uniqueID = fourCharCode('F', 'a', 'k', 'e');
    // A plug-in object calls back with its own record before the host knows it.
    host(&g_effect, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    return &g_effect;
}

} // namespace

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#if FAKE_ENTRY == 0
FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    return entry(host);
}
#elif FAKE_ENTRY == 1
FAKE_EXPORT AEffect* MAIN(audioMasterCallback host)
{
    return entry(host);
}
#elif FAKE_ENTRY == 2
// A function called main cannot be declared in C++; give it the symbol name only.
FAKE_EXPORT AEffect* fakeMain(audioMasterCallback host) __asm__("main");
AEffect* fakeMain(audioMasterCallback host)
{
    return entry(host);
}
#else
// No entry at all: the host must refuse the module.
FAKE_EXPORT void* fakeNothing()
{
    return reinterpret_cast<void*>(&entry);
}
#endif
