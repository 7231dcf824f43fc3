// The bank's storage on its own: layout, names, byte order, chunk copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "plugin/CProgramBank.h"

namespace
{

// Three programs of a float, an 8-byte block and a float, then a 16-byte name.
constexpr int32_t kFields[] = {4, 8, 4};

CProgramBank& builtBank(CProgramBank& bank)
{
    EXPECT_TRUE(bank.build(3, kFields, 3, 16));
    return bank;
}

TEST(CProgramBank, LaysOutRecordsBackToBack)
{
    CProgramBank bank;
    EXPECT_FALSE(bank.holdsProgram(0));
    builtBank(bank);
    EXPECT_FALSE(bank.build(3, kFields, 3, 16)); // once
    EXPECT_EQ(bank.getRecordSize(), 32);
    EXPECT_EQ(bank.getBankSize(), 96);
    for (int32_t p = 0; p < 3; ++p)
    {
        EXPECT_EQ(bank.record(p), bank.record(0) + 32 * p);
        const int32_t offsets[] = {0, 4, 12};
        for (int32_t f = 0; f < 3; ++f)
            EXPECT_EQ(bank.field(p, f), bank.record(p) + offsets[f]) << "program " << p << " field " << f;
    }
    for (int32_t bad : {-1, 3})
        EXPECT_FALSE(bank.holdsProgram(bad));
    CProgramBank empty;
    EXPECT_FALSE(empty.build(0, kFields, 3, 16));
}

TEST(CProgramBank, NamesAreCutToTheirField)
{
    CProgramBank bank;
    builtBank(bank);
    bank.setName(1, "a name much longer than fifteen");
    char text[64] = "untouched";
    bank.getName(1, text, sizeof(text));
    EXPECT_STREQ(text, "a name much lon");
    bank.getName(1, text, 4); // and to the caller's buffer
    EXPECT_STREQ(text, "a n");
    // A name without terminator (as a chunk may bring) stops at the field's last byte.
    std::memset(bank.record(2) + 16, 'z', 16);
    bank.getName(2, text, sizeof(text));
    EXPECT_EQ(std::string(text), std::string(15, 'z'));
    bank.getName(7, text, sizeof(text));
    EXPECT_STREQ(text, "");
}

TEST(CProgramBank, FloatsAreStoredBigEndian)
{
    unsigned char field[4];
    CProgramBank::storeFloat(field, 0.25f); // 3E800000
    const unsigned char expected[4] = {0x3E, 0x80, 0x00, 0x00};
    EXPECT_EQ(0, std::memcmp(field, expected, 4));
    EXPECT_EQ(CProgramBank::loadFloat(field), 0.25f);
}

TEST(CProgramBank, ChunkCopiesBelongToTheirThread)
{
    CProgramBank bank;
    builtBank(bank);
    CProgramBank::storeFloat(bank.field(1, 0), 0.5f);
    unsigned char* mine = bank.copyOut(false, 0);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(CProgramBank::loadFloat(mine + 32), 0.5f);
    unsigned char* theirs = nullptr;
    std::thread([&] { theirs = bank.copyOut(true, 1); }).join();
    EXPECT_NE(theirs, mine);
    EXPECT_EQ(CProgramBank::loadFloat(theirs), 0.5f);
    // Writing the bank later changes neither copy until its thread asks again.
    CProgramBank::storeFloat(bank.field(1, 0), 0.75f);
    EXPECT_EQ(CProgramBank::loadFloat(mine + 32), 0.5f);
    EXPECT_EQ(bank.copyOut(false, 0), mine);
    EXPECT_EQ(CProgramBank::loadFloat(mine + 32), 0.75f);
    EXPECT_EQ(bank.copyOut(false, 5), nullptr);
}

TEST(CProgramBank, ChunksAreStagedAndFixedBeforeTheyAreStored)
{
    CProgramBank bank;
    builtBank(bank);
    std::vector<unsigned char> chunk(200, 0xAB);
    int fixedCount = 0;
    auto fix = [&](unsigned char* records, int32_t count)
    {
        fixedCount = count;
        EXPECT_EQ(records[0], 0xAB); // the copy, not yet the bank
        EXPECT_EQ(bank.record(1)[0], 0x00);
        records[0] = 0x11;
    };
    // One program: at most a record, over that program only.
    EXPECT_TRUE(bank.copyIn(chunk.data(), 200, true, 1, fix));
    EXPECT_EQ(fixedCount, 1);
    EXPECT_EQ(bank.record(1)[0], 0x11);
    EXPECT_EQ(bank.record(1)[31], 0xAB);
    EXPECT_EQ(bank.record(0)[31], 0x00);
    EXPECT_EQ(bank.record(2)[0], 0x00);
    // A short bank chunk overwrites only its own bytes.
    std::vector<unsigned char> shorter(40, 0xCD);
    EXPECT_TRUE(bank.copyIn(shorter.data(), 40, false, 1,
                            [&](unsigned char*, int32_t count) { fixedCount = count; }));
    EXPECT_EQ(fixedCount, 3);
    EXPECT_EQ(bank.record(0)[0], 0xCD);
    EXPECT_EQ(bank.record(1)[7], 0xCD);
    EXPECT_EQ(bank.record(1)[8], 0xAB); // the earlier record chunk's byte
    EXPECT_EQ(bank.record(2)[0], 0x00);
    for (int32_t size : {0, -1})
        EXPECT_FALSE(bank.copyIn(chunk.data(), size, false, 0, fix));
    EXPECT_FALSE(bank.copyIn(nullptr, 10, false, 0, fix));
}

TEST(CProgramBank, DecodesHexDigits)
{
    unsigned char bytes[3] = {};
    EXPECT_TRUE(CProgramBank::decodeHex("3Fa0c1", bytes, 3));
    const unsigned char expected[3] = {0x3F, 0xA0, 0xC1};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 3));
    for (const char* bad : {"3G0000", "30 000", "30000-"})
        EXPECT_FALSE(CProgramBank::decodeHex(bad, bytes, 3)) << bad;
}

} // namespace
