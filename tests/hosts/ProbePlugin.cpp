// ZarvexProbe: a stereo pass-through VST 2.4 module for the Ardour test. It sits
// right before Zarvex on the same track, so the host runs both in the same
// cycles, and notes how many frames it had processed when the first non-zero
// sample arrived. That gives the stream position at which Ardour fed the
// session's start to Zarvex, which fixes Zarvex's modulation phase for our own
// render.
// It writes "processed N" and "first_signal S" (-1: none) to the file named by
// ZARVEX_PROBE_LOG as soon as the first sound arrives (a host that dies before it
// closes its plug-ins still leaves the log), and again at close.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "standardLib/Text.h"
#include "vst/AEffect.h"

namespace
{

struct Probe
{
    AEffect effect{};
    std::string logPath;
    long long processed = 0;
    long long firstSignal = -1;
};

Probe* probeOf(AEffect* effect)
{
    return static_cast<Probe*>(effect->object);
}

void writeLog(const Probe& probe)
{
    if (probe.logPath.empty())
        return;
    // Instances that never processed (hosts open a first one only to ask) leave
    // the log of the real one alone.
    if (probe.processed == 0)
        return;
    if (FILE* file = std::fopen(probe.logPath.c_str(), "w"))
    {
        std::fprintf(file, "processed %lld\nfirst_signal %lld\n", probe.processed, probe.firstSignal);
        std::fclose(file);
    }
}

intptr_t VST_CALLBACK dispatch(AEffect* effect, int32_t opcode, int32_t, intptr_t, void* ptr, float)
{
    Probe* probe = probeOf(effect);
    switch (opcode)
    {
    case effClose:
        writeLog(*probe);
        delete probe;
        return 1;
    case effGetEffectName:
        standardLib::copyText(static_cast<char*>(ptr), kVstMaxEffectNameLen + 1, "ZarvexProbe");
        return 1;
    case effGetVendorString:
        standardLib::copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen + 1, "Zarvex tests");
        return 1;
    case effGetPlugCategory:
        return kPlugCategEffect;
    case effGetVstVersion:
        return kVstVersion;
    default:
        return 0;
    }
}

void VST_CALLBACK processReplacing(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    Probe* probe = probeOf(effect);
    if (frames <= 0)
        return;
    for (int c = 0; c < 2; ++c)
        if (outputs[c] != inputs[c])
            std::memmove(outputs[c], inputs[c], static_cast<size_t>(frames) * sizeof(float));
    if (probe->firstSignal < 0)
        for (int32_t i = 0; i < frames; ++i)
            if (inputs[0][i] != 0.0f || inputs[1][i] != 0.0f)
            {
                probe->firstSignal = probe->processed + i;
                probe->processed += frames;
                writeLog(*probe);
                return;
            }
    probe->processed += frames;
}

void VST_CALLBACK processAccumulating(AEffect*, float**, float**, int32_t) {}
void VST_CALLBACK setParameter(AEffect*, int32_t, float) {}
float VST_CALLBACK getParameter(AEffect*, int32_t)
{
    return 0.0f;
}

AEffect* createProbe(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    Probe* probe = new Probe;
    if (const char* path = std::getenv("ZARVEX_PROBE_LOG"))
        probe->logPath = path;
    AEffect& e = probe->effect;
    e.magic = kEffectMagic;
    e.dispatcher = dispatch;
    e.process = processAccumulating;
    e.setParameter = setParameter;
    e.getParameter = getParameter;
    e.numPrograms = 0;
    e.numParams = 0;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsCanReplacing;
    e.ioRatio = 1.0f;
    e.object = probe;
    e.uniqueID = fourCharCode('Z', 'v', 'P', 'r');
    e.version = 1;
    e.processReplacing = processReplacing;
    return &e;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    return createProbe(host);
}
