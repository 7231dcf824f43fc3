// The fake VST 2.4 module the tests load in place of the real one: one dispatcher
// and one entry, built once per variant. FAKE_PROFILE names the function that
// makes the variant's profile (what it is called, its channels, parameters,
// programs, gain and delay, and which host calls it makes), FAKE_ENTRY the
// exported entry: 0 VSTPluginMain, 1 MAIN, 2 main, 3 none at all.
//
// Every variant
// - keeps its parameters in percent (getParameter answers value / 100, the text
//   of effString2Parameter is the percent value), per program;
// - answers its chunk as the values of all programs (bank) or of the current one
//   (program), one big-endian float per parameter;
// - answers effSetSampleRate with 1 for 48 kHz only, so a test sees opt arrive;
// - remembers the last speaker arrangement: effGetVendorVersion answers its
//   channel count, effVendorSpecific (index 0) its first azimuth times 1000;
// - outputs its input delayed by the profile's delay, times its gain;
// - writes "processed N" and "first_signal S" (-1: none) to the file that
//   ZARVEX_PROBE_LOG names, as soon as the first sound arrives (a host that dies
//   before it closes its plug-ins still leaves the log) and again at close.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standardLib/Text.h"
#include "vst/AEffect.h"

namespace
{

constexpr int kMaxParams = 6;
constexpr int kMaxPrograms = 3;

struct Parameter
{
    const char* name;
    const char* label;
    const char* display;
};

struct Program
{
    const char* name;
    float values[kMaxParams]; // percent
};

struct Profile
{
    // The record's identity (effGetEffectName, uniqueID, version, flags), which
    // every profile names.
    const char* name;
    int32_t uniqueId;
    int32_t version;
    int32_t flags;
    // Inputs and outputs alike.
    int channels = 2;
    int numParams = 0;
    Parameter params[kMaxParams] = {};
    int numPrograms = 0;
    Program programs[kMaxPrograms] = {};
    // Output = gain * input, times 1 - value / 100 of this parameter when >= 0.
    float gain = 1.0f;
    int wetParameter = -1;
    // Frames of delay, reported as initialDelay from the first resume.
    int latency = 0;
    // Like the real module: no output before the first resume.
    bool waitsForResume = false;
    // The entry calls back with the new record before the host knows it, and
    // effClose asks the host for idle time: callbacks a host must take at any time.
    bool callsBackOutsideProcessing = false;
};

// A profile with its identity and every behaviour at its default: a stereo
// pass-through without parameters or programs.
constexpr Profile named(const char* name, int32_t uniqueId, int32_t version, int32_t flags)
{
    return Profile{name, uniqueId, version, flags};
}

// For the host library's tests: stereo, doubles its input, two parameters, two
// programs (a 16-byte bank chunk, an 8-byte program chunk).
constexpr Profile doubler()
{
    Profile p = named("Fake", fourCharCode('F', 'a', 'k', 'e'), 0, 0);
    p.numParams = 2;
    p.params[0] = {"Gain", "dB", "0.50"};
    p.params[1] = {"Other", "dB", "0.50"};
    p.numPrograms = 2;
    p.gain = 2.0f;
    p.callsBackOutsideProcessing = true;
    return p;
}

// For zarvex-render's tests: six channels, a 1024-frame delay, output gain
// 1 - Wet / 100, three programs (the third with Wet 25, an output gain of 0.75).
constexpr Profile delay()
{
    Profile p =
        named("FakeDelay", fourCharCode('F', 'k', 'D', 'l'), 3, effFlagsCanReplacing | effFlagsProgramChunks);
    p.channels = 6;
    p.numParams = 6;
    const char* const names[6] = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay"};
    for (int i = 0; i < 6; ++i)
        p.params[i] = {names[i], "", "x"};
    p.params[3] = {"Wet", "%", "wet"};
    p.numPrograms = 3;
    p.programs[0].name = "first";
    p.programs[1].name = "second";
    p.programs[2].name = "third";
    p.programs[2].values[3] = 25.0f;
    p.wetParameter = 3;
    p.latency = 1024;
    p.waitsForResume = true;
    return p;
}

// For the Ardour test: a stereo pass-through that sits right before Zarvex on the
// same track, so the host runs both in the same cycles; its log gives the stream
// position at which Ardour fed the session's start to Zarvex.
constexpr Profile probe()
{
    return named("ZarvexProbe", fourCharCode('Z', 'v', 'P', 'r'), 1, effFlagsCanReplacing);
}

constexpr Profile kProfile = FAKE_PROFILE();
static_assert(kProfile.numParams <= kMaxParams && kProfile.numPrograms <= kMaxPrograms);
static_assert(kProfile.wetParameter < kProfile.numParams);

constexpr int kChunkProgramBytes = 4 * kProfile.numParams;

struct Fake
{
    AEffect effect{};
    audioMasterCallback host = nullptr;
    float values[kMaxPrograms][kMaxParams] = {};
    int program = 0;
    bool resumed = false;
    std::vector<float> ring = std::vector<float>(static_cast<size_t>(kProfile.channels * kProfile.latency));
    int position = 0;
    unsigned char chunk[kMaxPrograms * kMaxParams * 4] = {};
    int32_t speakerChannels = 0;
    float firstAzimuth = 0.0f;
    std::string logPath;
    long long processed = 0;
    long long firstSignal = -1;
};

Fake* self(AEffect* effect)
{
    return static_cast<Fake*>(effect->object);
}

void putFloat(unsigned char* out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
}

float getFloat(const unsigned char* in)
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = (bits << 8) | in[i];
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void writeLog(const Fake& fake)
{
    // Instances that never processed (hosts open a first one only to ask) leave
    // the log of the real one alone.
    if (fake.logPath.empty() || fake.processed == 0)
        return;
    if (FILE* file = std::fopen(fake.logPath.c_str(), "w"))
    {
        std::fprintf(file, "processed %lld\nfirst_signal %lld\n", fake.processed, fake.firstSignal);
        std::fclose(file);
    }
}

bool isParameter(int32_t index)
{
    return index >= 0 && index < kProfile.numParams;
}

const char* programName(int program)
{
    if constexpr (kProfile.numPrograms > 0)
        return kProfile.programs[program].name;
    return "";
}

void copyParamText(void* ptr, int32_t index, const char* Parameter::*field)
{
    standardLib::copyText(static_cast<char*>(ptr), kVstMaxParamStrLen + 1,
                          isParameter(index) ? kProfile.params[index].*field : "");
}

intptr_t VST_CALLBACK dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    Fake* fake = self(effect);
    float* current = fake->values[fake->program];
    switch (opcode)
    {
    case effClose:
        writeLog(*fake);
        if (kProfile.callsBackOutsideProcessing)
            fake->host(effect, audioMasterIdle, 0, 0, nullptr, 0.0f);
        delete fake;
        return 1;
    case effGetEffectName:
        standardLib::copyText(static_cast<char*>(ptr), kVstMaxEffectNameLen + 1, kProfile.name);
        return 1;
    case effGetVendorString:
        standardLib::copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen + 1, "Zarvex tests");
        return 1;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetVstVersion:
        return kVstVersion;
    case effSetProgram:
        if (value >= 0 && value < kProfile.numPrograms)
            fake->program = static_cast<int>(value);
        return 0;
    case effGetProgram:
        return fake->program;
    case effGetProgramName:
        standardLib::copyText(static_cast<char*>(ptr), kVstMaxProgNameLen + 1, programName(fake->program));
        return 0;
    case effGetParamName:
        copyParamText(ptr, index, &Parameter::name);
        return 0;
    case effGetParamLabel:
        copyParamText(ptr, index, &Parameter::label);
        return 0;
    case effGetParamDisplay:
        copyParamText(ptr, index, &Parameter::display);
        return 0;
    case effString2Parameter:
        if (!isParameter(index) || !ptr)
            return 0;
        current[index] = static_cast<float>(std::atof(static_cast<const char*>(ptr)));
        return 1;
    case effSetSampleRate:
        return opt == 48000.0f ? 1 : 0;
    case effSetSpeakerArrangement:
    {
        auto* arrangement = static_cast<VstSpeakerArrangement*>(ptr);
        if (!arrangement)
            return 0;
        fake->speakerChannels = arrangement->numChannels;
        fake->firstAzimuth = arrangement->numChannels > 0 ? speakerAt(arrangement, 0)->azimuth : 0.0f;
        return 1;
    }
    case effGetVendorVersion:
        return fake->speakerChannels;
    case effVendorSpecific:
        // Only the tests' own question; a host's vendor extensions stay unanswered.
        return index == 0 ? static_cast<intptr_t>(fake->firstAzimuth * 1000.0f) : 0;
    case effMainsChanged:
        if (value)
        {
            fake->resumed = true;
            effect->initialDelay = kProfile.latency;
        }
        return 0;
    case effGetChunk:
    {
        int count = index ? 1 : kProfile.numPrograms;
        int first = index ? fake->program : 0;
        for (int p = 0; p < count; ++p)
            for (int i = 0; i < kProfile.numParams; ++i)
                putFloat(fake->chunk + p * kChunkProgramBytes + i * 4, fake->values[first + p][i]);
        *static_cast<void**>(ptr) = fake->chunk;
        return count * kChunkProgramBytes;
    }
    case effSetChunk:
    {
        auto* bytes = static_cast<const unsigned char*>(ptr);
        int count = index ? 1 : kProfile.numPrograms;
        int first = index ? fake->program : 0;
        for (int p = 0; p < count && (p + 1) * kChunkProgramBytes <= value; ++p)
            for (int i = 0; i < kProfile.numParams; ++i)
                fake->values[first + p][i] = getFloat(bytes + p * kChunkProgramBytes + i * 4);
        return 0;
    }
    default:
        return 0;
    }
}

