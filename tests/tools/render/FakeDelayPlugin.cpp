// A stand-in for the real module with a behaviour the render tests can predict:
// six channels, a pure delay of 1024 frames reported as initialDelay from the
// first resume, an output gain of 1 - Wet/100, three programs (the third with Wet
// 25), six parameters and chunks (program: 6 big-endian floats; bank: three of them).
#include <cstdlib>
#include <cstring>

#include "vst/AEffect.h"

namespace
{

constexpr int kChannels = 6;
constexpr int kLatency = 1024;
constexpr int kPrograms = 3;
const char* const kNames[6] = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay"};
const char* const kProgramNames[kPrograms] = {"first", "second", "third"};

// All state of one instance, including the AEffect handed to the host. effect.object points back
// to it, so several instances can run side by side.
struct Fake
{
    AEffect effect{};
    // Kept on a 0 to 100 scale; getParameter and setParameter convert to and from 0 to 1.
    float values[kPrograms][6] = {};
    int program = 0;
    bool resumed = false;
    // One delay line per channel, all sharing position. They start at zero, so the first 1024
    // output frames are silent.
    float ring[kChannels][kLatency] = {};
    int position = 0;
    // Buffer lent to the host by effGetChunk: 24 bytes per program, 72 for the bank. The next
    // effGetChunk overwrites it and effClose frees it, so the host must copy what it wants to
    // keep.
    unsigned char chunk[kPrograms * 24] = {};
};

Fake* self(AEffect* effect)
{
    return static_cast<Fake*>(effect->object);
}

// Shifts rather than copying bytes, so the order is big-endian on any machine: 25.0f has the bits
// 0x41C80000 and is written as 41 C8 00 00.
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

intptr_t VST_CALLBACK dispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float)
{
    Fake* fake = self(effect);
    char* text = static_cast<char*>(ptr);
    // Looked up before the switch, so program must stay within 0 to 2; effSetProgram ignores
    // values outside that range.
    float* current = fake->values[fake->program];
    switch (opcode)
    {
    case effClose:
        // This frees the AEffect too, as it lives inside Fake; the host must not touch the record
        // after effClose returns.
        delete fake;
        return 1;
    case effSetProgram:
        if (value >= 0 && value < kPrograms)
            fake->program = static_cast<int>(value);
        return 0;
    case effGetProgram:
        return fake->program;
    case effGetProgramName:
        std::strcpy(text, kProgramNames[fake->program]);
        return 0;
    case effGetParamName:
        std::strcpy(text, index >= 0 && index < 6 ? kNames[index] : "");
        return 0;
    case effGetParamLabel:
        std::strcpy(text, index == 3 ? "%" : "");
        return 0;
    case effGetParamDisplay:
        std::strcpy(text, index == 3 ? "wet" : "x");
        return 0;
    case effString2Parameter:
        if (index < 0 || index >= 6 || !text)
            return 0;
        // Stored without scaling: the text "50" is kept as 50 and getParameter then returns 0.5.
        current[index] = static_cast<float>(std::atof(text));
        return 1;
    case effMainsChanged:
        // Only switching on has an effect. Switching off keeps resumed, the reported delay and the
        // contents of the delay lines.
        if (value)
        {
            fake->resumed = true;
            effect->initialDelay = kLatency;
        }
        return 0;
    case effGetChunk:
    {
        // A nonzero index asks for the current program alone (24 bytes), zero for all three (72
        // bytes).
        int count = index ? 1 : kPrograms;
        int first = index ? fake->program : 0;
        for (int p = 0; p < count; ++p)
            for (int i = 0; i < 6; ++i)
                putFloat(fake->chunk + p * 24 + i * 4, fake->values[first + p][i]);
        *static_cast<void**>(ptr) = fake->chunk;
        return count * 24;
    }
    case effSetChunk:
    {
        auto* bytes = static_cast<const unsigned char*>(ptr);
        int count = index ? 1 : kPrograms;
        int first = index ? fake->program : 0;
        // Only whole programs that fit in value bytes are read: 50 bytes for a bank set the first
        // two programs and leave the third as it was.
        for (int p = 0; p < count && (p + 1) * 24 <= value; ++p)
            for (int i = 0; i < 6; ++i)
                fake->values[first + p][i] = getFloat(bytes + p * 24 + i * 4);
        return 0;
    }
    default:
        return 0;
    }
}

float VST_CALLBACK getParameter(AEffect* effect, int32_t index)
{
    Fake* fake = self(effect);
    return index >= 0 && index < 6 ? fake->values[fake->program][index] / 100.0f : 0.0f;
}

void VST_CALLBACK setParameter(AEffect* effect, int32_t index, float value)
{
    Fake* fake = self(effect);
    if (index >= 0 && index < 6)
        fake->values[fake->program][index] = value * 100.0f;
}

void VST_CALLBACK processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    Fake* fake = self(effect);
    // Like the real module: nothing happens before the first resume.
    if (!fake->resumed)
        return;
    // Taken once per call, so a parameter change takes effect with the next block. Wet 25 gives
    // 0.75.
    const float gain = 1.0f - fake->values[fake->program][3] / 100.0f;
    for (int32_t n = 0; n < frames; ++n)
    {
        for (int c = 0; c < kChannels; ++c)
        {
            // The slot is read before it is overwritten, so it still holds the input from 1024
            // frames earlier.
            float delayed = fake->ring[c][fake->position];
            fake->ring[c][fake->position] = inputs[c][n];
            outputs[c][n] = delayed * gain;
        }
        // Advances once per frame, after all channels have used the slot, and carries over between
        // calls, so block size does not change the output.
        fake->position = (fake->position + 1) % kLatency;
    }
}

} // namespace

#if defined(_WIN32)
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

FAKE_EXPORT AEffect* VSTPluginMain(audioMasterCallback host)
{
    // Checked before anything is allocated, so a refusal leaks nothing.
    if (host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    Fake* fake = new Fake;
    AEffect& e = fake->effect;
    e.magic = kEffectMagic;
    e.object = fake;
    e.dispatcher = dispatcher;
    e.getParameter = getParameter;
    e.setParameter = setParameter;
    e.processReplacing = processReplacing;
    e.numInputs = kChannels;
    e.numOutputs = kChannels;
    e.numParams = 6;
    e.numPrograms = kPrograms;
    e.flags = effFlagsCanReplacing | effFlagsProgramChunks;
    e.uniqueID = fourCharCode('F', 'k', 'D', 'l');
    e.version = 3;
    // The third program is recognisable by its output gain of 0.75.
    fake->values[2][3] = 25.0f;
    return &e;
}
