// The binary contract between a VST 2.4 host and a plug-in module: the AEffect
// record, the opcode numbers, the host callback codes and the small records that
// travel through the dispatcher. Written from the published numbers and layouts;
// every size and offset a 64-bit host reads is checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// Part of every function type below. On 32-bit Windows the calling convention decides who cleans
// the stack, so host and module have to agree on it; with a mismatch the stack pointer is wrong
// after the first call.
#define VST_CALLBACK __cdecl
#else
#define VST_CALLBACK
#endif

// Four-character codes as hosts and the interface spell them ('VstP', 'ZVXQ').
constexpr int32_t fourCharCode(char a, char b, char c, char d)
{
    // The first character lands in the top byte whatever the machine's byte order, so
    // 'V','s','t','P' gives 0x56737450. Going through unsigned char matters where plain char is
    // signed: a character of 0x80 or above would otherwise sign-extend and overwrite the bytes
    // ORed in above it. The shifts run in uint32_t to keep them clear of the sign bit.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

constexpr int32_t kEffectMagic = fourCharCode('V', 's', 't', 'P');
constexpr int32_t kVstVersion = 2400;

// Declared ahead because the function types take an AEffect pointer while the record itself holds
// pointers of those types.
struct AEffect;

using audioMasterCallback = intptr_t(VST_CALLBACK*)(AEffect* effect, int32_t opcode, int32_t index,
                                                    intptr_t value, void* ptr, float opt);
using AEffectDispatcherProc = intptr_t(VST_CALLBACK*)(AEffect* effect, int32_t opcode, int32_t index,
                                                      intptr_t value, void* ptr, float opt);
using AEffectProcessProc = void(VST_CALLBACK*)(AEffect* effect, float** inputs, float** outputs,
                                               int32_t sampleFrames);
using AEffectProcessDoubleProc = void(VST_CALLBACK*)(AEffect* effect, double** inputs, double** outputs,
                                                     int32_t sampleFrames);
using AEffectSetParameterProc = void(VST_CALLBACK*)(AEffect* effect, int32_t index, float parameter);
using AEffectGetParameterProc = float(VST_CALLBACK*)(AEffect* effect, int32_t index);

// The record a host sees. Field order and widths are fixed by the interface.
struct AEffect
{
    // Holds kEffectMagic, which a host compares before it trusts the rest of the record. Four
    // bytes of padding follow on 64-bit builds, because the next member is an 8-byte pointer.
    int32_t magic;
    // One entry point for all opcodes; what index, value, ptr and opt mean, and what the result
    // means, depends on the opcode.
    AEffectDispatcherProc dispatcher;
    AEffectProcessProc process; // deprecated accumulating process
    AEffectSetParameterProc setParameter;
    AEffectGetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    // VstAEffectFlags values ORed together.
    int32_t flags;
    // Pointer-sized, so this field and those after it sit at other offsets in a 32-bit build.
    intptr_t resvd1;
    intptr_t resvd2;
    // Latency in samples, which a host uses to line the plug-in's output up with other tracks.
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    // Overwrites the output buffers, where process adds to what they already hold.
    AEffectProcessProc processReplacing;
    // Called by a host when effFlagsCanDoubleReplacing is set in flags.
    AEffectProcessDoubleProc processDoubleReplacing;
    // Fills the record up to its fixed size: 136 + 56 = 192 bytes on 64-bit. Anything added to the
    // record has to come out of this space, or the size changes.
    char future[56];
};

#if INTPTR_MAX == INT64_MAX
// The numbers hold for 8-byte pointers, hence the guard around this block.
static_assert(sizeof(AEffect) == 192, "AEffect size seen by 64-bit hosts");
static_assert(offsetof(AEffect, dispatcher) == 8, "AEffect layout");
static_assert(offsetof(AEffect, process) == 16, "AEffect layout");
static_assert(offsetof(AEffect, setParameter) == 24, "AEffect layout");
static_assert(offsetof(AEffect, getParameter) == 32, "AEffect layout");
static_assert(offsetof(AEffect, numPrograms) == 40, "AEffect layout");
static_assert(offsetof(AEffect, numParams) == 44, "AEffect layout");
static_assert(offsetof(AEffect, numInputs) == 48, "AEffect layout");
static_assert(offsetof(AEffect, numOutputs) == 52, "AEffect layout");
static_assert(offsetof(AEffect, flags) == 56, "AEffect layout");
// flags ends at byte 60; the 8-byte alignment of resvd1 moves it to 64.
static_assert(offsetof(AEffect, resvd1) == 64, "AEffect layout");
static_assert(offsetof(AEffect, resvd2) == 72, "AEffect layout");
static_assert(offsetof(AEffect, initialDelay) == 80, "AEffect layout");
static_assert(offsetof(AEffect, realQualities) == 84, "AEffect layout");
static_assert(offsetof(AEffect, offQualities) == 88, "AEffect layout");
static_assert(offsetof(AEffect, ioRatio) == 92, "AEffect layout");
static_assert(offsetof(AEffect, object) == 96, "AEffect layout");
static_assert(offsetof(AEffect, user) == 104, "AEffect layout");
static_assert(offsetof(AEffect, uniqueID) == 112, "AEffect layout");
static_assert(offsetof(AEffect, version) == 116, "AEffect layout");
static_assert(offsetof(AEffect, processReplacing) == 120, "AEffect layout");
static_assert(offsetof(AEffect, processDoubleReplacing) == 128, "AEffect layout");
static_assert(offsetof(AEffect, future) == 136, "AEffect layout");
#endif

// Independent bits, to be tested with a mask and not by equality. An effect with an editor,
// replacing processing and chunks carries 1 + 16 + 32 = 49.
enum VstAEffectFlags : int32_t
{
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

// Dispatcher opcodes, host to plug-in.
enum AEffectOpcodes : int32_t
{
    // The values are written out because the sequence has gaps, such as 9 and 16 to 18. Counting
    // on implicitly would shift the later opcodes, and a host would then reach the wrong
    // operation.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    // value is 1 to switch processing on and 0 to switch it off, which correspond to resume and
    // suspend. Hosts set sample rate and block size while the effect is off.
    effMainsChanged = 12,
    // ptr is an ERect**: the plug-in hands back a pointer to its own rectangle, which has to stay
    // valid after the call returns.
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effIdentify = 22,
    // ptr receives the address of the plug-in's data and the result is its size in bytes. The host
    // does not free that memory, so it must outlive the call. A non-zero index asks for the
    // current program instead of the whole bank.
    effGetChunk = 23,
    effSetChunk = 24,
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetProgramNameIndexed = 29,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    // Takes two arrangements, so the input pointer travels in value and the output pointer in ptr.
    // This is one reason value is intptr_t: an int32_t would cut a 64-bit address in half.
    effSetSpeakerArrangement = 42,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    effVendorSpecific = 50,
    // ptr is a capability string; 1 means yes, -1 means no and 0 means not known.
    effCanDo = 51,
    effGetTailSize = 52,
    effGetParameterProperties = 56,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
    // Private to this framework: ptr points to an ERect the editor limits its redrawing to.
    effSetEditClipRect = 1025,
};

// Host callback opcodes, plug-in to host.
enum AudioMasterOpcodes : int32_t
{
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterSizeWindow = 15, // index: width, value: height; 1 when the host resized
    // Opens a gesture on the parameter given by index, and audioMasterEndEdit closes it with the
    // same index. Automation sent in between belongs to one user movement, so an unclosed gesture
    // can leave a host recording.
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
};

enum VstPlugCategory : int32_t
{
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
};

// Text lengths the interface documents for host buffers (terminator not included).
enum VstStringConstants : int32_t
{
    kVstMaxProgNameLen = 24,
    // Tight for displays: "-12.5 dB" already uses all 8 characters, and its terminator needs a
    // ninth byte.
    kVstMaxParamStrLen = 8,
    kVstMaxVendorStrLen = 64,
    kVstMaxProductStrLen = 64,
    kVstMaxEffectNameLen = 32,
};

// Editor rectangle: four 16-bit values.
struct ERect
{
    // Edges, not a position and size: width is right - left and height is bottom - top. Top 0,
    // left 0, bottom 400, right 600 is an area 600 wide and 400 high. An edge cannot exceed 32767.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};
static_assert(sizeof(ERect) == 8, "ERect is four int16");

struct VstKeyCode
{
    int32_t character;
    unsigned char virt;
    unsigned char modifier;
};
// The members take 6 bytes; the alignment of character adds 2 bytes of padding at the end.
static_assert(sizeof(VstKeyCode) == 8, "VstKeyCode layout");

struct VstSpeakerProperties
{
    float azimuth;   // radians
    float elevation; // radians
    float radius;
    float reserved;
    char name[64];
    int32_t type;
    char future[28];
};
// 16 bytes of floats, 64 of name, 4 of type and 28 spare make 112, the stride speakerAt relies on.
static_assert(sizeof(VstSpeakerProperties) == 112, "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, name) == 16, "VstSpeakerProperties layout");
static_assert(offsetof(VstSpeakerProperties, type) == 80, "VstSpeakerProperties layout");

// Holds at least eight speakers inline; longer arrangements are allocated past the end.
struct VstSpeakerArrangement
{
    int32_t type;
    // Number of speakers in use, which may be below or above the 8 declared in the array.
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
};
// 8 + 8 * 112 = 904. An arrangement of 10 channels needs 8 + 10 * 112 = 1128 bytes, so sizeof is
// too small for allocating or copying a longer one.
static_assert(sizeof(VstSpeakerArrangement) == 904, "VstSpeakerArrangement layout");
static_assert(offsetof(VstSpeakerArrangement, speakers) == 8, "VstSpeakerArrangement layout");

// Speaker i of an arrangement, also past the eight declared inline.
inline VstSpeakerProperties* speakerAt(VstSpeakerArrangement* arrangement, int32_t i)
{
    // Works from the start of the record in bytes, since indexing the declared array beyond 7
    // would leave its bounds. Speaker 9 starts at 8 + 9 * 112 = 1016. The caller must keep i at or
    // above 0 and below the number of speakers the memory was allocated for.
    auto* first = reinterpret_cast<VstSpeakerProperties*>(reinterpret_cast<char*>(arrangement) +
                                                          offsetof(VstSpeakerArrangement, speakers));
    return first + i;
}
inline const VstSpeakerProperties* speakerAt(const VstSpeakerArrangement* arrangement, int32_t i)
{
    // The cast lets both overloads share one calculation; nothing is written, and the result
    // becomes const again on return.
    return speakerAt(const_cast<VstSpeakerArrangement*>(arrangement), i);
}

// What a host may know of one parameter beyond its name (effGetParameterProperties).
struct VstParameterProperties
{
    // Read together with kVstParameterUsesFloatStep, as are the two steps after it.
    float stepFloat;      // step of a float parameter, normalised
    float smallStepFloat; // fine step, normalised
    float largeStepFloat; // coarse step, normalised
    char label[64];       // long name
    int32_t flags;        // VstParameterFlags
    int32_t minInteger;   // with kVstParameterUsesIntegerMinMax
    int32_t maxInteger;
    int32_t stepInteger; // with kVstParameterUsesIntStep
    int32_t largeStepInteger;
    char shortLabel[8];   // short name, at most 7 characters
    int16_t displayIndex; // with kVstParameterSupportsDisplayIndex
    int16_t category;     // with kVstParameterSupportsDisplayCategory, 1-based
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[24];
    char future[16];
};
// The record contains no pointers, so these checks apply to 32-bit builds as well.
static_assert(sizeof(VstParameterProperties) == 152, "VstParameterProperties size");
static_assert(offsetof(VstParameterProperties, smallStepFloat) == 4, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, largeStepFloat) == 8, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, label) == 12, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, flags) == 76, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, minInteger) == 80, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, maxInteger) == 84, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, stepInteger) == 88, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, largeStepInteger) == 92, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, shortLabel) == 96, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, displayIndex) == 104, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, category) == 106, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, numParametersInCategory) == 108,
              "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, reserved) == 110, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112, "VstParameterProperties layout");
static_assert(offsetof(VstParameterProperties, future) == 136, "VstParameterProperties layout");

// Tells the host which fields of VstParameterProperties are filled in. An integer parameter with a
// range, an integer step and a category has 2 + 8 + 32 = 42.
enum VstParameterFlags : int32_t
{
    kVstParameterIsSwitch = 1 << 0,
    kVstParameterUsesIntegerMinMax = 1 << 1,
    kVstParameterUsesFloatStep = 1 << 2,
    kVstParameterUsesIntStep = 1 << 3,
    kVstParameterSupportsDisplayIndex = 1 << 4,
    kVstParameterSupportsDisplayCategory = 1 << 5,
    kVstParameterCanRamp = 1 << 6,
};

enum VstSpeakerArrangementType : int32_t
{
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    // Zero is a real layout, so a zero-filled arrangement reads as mono and not as empty.
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr51 = 19,
};

enum VstSpeakerType : int32_t
{
    // Outside the range of real positions because 0 is already the mono speaker; a zero-filled
    // speaker record therefore does not read as undefined.
    kSpeakerUndefined = 0x7fffffff,
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
};

// Entry point every module exports (also as MAIN and main).
using VstPluginMainProc = AEffect*(VST_CALLBACK*)(audioMasterCallback host);
