// zarvex-render with the real module: latency, exact pass-through at Wet 0, the
// listing, and preset files of the plug-in's own chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "RenderTestSupport.h"
#include "render/PresetFile.h"
#include "vst/AEffect.h"

using namespace rendertest;

namespace
{

constexpr size_t kLatency = 1024;
// Well above the latency: with 1024 frames of delay, 3976 frames of signal are still left to
// compare.
constexpr size_t kFrames = 5000;
const int32_t kZarvexId = fourCharCode('Z', 'V', 'X', 'Q');

class RealModuleTest : public RenderFilesTest
{
  protected:
    // Puts the module in front of the caller's arguments. withFiles is false for runs that only
    // list, save a preset or take a screenshot, with no audio to read or write.
    RunResult render(std::vector<std::string> args, bool withFiles = true)
    {
        args.insert(args.begin(), {"--plugin", ZARVEX_MODULE});
        return renderFiles(args, withFiles);
    }

    // Requires bit-exact samples: frame n of out is frame n - delay of in, and silence before
    // that. With 1024, out[1024] must equal in[0]; with 0 the two must be identical. The lengths
    // must match too, so a delayed output lacks the last delay frames of the input.
    static void expectDelayed(const Audio& in, const Audio& out, size_t delay)
    {
        ASSERT_EQ(out.channels, in.channels);
        ASSERT_EQ(out.frames(), in.frames());
        for (size_t n = 0; n < out.frames(); ++n)
            for (int c = 0; c < in.channels; ++c)
                ASSERT_EQ(out.at(n, c), n >= delay ? in.at(n - delay, c) : 0.0f)
                    << "frame " << n << " ch " << c;
    }
};

// One combination of channel count, block size and --layout value to render with.
struct ShapeCase
{
    int channels;
    int block;
    const char* layout;
};

void PrintTo(const ShapeCase& c, std::ostream* os)
{
    *os << c.channels << " channels, block " << c.block << ", layout " << c.layout;
}

// The fixture already brings googletest's Test base, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class RealModuleShapeTest : public RealModuleTest, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(RealModuleShapeTest, WetZeroIsTheInputDelayedByExactly1024Frames)
{
    Audio in = testSignal(GetParam().channels, 48000, kFrames);
    writeWav(input, in);
    const std::string block = std::to_string(GetParam().block);

    // Keeping the latency and asking for no tail leaves the plug-in's own delay visible in an
    // output as long as the input.
    RunResult raw = render(
        {"--set", "Wet=0", "--block", block, "--layout", GetParam().layout, "--keep-latency", "--tail", "0"});
    ASSERT_EQ(raw.code, 0) << raw.err;
    expectDelayed(in, readWav(output), kLatency);

    // By default the tool removes the latency, so the same file, now overwritten, must equal the
    // input from the first frame to the last.
    RunResult compensated = render({"--set", "Wet=0", "--block", block, "--layout", GetParam().layout});
    ASSERT_EQ(compensated.code, 0) << compensated.err;
    expectDelayed(in, readWav(output), 0);
}

// The blocks lie below, at and above the 1024 frames of latency. Some do not divide the 5000
// frames: 777 leaves a last block of 338, 4096 one of 904.
INSTANTIATE_TEST_SUITE_P(ChannelsBlocksLayouts, RealModuleShapeTest,
                         ::testing::Values(ShapeCase{1, 100, "none"}, ShapeCase{2, 1024, "none"},
                                           ShapeCase{2, 512, "stereo"}, ShapeCase{6, 4096, "none"},
                                           ShapeCase{6, 777, "5.1"}),
                         [](const auto& info)
                         {
                             std::string layout = info.param.layout;
                             // The dot of "5.1" is not allowed in a test name, so that case
                             // becomes 6ch_block777_surround.
                             return std::to_string(info.param.channels) + "ch_block" +
                                    std::to_string(info.param.block) + "_" +
                                    (layout == "5.1" ? std::string("surround") : layout);
                         });

TEST_F(RealModuleTest, ListShowsTheTenProgramsAndSixParameters)
{
    RunResult r = render({"--list"}, false);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Programs (10)"), std::string::npos) << r.out;
    for (const char* name : {"classic flanger", "slow flanger", "weeper", "fast flanger", "up and down",
                             "swirl", "rotor spread", "black stomp", "blur", "windmill"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_NE(r.out.find("Parameters (6)"), std::string::npos);
    for (const char* name : {"(LfoShape)", "(LfoRate)", "(LfoDepth)", "(Wet)", "(FeedBack)", "(Delay)"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    // The first program's shape is the sine.
    EXPECT_NE(r.out.find("Sin"), std::string::npos);
}

TEST_F(RealModuleTest, TheFirstProgramFlangesTheInput)
{
    Audio in = testSignal(2, 44100, kFrames);
    writeWav(input, in);
    ASSERT_EQ(render({"--tail", "0"}).code, 0);
    Audio out = readWav(output);
    // The loop below indexes both sample vectors by the input's size, so the lengths must agree
    // first.
    ASSERT_EQ(out.frames(), in.frames());
    double difference = 0.0;
    for (size_t i = 0; i < in.samples.size(); ++i)
        difference += std::fabs(out.samples[i] - in.samples[i]);
    // Mean absolute change per sample. An untouched signal would give 0, and since the latency is
    // compensated here, a mere shift cannot account for the difference.
    EXPECT_GT(difference / static_cast<double>(in.samples.size()), 1e-3);
}

TEST_F(RealModuleTest, ProgramPresetRendersLikeTheProgram)
{
    Audio in = testSignal(2, 44100, kFrames);
    writeWav(input, in);
    const std::string fxp = dir + "/weeper.fxp";
    ASSERT_EQ(render({"--program", "weeper", "--save-preset", fxp}, false).code, 0);
    std::string bytes = readBytes(fxp);
    render::PresetData preset =
        render::decodePreset(std::vector<unsigned char>(bytes.begin(), bytes.end()), kZarvexId, fxp);
    // One program's record, a tenth of the 880-byte bank.
    EXPECT_EQ(preset.chunk.size(), 88u);
    EXPECT_EQ(preset.name, "weeper");
    EXPECT_EQ(preset.count, 6); // a program file carries the parameter count
    // The record's name field starts at byte 24.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&preset.chunk[24])), "weeper");

    ASSERT_EQ(render({"--program", "weeper"}).code, 0);
    // Both renders write to the same output path, so the first result has to be read before the
    // second run replaces it.
    std::string direct = readBytes(output);
    ASSERT_EQ(render({"--preset", fxp}).code, 0);
    EXPECT_EQ(readBytes(output), direct);
}

TEST_F(RealModuleTest, BankWrittenByUsLoadsBackToTheSame880Bytes)
{
    const std::string first = dir + "/first.fxb", second = dir + "/second.fxb";
    ASSERT_EQ(render({"--program", "3", "--set", "Delay=7", "--save-preset", first}, false).code, 0);
    // This run names neither a program nor a parameter, so program 3 and the changed Delay can
    // reach the second file only through the first.
    ASSERT_EQ(render({"--preset", first, "--save-preset", second}, false).code, 0);
    std::string a = readBytes(first);
    EXPECT_EQ(a.size(), render::kBankHeaderSize + 880);
    EXPECT_EQ(a, readBytes(second));
    render::PresetData bank =
        render::decodePreset(std::vector<unsigned char>(a.begin(), a.end()), kZarvexId, first);
    // In a bank this field counts programs, whereas a program file holds the parameter count, 6,
    // in it.
    EXPECT_EQ(bank.count, 10);
    EXPECT_EQ(bank.currentProgram, 3);
}

TEST_F(RealModuleTest, ABankOfTheWrongSizeIsRefused)
{
    // The input is valid, so the refusal can only come from the preset.
    writeWav(input, testSignal(1, 44100, 100));
    render::PresetData bank;
    bank.isBank = true;
    bank.pluginId = kZarvexId;
    bank.count = 10;
    // Four bytes short of 880. encodePreset writes a header that fits this size, so the file
    // itself is well formed and only the comparison with the plug-in's own bank size can reject
    // it.
    bank.chunk.assign(876, 0);
    std::vector<unsigned char> bytes = render::encodePreset(bank);
    const std::string fxb = dir + "/short.fxb";
    std::ofstream(fxb, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    RunResult r = render({"--preset", fxb});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("holds a 876-byte bank; the plug-in's are 880 bytes"), std::string::npos) << r.err;
    // The refusal must come before any output file is left behind.
    EXPECT_FALSE(fileExists(output));
}

// Joins four bytes, highest first: 0, 0, 0, 189 gives 189. The cast matters because char may be
// signed, and a byte of 0x80 or more would then spread ones over the upper bits. The caller makes
// sure that offset + 4 lies within bytes.
uint32_t bigEndianAt(const std::string& bytes, size_t offset)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return v;
}

TEST_F(RealModuleTest, ScreenshotIsAPngOfTheEditorThatFollowsTheProgram)
{
    const std::string first = dir + "/first.png", fast = dir + "/fast.png";
    RunResult r = render({"--screenshot", first}, false);
    ASSERT_EQ(r.code, 0) << r.err;
    std::string png = readBytes(first);
    // The checks below read up to byte 23, the end of the height.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // After the 8-byte signature and a 4-byte chunk length comes the type of the first chunk, then
    // the width at 16 and the height at 20.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The editor is as large as its background bitmap.
    EXPECT_EQ(bigEndianAt(png, 16), 189u);
    EXPECT_EQ(bigEndianAt(png, 20), 250u);
    EXPECT_FALSE(fileExists(first + ".partial"));

    // Other knob positions and field texts give another picture.
    ASSERT_EQ(render({"--program", "fast flanger", "--screenshot", fast}, false).code, 0);
    EXPECT_NE(readBytes(fast), png);
}

TEST_F(RealModuleTest, ScreenshotThatCannotBeWrittenLeavesNothing)
{
    // The directory "missing" is never created, so the file cannot be opened for writing. The tool
    // must then fail with code 1 and a single line of error, and leave neither the picture nor its
    // ".partial" file.
    const std::string shot = dir + "/missing/editor.png";
    RunResult r = render({"--screenshot", shot}, false);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_FALSE(fileExists(shot));
    EXPECT_FALSE(fileExists(shot + ".partial"));
}

} // namespace
