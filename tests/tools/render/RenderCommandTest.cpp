// zarvex-render's command line against the fake delay module, whose output is
// known exactly: the input delayed by 1024 frames, times 1 - Wet/100.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/PresetFile.h"
#include "vst/AEffect.h"

using namespace rendertest;

namespace
{

// Must equal the fake module's delay, because the raw stream is compared with the input shifted by
// exactly this many frames.
constexpr size_t kLatency = 1024;
constexpr size_t kFrames = 3000; // not a multiple of any block size used

// Each test writes its input into the scratch folder, runs the command line in this process and
// compares the output file with a computed expectation. FAKE_DELAY_MODULE is a macro that has to
// be defined by the build.
class RenderCommandTest : public RenderFilesTest
{
  protected:
    // Runs with the fake module and the given arguments before INPUT OUTPUT.
    RunResult render(std::vector<std::string> args, bool withFiles = true)
    {
        // The default module is added only when the arguments bring none, so a case such as
        // MissingModule can name its own.
        if (std::find(args.begin(), args.end(), "--plugin") == args.end())
            args.insert(args.begin(), {"--plugin", FAKE_DELAY_MODULE});
        return renderFiles(args, withFiles);
    }

    // out[n] == gain * in[n - delay], with silence before the input and after it.
    static void expectDelayed(const Audio& in, const Audio& out, size_t delay, float gain)
    {
        // A failed ASSERT leaves only this helper, not the calling test. Stopping here matters
        // because the loop below indexes both signals with the input's channel count.
        ASSERT_EQ(out.channels, in.channels);
        ASSERT_EQ(out.sampleRate, in.sampleRate);
        // The loop runs over the output's frames and does not compare the lengths. Tests for which
        // the length matters check frames() themselves.
        for (size_t n = 0; n < out.frames(); ++n)
            for (int c = 0; c < in.channels; ++c)
            {
                // With a delay of 1024, frame 1023 must be 0 and frame 1024 must be gain times
                // input frame 0. The test n >= delay comes first because n - delay is unsigned and
                // would wrap to a huge index. The comparison is exact: Wet 25, 50 and 75 give the
                // gains 0.75, 0.5 and 0.25, which a float holds without rounding.
                float expected = (n >= delay && n - delay < in.frames()) ? gain * in.at(n - delay, c) : 0.0f;
                ASSERT_EQ(out.at(n, c), expected) << "frame " << n << " channel " << c;
            }
    }
};

// One run shape: the channel count of the input and the value given to --block.
struct ShapeCase
{
    int channels;
    int block;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.channels << " channels, block " << c.block;
}

// The fixture already derives from testing::Test, so only the parameter interface is mixed in.
// TestWithParam would bring in a second Test base.
class RenderShapeTest : public RenderCommandTest, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(RenderShapeTest, KeepLatencyGivesTheRawStreamAndDefaultCompensatesIt)
{
    Audio in = testSignal(GetParam().channels, 44100, kFrames);
    writeWav(input, in);
    const std::string block = std::to_string(GetParam().block);

    // A fixed tail of 0: the raw stream is as long as the input.
    RunResult raw = render({"--block", block, "--keep-latency", "--tail", "0"});
    ASSERT_EQ(raw.code, 0) << raw.err;
    // Read now, because the second run writes to the same path.
    Audio rawOut = readWav(output);
    // The raw stream of 3000 frames holds 1024 silent ones and then the first 1976 of the input;
    // the last 1024 input frames are not in it.
    EXPECT_EQ(rawOut.frames(), kFrames);
    expectDelayed(in, rawOut, kLatency, 1.0f);

