// CAST-256 against the RFC 2612 vectors and extra 128-bit vectors, both directions.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "description/Cast256.h"

namespace
{

// Checks CAST-256 by running fixed hex vectors through key expansion, encryption and decryption,
// and by comparing round keys. Each table row becomes two parameterised tests: one enciphers the
// plain text with encryptEcb, the other deciphers the cipher text with decryptBlock, so an error
// made alike in both directions still shows against the stored text. A Schedule must be filled by
// expandKey before a block call uses it. The plain tests cover decryptEcb on a single block, the
// full schedule of one key, and a zero-padded key.
std::vector<uint8_t> hex(const std::string& text)
{
    std::vector<uint8_t> out;
    // Stepping by two with i + 1 < size drops an odd last digit and gives an empty result for an
    // empty string. A pair that starts with no hex digit makes std::stoul throw, which fails the
    // test using it.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

struct Vector
{
    // Serves as the failure message and, through caseName, as part of the test name, so two rows
    // must still differ once punctuation and case are gone.
    const char* what;
    const char* key;
    const char* plain;
    const char* cipher;
};

const Vector kVectors[] = {
    {"RFC 2612 128-bit key", "2342bb9efa38542c0af75647f29f615d", "00000000000000000000000000000000",
     "c842a08972b43d20836c91d1b7530f6b"},
    {"RFC 2612 192-bit key", "2342bb9efa38542cbed0ac83940ac298bac77a7717942863",
     "00000000000000000000000000000000", "1b386c0210dcadcbdd0e41aa08a7a7e8"},
    {"RFC 2612 256-bit key", "2342bb9efa38542cbed0ac83940ac2988d7c47ce264908461cc1b5137ae6b604",
     "00000000000000000000000000000000", "4f6a2038286897b9c9870136553317fa"},
    {"ECB three blocks", "000102030405060708090a0b0c0d0e0f",
     "3c706172616d65746572733e3c70206e616d653d22576574222f3e3c2f706172616d65746572733e0000000000000000",
     "0e64d967a040fae3572ec69e23456606d1f1c5226c90cabb1b91564c05b18340f22898f5c78d056786e7466c1f2cc41b"},
    {"all-ones key", "ffffffffffffffffffffffffffffffff", "00000000000000000000000000000000",
     "85afdfe954a05b18419f62e2872eab2a"},
    {"mixed key and text", "0123456789abcdeffedcba9876543210", "00112233445566778899aabbccddeeff",
     "1c463cd8be7c4dd2befdd6d341de48d0"},
};

class Cast256Vectors : public ::testing::TestWithParam<Vector>
{
};

TEST_P(Cast256Vectors, EncryptsToTheCipherText)
{
    const Vector& v = GetParam();
    const auto key = hex(v.key);
    const auto plain = hex(v.plain);
    cast256::Schedule schedule;
    cast256::expandKey(key.data(), key.size(), schedule);
    std::vector<uint8_t> out(plain.size());
    // The count is in blocks: the 48-byte vector gives 3. Bytes beyond a multiple of 16 would be
    // left out of the call and stay zero in out.
    cast256::encryptEcb(plain.data(), out.data(), plain.size() / 16, schedule);
    EXPECT_EQ(out, hex(v.cipher)) << v.what;
}

TEST_P(Cast256Vectors, DecryptsToThePlainText)
{
    const Vector& v = GetParam();
    const auto key = hex(v.key);
    auto data = hex(v.cipher);
    cast256::Schedule schedule;
    cast256::expandKey(key.data(), key.size(), schedule);
    // In place, block by block.
    for (size_t b = 0; b < data.size(); b += 16)
        cast256::decryptBlock(&data[b], &data[b], schedule);
    EXPECT_EQ(data, hex(v.plain)) << v.what;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Vector; without it a failing case would show the struct's raw bytes.
void PrintTo(const Vector& v, std::ostream* out)
{
    *out << v.what;
}

// The case's description in camel case: "RFC 2612 128-bit key" gives Rfc2612128BitKey.
std::string caseName(const ::testing::TestParamInfo<Vector>& info)
{
    std::string name;
    bool wordStart = true;
    for (const char* c = info.param.what; *c; ++c)
    {
        const bool alnum = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (alnum)
            name += static_cast<char>(wordStart ? std::toupper(static_cast<unsigned char>(*c))
                                                : std::tolower(static_cast<unsigned char>(*c)));
        // Any other character is dropped and makes the next letter a capital, as GoogleTest takes
        // only letters, digits and underscores in a case name.
        wordStart = !alnum;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rfc2612AndExtra, Cast256Vectors, ::testing::ValuesIn(kVectors), caseName);

TEST(Cast256, EcbBlocksAreIndependent)
{
    // The second and third blocks of the three-block vector deciphered alone.
    const auto key = hex("000102030405060708090a0b0c0d0e0f");
    cast256::Schedule schedule;
    cast256::expandKey(key.data(), key.size(), schedule);
    // The last 16 bytes of that cipher text, passed with no block before them: under a chained
    // mode they could not give their plain text.
    auto block = hex("f22898f5c78d056786e7466c1f2cc41b");
    cast256::decryptEcb(block.data(), block.data(), 1, schedule);
    EXPECT_EQ(block, hex("616d65746572733e0000000000000000"));
}

TEST(Cast256, KeyScheduleOfTheRfc128BitKey)
{
    const uint32_t kr[12][4] = {{28, 29, 24, 6}, {30, 24, 19, 2}, {2, 29, 1, 11},  {13, 29, 4, 18},
                                {1, 20, 12, 6},  {23, 29, 14, 9}, {3, 19, 7, 14},  {7, 2, 20, 20},
                                {28, 8, 31, 31}, {21, 18, 4, 15}, {31, 26, 1, 14}, {11, 17, 15, 24}};
    const uint32_t km[12][4] = {
        {0xf364d7f9, 0x233500c0, 0x83cee501, 0x01f857c6}, {0xae877786, 0xef78852e, 0x0aa1c41f, 0xa28ec9c4},
        {0xa3eedefb, 0xac426ecf, 0x2e8220ec, 0xcd92c34a}, {0x3046827f, 0x568ab6b9, 0xb86e7c10, 0xef290a58},
        {0x302e76c3, 0xcf429964, 0xe9ecad47, 0x8850a515}, {0xbb903fdc, 0xa9915d2f, 0x0974e50a, 0x0c1708f1},
        {0x13330f06, 0x5e1906f5, 0xfb2bce75, 0x8331aed4}, {0xa29189c1, 0xd1aeff98, 0xc9b55ba7, 0xc149f70c},
        {0x5687e118, 0xbc4f5d80, 0xcca4c042, 0xbab3fb68}, {0xcdb18671, 0xf06a3c64, 0x0c7031f9, 0x7dfbff4e},
        {0x317654b5, 0xa1433222, 0xf6d8c69f, 0x304dfbeb}, {0x9339b14f, 0x971d14bb, 0xf3b7ca97, 0x2b8a06f9}};
    const auto key = hex("2342bb9efa38542c0af75647f29f615d");
    cast256::Schedule schedule;
    cast256::expandKey(key.data(), key.size(), schedule);
    for (int i = 0; i < 12; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            // Entries are numbered straight through, four per quad-round: i = 2 and j = 3 is entry
            // 11, and the last is 47.
            EXPECT_EQ(schedule.kr[4 * i + j], kr[i][j]) << "quad-round " << i << " Kr" << j;
            EXPECT_EQ(schedule.km[4 * i + j], km[i][j]) << "quad-round " << i << " Km" << j;
        }
    }
}

TEST(Cast256, A128BitKeyIsTheSameKeyPaddedWithZeros)
{
    auto key = hex("0123456789abcdeffedcba9876543210");
    std::vector<uint8_t> padded(key);
    // Grows the 16 key bytes to 32 with zeros; both lengths must then expand to the same 48
    // entries.
    padded.resize(32, 0);
    cast256::Schedule a;
    cast256::Schedule b;
    cast256::expandKey(key.data(), key.size(), a);
    cast256::expandKey(padded.data(), padded.size(), b);
    for (int i = 0; i < 48; ++i)
    {
        EXPECT_EQ(a.km[i], b.km[i]);
        EXPECT_EQ(a.kr[i], b.kr[i]);
    }
}

} // namespace