float VST_CALLBACK getParameter(AEffect* effect, int32_t index)
{
    Fake* fake = self(effect);
    return isParameter(index) ? fake->values[fake->program][index] / 100.0f : 0.0f;
}

void VST_CALLBACK setParameter(AEffect* effect, int32_t index, float value)
{
    Fake* fake = self(effect);
    if (!isParameter(index))
        return;
    fake->values[fake->program][index] = value * 100.0f;
    if (kProfile.callsBackOutsideProcessing)
        fake->host(effect, audioMasterAutomate, index, 0, nullptr, value);
}

void VST_CALLBACK processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    Fake* fake = self(effect);
    if (frames <= 0 || (kProfile.waitsForResume && !fake->resumed))
        return;
    float gain = kProfile.gain;
    if constexpr (kProfile.wetParameter >= 0)
        gain *= 1.0f - fake->values[fake->program][kProfile.wetParameter] / 100.0f;
    bool firstSound = false;
    // Each input sample is read before its output is written: in-place buffers work.
    for (int32_t n = 0; n < frames; ++n)
    {
        for (int c = 0; c < kProfile.channels; ++c)
        {
            float sample = inputs[c][n];
            if (sample != 0.0f && fake->firstSignal < 0)
            {
                fake->firstSignal = fake->processed + n;
                firstSound = true;
            }
            if constexpr (kProfile.latency > 0)
            {
                float& slot = fake->ring[static_cast<size_t>(c * kProfile.latency + fake->position)];
                float delayed = slot;
                slot = sample;
                sample = delayed;
            }
            // A gain of 1 copies: denormals pass even where the host flushes them.
            outputs[c][n] = gain == 1.0f ? sample : sample * gain;
        }
        if constexpr (kProfile.latency > 0)
            fake->position = (fake->position + 1) % kProfile.latency;
    }
    fake->processed += frames;
    if (firstSound)
        writeLog(*fake);
}

void VST_CALLBACK processAccumulating(AEffect*, float**, float**, int32_t) {}

AEffect* entry(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    Fake* fake = new Fake;
    fake->host = host;
    if (const char* path = std::getenv("ZARVEX_PROBE_LOG"))
        fake->logPath = path;
    for (int p = 0; p < kProfile.numPrograms; ++p)
        for (int i = 0; i < kProfile.numParams; ++i)
            fake->values[p][i] = kProfile.programs[p].values[i];
    AEffect& e = fake->effect;
    e.magic = kEffectMagic;
    e.object = fake;
    e.dispatcher = dispatcher;
    e.process = processAccumulating;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.processReplacing = processReplacing;
    e.numInputs = kProfile.channels;
    e.numOutputs = kProfile.channels;
    e.numParams = kProfile.numParams;
    e.numPrograms = kProfile.numPrograms;
    e.flags = kProfile.flags;
    e.ioRatio = 1.0f;
    e.uniqueID = kProfile.uniqueId;
    e.version = kProfile.version;
    if (kProfile.callsBackOutsideProcessing)
        host(&e, audioMasterCurrentId, 0, 0, nullptr, 0.0f);
    return &e;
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