    RunResult compensated = render({"--block", block});
    ASSERT_EQ(compensated.code, 0) << compensated.err;
    Audio out = readWav(output);
    EXPECT_EQ(out.frames(), kFrames);
    // Same length and no shift: the silent start has to be dropped, and the input's last 1024
    // frames have to be fetched from the plug-in after the input has ended.
    expectDelayed(in, out, 0, 1.0f);
    EXPECT_TRUE(raw.err.empty() && compensated.err.empty()) << "no progress when not on a terminal";
}

// The block sizes cover a single frame, sizes that do not divide the 3000 frames, one equal to the
// latency (1024) and one larger than the whole input (4096).
INSTANTIATE_TEST_SUITE_P(ChannelsAndBlocks, RenderShapeTest,
                         ::testing::Values(ShapeCase{1, 1}, ShapeCase{1, 512}, ShapeCase{2, 100},
                                           ShapeCase{2, 1024}, ShapeCase{6, 4096}, ShapeCase{6, 333}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // name is put together as, for example, "2ch_block100".
                             return std::to_string(info.param.channels) + "ch_block" +
                                    std::to_string(info.param.block);
                         });

TEST_F(RenderCommandTest, TailAppendsTheFlushedEnd)
{
    // At 8000 Hz the tail of 0.25 seconds is exactly 2000 frames.
    Audio in = testSignal(2, 8000, kFrames);
    writeWav(input, in);
    ASSERT_EQ(render({"--tail", "0.25"}).code, 0);
    Audio out = readWav(output);
    EXPECT_EQ(out.frames(), kFrames + 2000);
    // Frames 3000 to 4999 lie behind the input and are expected to be silent.
    expectDelayed(in, out, 0, 1.0f);

    // The raw stream grows by the tail as well and shows the input's last frames.
    ASSERT_EQ(render({"--tail", "0.25", "--keep-latency"}).code, 0);
    Audio raw = readWav(output);
    EXPECT_EQ(raw.frames(), kFrames + 2000);
    // The 5000 frames are 1024 silent ones, all 3000 input frames and 976 silent ones.
    expectDelayed(in, raw, kLatency, 1.0f);
}

TEST_F(RenderCommandTest, SetReachesThePlugInByHostOrDescriptionName)
{
    Audio in = testSignal(2, 44100, kFrames);
    writeWav(input, in);
    // The last spelling has blanks around the sign and a decimal comma; all three mean Wet 50 and
    // therefore half the level.
    for (const char* set : {"Wet=50", "wet=50", "WET = 50,0"})
    {
        RunResult r = render({"--set", set});
        ASSERT_EQ(r.code, 0) << set << ": " << r.err;
        expectDelayed(in, readWav(output), 0, 0.5f);
    }
    // Later settings win; Depth does not change the fake's output.
    ASSERT_EQ(render({"--set", "Wet=50", "--set", "LfoDepth=3", "--set", "wet=75"}).code, 0);
    // "Wet" and "wet" are the same parameter. The last value, 75, gives 1 - 0.75 = 0.25; had the
    // first one won, the gain would be 0.5.
    expectDelayed(in, readWav(output), 0, 0.25f);
}

TEST_F(RenderCommandTest, ProgramByNumberOrName)
{
    Audio in = testSignal(1, 44100, kFrames);
    writeWav(input, in);
    // Program numbers start at 0, so 2 is "third". Its gain of 0.75 corresponds to a Wet of 25,
    // which tells it apart from the first program with gain 1.
    for (const char* program : {"2", "third", "THIRD"})
    {
        ASSERT_EQ(render({"--program", program}).code, 0) << program;
        expectDelayed(in, readWav(output), 0, 0.75f);
    }
    ASSERT_EQ(render({"--program", "first"}).code, 0);
    expectDelayed(in, readWav(output), 0, 1.0f);
}

TEST_F(RenderCommandTest, LayoutsThatFitTheInput)
{
    Audio stereo = testSignal(2, 44100, kFrames);
    writeWav(input, stereo);
    ASSERT_EQ(render({"--layout", "stereo"}).code, 0);
    expectDelayed(stereo, readWav(output), 0, 1.0f);

    // The test signal differs on every channel, so channels swapped on the way through the 5.1
    // layout would be noticed.
    Audio six = testSignal(6, 44100, kFrames);
    writeWav(input, six);
    ASSERT_EQ(render({"--layout", "5.1"}).code, 0);
    expectDelayed(six, readWav(output), 0, 1.0f);
}

TEST_F(RenderCommandTest, ListShowsProgramsAndParameters)
{
    // Listing has to succeed without any audio file, hence false for withFiles.
    RunResult r = render({"--list"}, false);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Programs (3)"), std::string::npos) << r.out;
    for (const char* name : {"first", "second", "third"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_NE(r.out.find("Parameters (6)"), std::string::npos);
    // Host name, display with label, description name.
    EXPECT_NE(r.out.find("Wet         wet %"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(FeedBack)"), std::string::npos);
}

// One faulty command line and a part of the message it must produce. The arguments are fixed
// before any test runs, when the scratch folder is not known yet, so they write DIR in its place.
// channels comes last with a default so that most cases can leave it out.
struct BadCase
{
    const char* label;
    std::vector<std::string> args;
    const char* message;
    int channels = 1;
};

void PrintTo(const BadCase& c, std::ostream* os)
{
    *os << c.label;
}

class RenderBadInputTest : public RenderCommandTest, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(RenderBadInputTest, OneClearLineNonZeroExitAndNoOutput)
{
    // The input is valid in every case except for its channel count where a case sets one, so the
    // refusal comes from the arguments under test.
    writeWav(input, testSignal(GetParam().channels, 44100, 100));
    // The temporary stream closes the file at the end of this statement, before the command line
    // runs.
    std::ofstream(dir + "/text.wav") << "this is not audio";
    std::vector<std::string> args;
    for (std::string a : GetParam().args)
    {
        // Only a whole "DIR" or a leading "DIR/" is replaced. substr(3) keeps the slash, so
        // "DIR/none.so" becomes the folder followed by "/none.so".
        if (a == "DIR")
            a = dir;
        else if (a.rfind("DIR/", 0) == 0)
            a = dir + a.substr(3);
        args.push_back(a);
    }
    // Cases that name their own files come without the default pair.
    bool ownFiles = !args.empty() && args.back().find(".wav") != std::string::npos;
    // Only the last argument decides. "DIR/none.so" and "DIR/editor.png" still get the default
    // pair, and so does SevenChannels, whose empty list must not reach back().
    RunResult r = render(args, !ownFiles);
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    // rfind with start position 0 can match only at the beginning, so this tests the prefix.
    EXPECT_EQ(r.err.rfind("zarvex-render: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(output));
    EXPECT_FALSE(fileExists(output + ".partial"));
}

// Several cases sit right at a limit: program 3 with the numbers 0 to 2 in use, and 7 channels
// where 6 is the most. The layout cases use an input with too few channels, 1 for stereo and 2 for
// 5.1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderBadInputTest,
    ::testing::Values(
        BadCase{"MissingInput", {"DIR/none.wav", "DIR/out.wav"}, "cannot read"},
        BadCase{"NotAudio", {"DIR/text.wav", "DIR/out.wav"}, "cannot read"},
        BadCase{"UnknownParameter", {"--set", "Bogus=1"}, "unknown parameter 'Bogus'"},
        BadCase{"ValueNotANumber", {"--set", "Wet=abc"}, "is not a number"},
        BadCase{
            "UnitWhereTheParameterHasNone", {"--set", "Delay=5ms"}, "Delay takes a number without a unit"},
        BadCase{"WrongUnit", {"--set", "Wet=5ms"}, "Wet is in %, not ms"},
        BadCase{"ValueInfinite", {"--set", "Wet=inf"}, "is not a number"},
        BadCase{"ValueNaN", {"--set", "Wet=nan"}, "is not a number"},
        BadCase{"SetWithoutValue", {"--set", "Wet"}, "NAME=VALUE"},
        BadCase{"UnknownProgram", {"--program", "nosuch"}, "unknown program 'nosuch'"},
        BadCase{"ProgramOutOfRange", {"--program", "3"}, "program 3 does not exist"},
        BadCase{"SevenChannels", {}, "takes 1 to 6", 7},
        BadCase{"LayoutNeedsStereo", {"--layout", "stereo"}, "needs a 2-channel input"},
        BadCase{"LayoutNeeds51", {"--layout", "5.1"}, "needs a 6-channel input", 2},
        BadCase{"UnknownLayout", {"--layout", "quad"}, "unknown layout"},
        BadCase{"ZeroBlock", {"--block", "0"}, "see --help"},
        BadCase{"NegativeTail", {"--tail", "-1"}, "see --help"},
        BadCase{"MissingModule", {"--plugin", "DIR/none.so"}, "cannot start the plug-in"},
        BadCase{"OutputFolderMissing", {"DIR/in.wav", "DIR/no/out.wav"}, "cannot write"},
        BadCase{"OnlyInput", {"DIR/in.wav"}, "give an INPUT and an OUTPUT"},
        BadCase{"ScreenshotWithoutEditor", {"--screenshot", "DIR/editor.png"}, "has no editor to show"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RenderCommandTest, AFailedRunKeepsAnEarlierOutput)
{
    writeWav(input, testSignal(1, 44100, 100));
    // Scratch folders start empty, so the earlier output is planted here. The unknown parameter
    // has to be noticed before this file is replaced or removed.
    std::ofstream(output) << "earlier";
    RunResult r = render({"--set", "Nope=1"});
    EXPECT_EQ(r.code, 1);
    std::ifstream in(output);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "earlier");
}

TEST_F(RenderCommandTest, ProgramPresetRoundTrip)
{
    Audio in = testSignal(2, 44100, kFrames);
    writeWav(input, in);
    const std::string fxp = dir + "/half.fxp";
    // Saving alone needs no audio files.
    RunResult saved = render({"--program", "third", "--set", "Wet=50", "--save-preset", fxp}, false);
    ASSERT_EQ(saved.code, 0) << saved.err;

    const std::string text = readBytes(fxp);
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    // Decoding is told which plug-in id to expect, here the fake's 'FkDl'; a file with another id
    // is refused, as ForeignPlugIn shows.
    render::PresetData preset = render::decodePreset(bytes, fourCharCode('F', 'k', 'D', 'l'), fxp);
    EXPECT_FALSE(preset.isBank);
    EXPECT_EQ(preset.name, "third");
    EXPECT_EQ(preset.pluginVersion, 3);
    // Six parameters of 4 bytes each make 24, so the value with index 3 starts at byte 12.
    ASSERT_EQ(preset.chunk.size(), 24u);
    // Wet (index 3) is 50.0f, big-endian 42 48 00 00.
    EXPECT_EQ(std::vector<unsigned char>(preset.chunk.begin() + 12, preset.chunk.begin() + 16),
              (std::vector<unsigned char>{0x42, 0x48, 0x00, 0x00}));

    // Loaded into the first program of a fresh instance, it halves the output.
    ASSERT_EQ(render({"--preset", fxp}).code, 0);
    // The first program alone has gain 1, so the 0.5 can come only from the preset.
    expectDelayed(in, readWav(output), 0, 0.5f);
}

TEST_F(RenderCommandTest, BankPresetRoundTripKeepsEveryByte)
{
    Audio in = testSignal(1, 44100, kFrames);
    writeWav(input, in);
    // The extension picks the format: .fxb stores the whole bank, .fxp a single program.
    const std::string first = dir + "/first.fxb", second = dir + "/second.fxb";
    ASSERT_EQ(render({"--program", "1", "--set", "Wet=50", "--save-preset", first}, false).code, 0);
    ASSERT_EQ(render({"--preset", first, "--save-preset", second}, false).code, 0);
    const std::string bytesA = readBytes(first), bytesB = readBytes(second);
    // The chunk is three programs of 24 bytes each, 72 in all.
    EXPECT_EQ(bytesA.size(), render::kBankHeaderSize + 72);
    // The second file comes from a new instance that knows only the first file, so a field lost
    // while loading or saving would show up as a difference.
    EXPECT_EQ(bytesA, bytesB);

    // The bank brings its current program along: program 1 with Wet 50.
    ASSERT_EQ(render({"--preset", first}).code, 0);
    expectDelayed(in, readWav(output), 0, 0.5f);
    // The third program keeps its own values.
    ASSERT_EQ(render({"--preset", first, "--program", "2"}).code, 0);
    // The result also fixes the order: --program is applied after the preset. Otherwise the bank's
    // own program 1 would be playing with gain 0.5.
    expectDelayed(in, readWav(output), 0, 0.75f);
}

// breakIt is a plain function pointer, so the lambdas in the table must not capture anything.
struct BrokenPreset
{
    const char* label;
    const char* message;
    // Turns a valid program file of the fake into the broken one.
    void (*breakIt)(std::vector<unsigned char>&);
};

void PrintTo(const BrokenPreset& c, std::ostream* os)
{
    *os << c.label;
}

class RenderBrokenPresetTest : public RenderCommandTest, public ::testing::WithParamInterface<BrokenPreset>
{
};

// A valid file is built first and then damaged in one respect, so the expected message can be
// traced to that change.
TEST_P(RenderBrokenPresetTest, IsRejectedAndChangesNothing)
{
    writeWav(input, testSignal(1, 44100, 100));
    render::PresetData preset;
    preset.pluginId = fourCharCode('F', 'k', 'D', 'l');
    preset.count = 3;
    // 24 bytes is the size of one program of the fake, so the chunk length is not a reason for
    // refusal unless a case changes it.
    preset.chunk.assign(24, 0);
    std::vector<unsigned char> bytes = render::encodePreset(preset);
    GetParam().breakIt(bytes);
    const std::string fxp = dir + "/broken.fxp";
    std::ofstream(fxp, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    // Saving is requested along with loading: a run that rejects its preset must write neither the
    // audio file nor the new preset.
    const std::string saved = dir + "/saved.fxp";
    RunResult r = render({"--preset", fxp, "--save-preset", saved});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(output));
    EXPECT_FALSE(fileExists(saved));
}

// The edits follow the preset layout: the file's magic at byte 0, the kind at 8 to 11 and the
// plug-in id at 16 to 19. The header with the chunk length takes 60 bytes, so a resize to 40 cuts
// into the header, while removing 5 of the 84 bytes cuts into the chunk.
INSTANTIATE_TEST_SUITE_P(
    Files, RenderBrokenPresetTest,
    ::testing::Values(
        BrokenPreset{"ForeignPlugIn", "another plug-in (id 'ABCD'",
                     [](std::vector<unsigned char>& b)
                     { b[16] = 'A', b[17] = 'B', b[18] = 'C', b[19] = 'D'; }},
        BrokenPreset{"Truncated", "truncated", [](std::vector<unsigned char>& b) { b.resize(b.size() - 5); }},
        BrokenPreset{"TruncatedHeader", "truncated", [](std::vector<unsigned char>& b) { b.resize(40); }},
        BrokenPreset{"TrailingBytes", "wrong size", [](std::vector<unsigned char>& b) { b.push_back(0); }},
        BrokenPreset{"NotAPreset", "not a VST preset", [](std::vector<unsigned char>& b) { b[0] = 'X'; }},
        BrokenPreset{"ParameterPreset", "single parameter values",
                     [](std::vector<unsigned char>& b) { b[8] = 'F', b[9] = 'x', b[10] = 'C', b[11] = 'k'; }},
        BrokenPreset{"ChunkOfWrongLength", "holds a 20-byte program",
                     [](std::vector<unsigned char>& b)
                     {
                         // A consistent file whose chunk is 4 bytes short of the plug-in's.
                         b.resize(b.size() - 4);
                         // Last byte of the big-endian size at bytes 4 to 7, which counts what
                         // follows it: 84 - 8 = 76 becomes 72, so no borrow is needed.
                         b[7] = static_cast<unsigned char>(b[7] - 4);
                         // Last byte of the big-endian chunk length at bytes 56 to 59, lowered
                         // from 24 to 20. With both sizes adjusted, only the comparison with the
                         // plug-in's own program size can fail.
                         b[59] = 20;
                     }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(RenderCommandTest, PresetNameNeedsAKnownExtension)
{
    RunResult r = render({"--save-preset", dir + "/state.txt"}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(".fxp (one program) or .fxb (bank)"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(dir + "/state.txt"));
}

} // namespace
