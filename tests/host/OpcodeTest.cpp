/*
 * Drives the plug-in's dispatcher as a host would and checks answers, texts and records, for good
 * and bad input alike. A table of calls runs in order on one plug-in, so its rows build on the
 * state that earlier rows left. The tests after it look closer at parameter properties, program
 * names, speaker and editor queries, text lengths and chunks. PluginTest starts a new plug-in for
 * each test, so changes never reach the next one.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "HostSupport.h"

using host_support::PluginTest;

namespace
{

// Selects what the table loop passes as the dispatcher's ptr argument. Stereo is the one kind that
// replaces value as well.
enum class Arg
{
    None,   // null pointer
    Text,   // a 256-byte text buffer, filled with '#' and the row's input text
    Chunk,  // address of a data pointer
    Stereo, // a stereo arrangement as input and output
    Rect,   // an ERect for the private clip-rectangle call
};

// One dispatcher call with its expected result. Rows cannot be reordered freely: effSetProgram 3
// is followed by the refused values 10 and -1, and the next effGetProgram must still answer 3. The
// chunk sizes are tied together too: 880 bytes for the bank are 10 programs of 88 bytes each.
struct OpcodeRow
{
    int32_t opcode;
    int32_t index;
    intptr_t value;
    Arg arg;
    const char* input; // text handed in (Arg::Text)
    float opt;
    intptr_t answer;
    const char* text; // expected text afterwards; null: not checked
};

// Codes for the effVendorSpecific rows, kStCA as index and kWhee as value. The plug-in must answer
// 0 both with kStCA and with index 0.
const int32_t kStCA = fourCharCode('s', 't', 'C', 'A');
const int32_t kWhee = fourCharCode('W', 'h', 'e', 'e');

// Every opcode of the interface in number order, run on one plug-in; rows that
// change state are followed by rows that read it back.
const OpcodeRow kRows[] = {
    {effOpen, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetProgram, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetProgram, 0, 3, Arg::None, "", 0, 0, nullptr},
    {effGetProgram, 0, 0, Arg::None, "", 0, 3, nullptr},
    {effSetProgram, 0, 10, Arg::None, "", 0, 0, nullptr},
    {effSetProgram, 0, -1, Arg::None, "", 0, 0, nullptr},
    {effGetProgram, 0, 0, Arg::None, "", 0, 3, nullptr},
    {effGetProgramName, 0, 0, Arg::Text, "", 0, 0, "fast flanger"},
    {effSetProgramName, 0, 0, Arg::Text, "renamed", 0, 0, nullptr},
    {effGetProgramName, 0, 0, Arg::Text, "", 0, 0, "renamed"},
    {effGetParamLabel, 1, 0, Arg::Text, "", 0, 0, "Hz"},
    {effGetParamDisplay, 1, 0, Arg::Text, "", 0, 0, "3.33"},
    {effGetParamName, 4, 0, Arg::Text, "", 0, 0, "Feedback"},
    {9, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetSampleRate, 0, 0, Arg::None, "", 48000.0f, 0, nullptr},
    {effSetBlockSize, 0, 512, Arg::None, "", 0, 0, nullptr},
    {effMainsChanged, 0, 1, Arg::None, "", 0, 0, nullptr},
    {effMainsChanged, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effEditClose, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effEditIdle, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effIdentify, 0, 0, Arg::None, "", 0, fourCharCode('N', 'v', 'E', 'f'), nullptr},
    {effGetChunk, 0, 0, Arg::Chunk, "", 0, 880, nullptr},
    {effGetChunk, 1, 0, Arg::Chunk, "", 0, 88, nullptr},
    {effSetChunk, 0, 880, Arg::None, "", 0, 0, nullptr},
    {effProcessEvents, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effCanBeAutomated, 0, 0, Arg::None, "", 0, 1, nullptr},
    {effCanBeAutomated, 5, 0, Arg::None, "", 0, 1, nullptr},
    {effString2Parameter, 3, 0, Arg::Text, "50", 0, 1, nullptr},
    {effGetParamDisplay, 3, 0, Arg::Text, "", 0, 0, "50.00"},
    // Any program's name, without switching to it; no name outside the bank.
    {effGetProgramNameIndexed, 0, 0, Arg::Text, "", 0, 1, "classic flanger"},
    {effGetProgramNameIndexed, 3, 0, Arg::Text, "", 0, 1, "renamed"},
    {effGetProgramNameIndexed, 7, -1, Arg::Text, "", 0, 1, "black stomp"},
    {effGetProgramNameIndexed, 9, 0, Arg::Text, "", 0, 1, "windmill"},
    {effGetProgramNameIndexed, 10, 0, Arg::Text, "", 0, 0, ""},
    {effGetProgramNameIndexed, -1, 0, Arg::Text, "", 0, 0, ""},
    {effGetProgramNameIndexed, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetProgram, 0, 0, Arg::None, "", 0, 3, nullptr},
    {effGetInputProperties, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effGetOutputProperties, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effGetPlugCategory, 0, 0, Arg::None, "", 0, kPlugCategEffect, nullptr},
    {effOfflineNotify, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effOfflinePrepare, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effOfflineRun, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effProcessVarIo, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetSpeakerArrangement, 0, 0, Arg::Stereo, "", 0, 1, nullptr},
    {effSetBypass, 0, 1, Arg::None, "", 0, 0, nullptr},
    {effSetBypass, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetEffectName, 0, 0, Arg::Text, "", 0, 1, "Zarvex"},
    {effGetVendorString, 0, 0, Arg::Text, "", 0, 1, "Veltrona International"},
    {effGetProductString, 0, 0, Arg::Text, "", 0, 0, ""}, // buffer left as it was
    {effGetVendorVersion, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effVendorSpecific, kStCA, kWhee, Arg::None, "", 1.0f, 0, nullptr},
    {effVendorSpecific, 0, kWhee, Arg::None, "", 1.0f, 0, nullptr},
    {effCanDo, 0, 0, Arg::Text, "receiveVstMidiEvent", 0, 0, nullptr},
    {effCanDo, 0, 0, Arg::Text, "sendVstEvents", 0, 0, nullptr},
    {effCanDo, 0, 0, Arg::Text, "bypass", 0, 0, nullptr},
    {effGetTailSize, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetParameterProperties, 0, 0, Arg::Text, "", 0, 1, nullptr},
    {effGetParameterProperties, 5, 0, Arg::Text, "", 0, 1, nullptr},
    {effGetParameterProperties, 6, 0, Arg::Text, "", 0, 0, nullptr},
    {effGetParameterProperties, -1, 0, Arg::Text, "", 0, 0, nullptr},
    {effGetParameterProperties, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetVstVersion, 0, 0, Arg::None, "", 0, 2400, nullptr},
    {effEditKeyDown, 'a', 0, Arg::None, "", 0, 0, nullptr},
    {effEditKeyUp, 'a', 0, Arg::None, "", 0, 0, nullptr},
    {effGetMidiProgramName, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effGetCurrentMidiProgram, 0, 0, Arg::None, "", 0, -1, nullptr},
    {effGetMidiProgramCategory, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effHasMidiProgramsChanged, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetMidiKeyName, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effBeginSetProgram, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effEndSetProgram, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effShellGetNextPlugin, 0, 0, Arg::Text, "", 0, 0, nullptr},
    {effStartProcess, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effStopProcess, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetTotalSampleToProcess, 0, 12345, Arg::None, "", 0, 12345, nullptr},
    {effSetPanLaw, 0, 0, Arg::None, "", 0.5f, 0, nullptr},
    {effBeginLoadBank, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effBeginLoadProgram, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetProcessPrecision, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetProcessPrecision, 0, 1, Arg::None, "", 0, 0, nullptr},
    {effGetNumMidiInputChannels, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effGetNumMidiOutputChannels, 0, 0, Arg::None, "", 0, 0, nullptr},
    {80, 0, 0, Arg::None, "", 0, 0, nullptr},
    {effSetEditClipRect, 0, 0, Arg::Rect, "", 0, 1, nullptr},
    {effSetEditClipRect, 0, 0, Arg::None, "", 0, 0, nullptr},
    {5000, 0, 0, Arg::Text, "", 0, 0, nullptr},
};

// Runs the whole table on the fixture's single plug-in. The EXPECT checks let the loop go on after
// a wrong answer, so one bad row can make later rows that depend on its state fail as well; look
// at the first failure first.
TEST_F(PluginTest, EveryOpcodeGetsItsAnswer)
{
    // A zeroed byte buffer of the record's full size, so the fields not set below, the speakers
    // among them, read as zero.
    std::vector<unsigned char> stereo(sizeof(VstSpeakerArrangement), 0);
    auto* arrangement = reinterpret_cast<VstSpeakerArrangement*>(stereo.data());
    arrangement->numChannels = 2;
    arrangement->type = kSpeakerArrStereo;
    ERect rect{1, 2, 3, 4};

    for (const OpcodeRow& row : kRows)
    {
        char text[256];
        std::memset(text, '#', sizeof(text));
        // Copies the terminator too, so an empty input leaves a 0 in text[0] and '#' in the bytes
        // after it.
        std::strcpy(text, row.input);
        if (row.opcode == effGetProductString)
            text[0] = 0; // the untouched buffer then reads as empty
        // Starts at null again for each row, so an address left by an earlier effGetChunk cannot
        // satisfy the check at the end of the loop.
        void* chunk = nullptr;
        void* ptr = nullptr;
        // A copy, because the table is constant and the Stereo row needs an address that is known
        // only at run time.
        intptr_t value = row.value;
        switch (row.arg)
        {
        case Arg::None:
            break;
        case Arg::Text:
            ptr = text;
            break;
        case Arg::Chunk:
            ptr = &chunk;
            break;
        case Arg::Stereo:
            // The input arrangement travels as an integer in value and the output arrangement in
            // ptr; here both are the same record.
            value = reinterpret_cast<intptr_t>(arrangement);
            ptr = arrangement;
            break;
        case Arg::Rect:
            ptr = &rect;
            break;
        }
        EXPECT_EQ(host.dispatch(row.opcode, row.index, value, ptr, row.opt), row.answer)
            << "opcode " << row.opcode << " index " << row.index;
        if (row.text)
        {
            EXPECT_EQ(std::string(text), row.text) << "opcode " << row.opcode;
        }
        if (row.arg == Arg::Chunk)
        {
            EXPECT_NE(chunk, nullptr) << "opcode " << row.opcode;
        }
    }
}

// Expected contents of one VstParameterProperties record. The integer range is not listed, since
// it is checked only for the switch and is the same 0 to 1 there.
struct PropertiesCase
{
    int32_t index;
    const char* label;
    // Differs from the label only for "Feedback": its eight characters and a terminator do not fit
    // the eight-byte field, so "Feedbck" is expected.
    const char* shortLabel;
    int32_t flags;
    float step, smallStep, largeStep; // normalised
};

// The flags shared by the five stepped parameters; Shape has its own set.
constexpr int32_t kFloatStep = kVstParameterUsesFloatStep | kVstParameterSupportsDisplayIndex;

// What hosts build their controls from: Shape is an on/off switch, the others
// step through the description's steps (a large step is about a tenth).
TEST_F(PluginTest, ParameterPropertiesDescribeEachHostParameter)
{
    // Steps are fractions of the normalised range. Depth has 50 steps, so one step is 1/50 = 0.02
    // and a large step 5/50 = 0.1; Delay has 199, so its large step is 20/199, about 0.1005.
    const PropertiesCase cases[] = {
        {0, "Shape", "Shape",
         kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep |
             kVstParameterSupportsDisplayIndex,
         0, 0, 0},
        {1, "Rate", "Rate", kFloatStep, 1.0f / 1000, 1.0f / 1000, 100.0f / 1000},
        {2, "Depth", "Depth", kFloatStep, 1.0f / 50, 1.0f / 50, 5.0f / 50},
        {3, "Wet", "Wet", kFloatStep, 1.0f / 100, 1.0f / 100, 10.0f / 100},
        {4, "Feedback", "Feedbck", kFloatStep, 1.0f / 200, 1.0f / 200, 20.0f / 200},
        {5, "Delay", "Delay", kFloatStep, 1.0f / 199, 1.0f / 199, 20.0f / 199},
    };
    for (const PropertiesCase& c : cases)
    {
        VstParameterProperties p;
        // A non-zero pattern makes a field that the plug-in forgot to write show up as a wrong
        // value instead of passing as 0.
        std::memset(&p, 0x5A, sizeof(p));
        ASSERT_EQ(host.dispatch(effGetParameterProperties, c.index, 0, &p), 1) << c.index;
        EXPECT_STREQ(p.label, c.label) << c.index;
        EXPECT_STREQ(p.shortLabel, c.shortLabel) << c.index;
        // Compares the whole flag word, so an extra flag fails just like a missing one.
        EXPECT_EQ(p.flags, c.flags) << c.index;
        EXPECT_EQ(p.displayIndex, c.index);
        EXPECT_NEAR(p.stepFloat, c.step, 1e-7f) << c.index;
        EXPECT_NEAR(p.smallStepFloat, c.smallStep, 1e-7f) << c.index;
        EXPECT_NEAR(p.largeStepFloat, c.largeStep, 1e-6f) << c.index;
        if (c.flags & kVstParameterIsSwitch)
        {
            EXPECT_EQ(p.minInteger, 0);
            EXPECT_EQ(p.maxInteger, 1);
            EXPECT_EQ(p.stepInteger, 1);
            EXPECT_EQ(p.largeStepInteger, 1);
        }
        // Nothing of the host's old bytes is left in what the record names.
        EXPECT_EQ(p.category, 0);
        EXPECT_EQ(p.categoryLabel[0], 0);
    }

    // The editor's own entry and anything else: answer 0, the record untouched.
    for (int32_t index : {6, 7, -1, INT_MAX})
    {
        VstParameterProperties p;
        std::memset(&p, 0x5A, sizeof(p));
        // A byte copy taken before the call; comparing all bytes afterwards also catches a write
        // to a field that no other check reads.
        const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(&p),
                                                reinterpret_cast<unsigned char*>(&p) + sizeof(p));
        EXPECT_EQ(host.dispatch(effGetParameterProperties, index, 0, &p), 0) << index;
        EXPECT_EQ(std::memcmp(before.data(), &p, sizeof(p)), 0) << index;
    }
}

// A host lists every program by name and stays on the one it had.
TEST_F(PluginTest, ProgramNamesAreReadWithoutSwitching)
{
    host.setProgram(4);
    const char* const names[] = {
        "classic flanger", "slow flanger", "weeper",      "fast flanger", "up and down",
        "swirl",           "rotor spread", "black stomp", "blur",         "windmill"};
    // Forgets the calls recorded so far, including any that setProgram caused, so that the count
    // below covers the name queries alone.
    host.clearCalls();
    for (int32_t i = 0; i < 10; ++i)
    {
        char text[64];
        std::memset(text, '#', sizeof(text));
        EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, i, 0, text), 1) << i;
        EXPECT_STREQ(text, names[i]);
    }
    EXPECT_EQ(host.program(), 4);
    EXPECT_EQ(host.programName(), "up and down");
    // Reading names is no change a host must hear of.
    EXPECT_EQ(host.callCount(audioMasterAutomate), 0u);
    // A long name is cut to the documented length like the current program's.
    host.setProgramName(std::string(40, 'n'));
    // Moves away from program 4, so the query below reads the long name of a program that is not
    // the current one.
    host.setProgram(0);
    char text[64];
    std::memset(text, '#', sizeof(text));
    EXPECT_EQ(host.dispatch(effGetProgramNameIndexed, 4, 0, text), 1);
    EXPECT_EQ(std::string(text), std::string(24, 'n'));
}

// The query has to answer 0 and set both pointers to null.
TEST_F(PluginTest, SpeakerArrangementQueryAnswersNone)
{
    int sentinel = 0;
    // Both pointers start non-null, so finding null afterwards proves that the plug-in wrote them.
    // The address only serves as a marker and must never be read as an arrangement, because an int
    // is far smaller than one.
    VstSpeakerArrangement* input = reinterpret_cast<VstSpeakerArrangement*>(&sentinel);
    VstSpeakerArrangement* output = input;
    // Passes the addresses of the two pointers, one in value and one in ptr, not the pointers
    // themselves.
    EXPECT_EQ(host.dispatch(effGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&input), &output), 0);
    EXPECT_EQ(input, nullptr);
    EXPECT_EQ(output, nullptr);
}

// The editor's window opcodes: the answer says whether a rectangle came back.
TEST_F(PluginTest, EditorRectangleAnswerMatchesTheRectangle)
{
    ERect* rect = nullptr;
    intptr_t answer = host.dispatch(effEditGetRect, 0, 0, &rect);
    // Holds with or without an editor rectangle: a non-zero answer needs a pointer, and 0 needs
    // the pointer to stay null.
    EXPECT_EQ(answer != 0, rect != nullptr);
    if (rect)
    {
        EXPECT_GT(rect->right - rect->left, 0);
        EXPECT_GT(rect->bottom - rect->top, 0);
    }
    // Without a place to store the pointer the answer must be 0, whether or not the plug-in has a
    // rectangle.
    EXPECT_EQ(host.dispatch(effEditGetRect, 0, 0, nullptr), 0);
}

// Host buffers are only as long as the interface documents.
TEST_F(PluginTest, TextsKeepToTheDocumentedLengths)
{
    host.setProgramName(std::string(40, 'p'));
    // length counts the characters before the terminator.
    struct LengthCase
    {
        int32_t opcode;
        int32_t index;
        size_t length;
    };
    const LengthCase cases[] = {
        {effGetProgramName, 0, 24}, // 40 characters stored, 24 handed out
        {effGetParamName, 4, 8},    // "Feedback"
        {effGetEffectName, 0, 6},
        {effGetVendorString, 0, 22},
    };
    for (const LengthCase& c : cases)
    {
        char text[256];
        std::memset(text, '#', sizeof(text));
        host.dispatch(c.opcode, c.index, 0, text);
        EXPECT_EQ(std::strlen(text), c.length) << "opcode " << c.opcode;
        // The terminator sits at text[length], so the next byte must still hold the fill. For
        // "Feedback", text[8] is 0 and text[9] is '#'.
        EXPECT_EQ(text[c.length + 1], '#') << "opcode " << c.opcode << " wrote past its terminator";
    }
    std::vector<unsigned char> record = host.getChunk(true);
    // The program's name follows its six 4-byte values, hence offset 24. All 40 characters must be
    // there: the cut to 24 applies to the text handed out, not to the stored name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record[24])), std::string(40, 'p'));
}

// Bad input from a host: no effect, answer 0, no crash.
TEST_F(PluginTest, BadRequestsChangeNothing)
{
    // Reference copy of the whole bank. The later comparisons with it cover the values and names
    // of all ten programs at once.
    std::vector<unsigned char> before = host.getChunk(false);
    for (int32_t opcode :
         {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName,
          effGetChunk, effSetChunk, effSetSpeakerArrangement, effGetEffectName, effGetVendorString,
          effGetProductString, effCanDo, effSetEditClipRect})
        EXPECT_EQ(host.dispatch(opcode, 0, 880, nullptr), 0) << "opcode " << opcode;
    EXPECT_EQ(host.dispatch(effString2Parameter, 0, 0, nullptr), 1); // a null text is accepted and ignored

    for (int32_t index : {-1, 7, 100, INT_MAX})
    {
        // The setter has no answer to check; the bank comparison further down shows that no stored
        // value was changed.
        host.setParameter(index, 0.5f);
        EXPECT_EQ(host.getParameter(index), 0.0f);
        // Starts with a visible character, so the empty string expected below proves that the
        // plug-in cleared the buffer and did not just return.
        char text[256] = "x";
        host.dispatch(effGetParamName, index, 0, text);
        EXPECT_STREQ(text, "");
    }
    for (intptr_t program : {static_cast<intptr_t>(-1), static_cast<intptr_t>(10),
                             static_cast<intptr_t>(INT_MAX), static_cast<intptr_t>(INT64_MAX)})
        host.dispatch(effSetProgram, 0, program);
    // Still the program that a newly started plug-in is on, so none of the four values was taken,
    // wrapped or clamped to another program.
    EXPECT_EQ(host.program(), 0);

    unsigned char bytes[8] = {};
    EXPECT_EQ(host.dispatch(effSetChunk, 0, 0, bytes), 0);
    // The negative size is minus one program record. Taken as unsigned it would become a huge
    // length and read far past these eight bytes.
    EXPECT_EQ(host.dispatch(effSetChunk, 0, -88, bytes), 0);
    EXPECT_EQ(host.getChunk(false), before);

    // A short chunk overwrites only what it holds; a huge one is cut to the bank.
    const unsigned char one[4] = {0x3F, 0x80, 0x00, 0x00};
    host.setChunk(one, 3, false); // three bytes of 1.0f: 3F8000 then the old last byte 00
    EXPECT_EQ(host.parameterDisplay(0), "Tri");
    // The name starts at byte 24 of the record, well beyond the three bytes given, so it has to
    // survive.
    EXPECT_EQ(host.programName(), "classic flanger");
    // One MiB, of which the first 880 bytes are the saved bank and the rest zeros. Getting the
    // same bank back shows that the excess is ignored.
    std::vector<unsigned char> huge(1 << 20, 0);
    std::memcpy(huge.data(), before.data(), before.size());
    host.setChunk(huge.data(), huge.size(), false);
    EXPECT_EQ(host.getChunk(false), before);
    // The saved bank also undoes the three-byte change above, which had switched this parameter's
    // display to "Tri".
    EXPECT_EQ(host.parameterDisplay(0), "Sin");
}

} // namespace
