/*
 * Checks the factory bank's hex text against a table of expected bit patterns and names, decoding
 * it with a helper of its own rather than the plug-in's decoder. One test covers the text's length
 * and alphabet; the other turns it into 880 bytes and compares ten 88-byte records of six
 * big-endian floats and a 64-byte name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "plugin/FactoryBank.h"

namespace
{

struct FactoryProgram
{
    const char* name;
    // In record order: entry v is the word at byte 4 * v. Kept as integers so the comparison is
    // exact to the bit.
    uint32_t bits[6]; // LfoShape, LfoRate, LfoDepth, Wet, FeedBack, Delay
};

// The ten factory programs as published: single-precision bit patterns.
const FactoryProgram kFactory[10] = {
    {"classic flanger", {0x00000000, 0x3C75C28F, 0x3F333333, 0x3F2E147B, 0x3F4B851F, 0x3E1A5F33}},
    {"slow flanger", {0x00000000, 0x3C1374BC, 0x3F800000, 0x3F2E147B, 0x3F6E147B, 0x3DA4A9D0}},
    {"weeper", {0x3F000000, 0x3CCCCCCD, 0x3F800000, 0x3F2E147B, 0x3D75C28F, 0x3F800000}},
    {"fast flanger", {0x3F800000, 0x3EAA7EFA, 0x3F2E147B, 0x3F2B851E, 0x3F4E147B, 0x3D393F09}},
    {"up and down", {0x3F000000, 0x3D408313, 0x3F333333, 0x3F800000, 0x3F800000, 0x3D85C9F8}},
    {"swirl", {0x3F800000, 0x3F028F5C, 0x3F333333, 0x3F028F5C, 0x3F800000, 0x3F800000}},
    {"rotor spread", {0x00000000, 0x3CF5C28F, 0x3F6B851E, 0x3F3D70A4, 0x00000000, 0x00000000}},
    {"black stomp", {0x00000000, 0x3CF5C28F, 0x3F333333, 0x3F170A3D, 0x3F7AE147, 0x3F800000}},
    {"blur", {0x3F800000, 0x3E93F7CF, 0x3F800000, 0x3F3AE147, 0x3F800000, 0x3DC389A6}},
    {"windmill", {0x00000000, 0x3CF5C28F, 0x3F800000, 0x3F0F5C29, 0x3F600000, 0x3EF9915E}},
};

// Lower-case letters give -1 too, so the alphabet test rejects them.
int digit(char c)
{
    return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1);
}

TEST(FactoryBank, TextHasTheBankLengthInUpperCaseDigits)
{
    EXPECT_EQ(std::strlen(kZarvexFactoryBank), 1760u);
    EXPECT_EQ(kZarvexFactoryBank[1760], 0);
    for (size_t i = 0; i < 1760; ++i)
        ASSERT_GE(digit(kZarvexFactoryBank[i]), 0) << "position " << i;
}

TEST(FactoryBank, DecodesToThePublishedPrograms)
{
    unsigned char bank[880];
    for (size_t i = 0; i < 880; ++i)
        bank[i] = static_cast<unsigned char>(digit(kZarvexFactoryBank[2 * i]) * 16 +
                                             digit(kZarvexFactoryBank[2 * i + 1]));
    for (int p = 0; p < 10; ++p)
    {
        const unsigned char* record = bank + 88 * p;
        for (int v = 0; v < 6; ++v)
        {
            const unsigned char* w = record + 4 * v;
            // Shifts give the same result on any byte order: 3F 33 33 33 becomes 0x3F333333. The
            // casts keep a first byte of 0x80 or more out of int's sign bit.
            uint32_t bits = (static_cast<uint32_t>(w[0]) << 24) | (static_cast<uint32_t>(w[1]) << 16) |
                            (static_cast<uint32_t>(w[2]) << 8) | w[3];
            EXPECT_EQ(bits, kFactory[p].bits[v]) << "program " << p << " value " << v;
        }
        const char* name = reinterpret_cast<const char*>(record + 24);
        EXPECT_EQ(std::string(name, strnlen(name, 64)), kFactory[p].name);
        // Starts at the terminator: for "blur", record bytes 28 to 87 must be zero.
        for (size_t i = std::strlen(kFactory[p].name); i < 64; ++i)
            EXPECT_EQ(record[24 + i], 0) << "name padding of program " << p;
    }
}

} // namespace
