// The preset file layout, byte for byte, and its checks.
#include "render/PresetFile.h"

#include <gtest/gtest.h>

#include "render/RenderChoices.h"
#include "vst/AEffect.h"

namespace
{

using render::PresetData;

// The four bytes of v, highest first, as the file stores its numbers: be(57) is 0, 0, 0, 57.
std::vector<unsigned char> be(uint32_t v)
{
    return {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
}

// Copies size bytes from offset without a bounds check, so the tests assert the length of the file
// before they slice it.
std::vector<unsigned char> slice(const std::vector<unsigned char>& b, size_t offset, size_t size)
{
    return std::vector<unsigned char>(b.begin() + static_cast<long>(offset),
                                      b.begin() + static_cast<long>(offset + size));
}

const int32_t kId = fourCharCode('Z', 'V', 'X', 'Q');

TEST(PresetFileTest, ProgramFileLayout)
{
    PresetData p;
    p.pluginId = kId;
    p.pluginVersion = 1;
    p.count = 6; // parameters, in a program file
    p.name = "classic flanger";
    p.chunk = {1, 2, 3, 4, 5};
    std::vector<unsigned char> b = render::encodePreset(p);
    // A program header takes 60 bytes and the chunk follows at once. This has to be an ASSERT,
    // because the lines below index into b.
    ASSERT_EQ(b.size(), 60u + 5u);
    EXPECT_EQ(slice(b, 0, 4), (std::vector<unsigned char>{'C', 'c', 'n', 'K'}));
    // The size field leaves out the magic and itself, 8 bytes together, so a 65-byte file says 57.
    EXPECT_EQ(slice(b, 4, 4), be(65 - 8));
    EXPECT_EQ(slice(b, 8, 4), (std::vector<unsigned char>{'F', 'P', 'C', 'h'}));
    EXPECT_EQ(slice(b, 12, 4), be(1));
    EXPECT_EQ(slice(b, 16, 4), (std::vector<unsigned char>{'Z', 'V', 'X', 'Q'}));
    EXPECT_EQ(slice(b, 20, 4), be(1));
    EXPECT_EQ(slice(b, 24, 4), be(6));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[28])), "classic flanger");
    // The name field covers bytes 28 to 55. Its last byte stays zero, so reading it as a C string
    // ends inside the field.
    EXPECT_EQ(b[28 + 27], 0);
    EXPECT_EQ(slice(b, 56, 4), be(5));
    EXPECT_EQ(slice(b, 60, 5), p.chunk);

    PresetData back = render::decodePreset(b, kId, "x.fxp");
    EXPECT_FALSE(back.isBank);
    EXPECT_EQ(back.name, p.name);
    EXPECT_EQ(back.count, 6);
    EXPECT_EQ(back.chunk, p.chunk);
}

TEST(PresetFileTest, BankFileLayoutWithCurrentProgram)
{
    PresetData p;
    p.isBank = true;
    p.pluginId = kId;
    p.pluginVersion = 7;
    p.count = 10;
    p.currentProgram = 4;
    p.chunk.assign(880, 0xAB);
    std::vector<unsigned char> b = render::encodePreset(p);
    ASSERT_EQ(b.size(), 160u + 880u);
    // 160 header bytes less 8, plus the 880 of the chunk: 1032.
    EXPECT_EQ(slice(b, 4, 4), be(160 - 8 + 880));
    EXPECT_EQ(slice(b, 8, 4), (std::vector<unsigned char>{'F', 'B', 'C', 'h'}));
    EXPECT_EQ(slice(b, 12, 4), be(2));
    EXPECT_EQ(slice(b, 20, 4), be(7));
    // A bank keeps its current program where a program file starts its name, followed by 124 zero
    // bytes up to the chunk size at 156.
    EXPECT_EQ(slice(b, 28, 4), be(4));
    EXPECT_EQ(slice(b, 32, 124), std::vector<unsigned char>(124, 0));
    EXPECT_EQ(slice(b, 156, 4), be(880));

    PresetData back = render::decodePreset(b, kId, "x.fxb");
    EXPECT_TRUE(back.isBank);
    EXPECT_EQ(back.currentProgram, 4);
    EXPECT_EQ(back.chunk, p.chunk);

    // A bank of format version 1 has no current program.
    b[15] = 1;
    // Byte 15 is the low byte of the format version at offset 12, so 2 has become 1. The 4 at
    // offset 28 is still there, yet must be ignored and reported as -1.
    EXPECT_EQ(render::decodePreset(b, kId, "x.fxb").currentProgram, -1);
}

TEST(PresetFileTest, LongNamesAreCutToTheField)
{
    PresetData p;
    p.pluginId = kId;
    p.name = std::string(40, 'n');
    std::vector<unsigned char> b = render::encodePreset(p);
    // With no chunk the file is the bare header, and decoding accepts that. Of the 40 characters
    // 27 remain, which leaves room for the closing zero.
    EXPECT_EQ(b.size(), 60u);
    EXPECT_EQ(render::decodePreset(b, kId, "x.fxp").name, std::string(27, 'n'));
}

TEST(PresetFileTest, RejectsUnknownVersionsAndEmptyFiles)
{
    PresetData p;
    p.pluginId = kId;
    p.chunk = {1};
    std::vector<unsigned char> b = render::encodePreset(p);
    // Only the low byte of the version changes, from 1 to 3; the rest of the file stays valid, so
    // the version alone causes the refusal.
    b[15] = 3;
    EXPECT_THROW(render::decodePreset(b, kId, "x.fxp"), render::RenderError);
    EXPECT_THROW(render::decodePreset({}, kId, "x.fxp"), render::RenderError);
    // A chunk size that does not fit the file, even a negative one.
    b = render::encodePreset(p);
    // The top byte of the chunk size: 1 turns into 0xFF000001, which is -16777215 as a signed
    // number. The file was encoded afresh first, so the bad version cannot be what throws.
    b[56] = 0xFF;
    EXPECT_THROW(render::decodePreset(b, kId, "x.fxp"), render::RenderError);
}

TEST(PresetFileTest, ExtensionChoosesProgramOrBank)
{
    EXPECT_FALSE(render::presetFileIsBank("a.fxp"));
    // Case does not matter, and the dot in the directory name must not be taken for the start of
    // the extension.
    EXPECT_TRUE(render::presetFileIsBank("dir.x/a.FXB"));
    EXPECT_THROW(render::presetFileIsBank("a.wav"), render::RenderError);
    // A bare "fxb" has no dot and so no extension, although the letters match.
    EXPECT_THROW(render::presetFileIsBank("fxb"), render::RenderError);
}

} // namespace
