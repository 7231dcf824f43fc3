// The description key, the deciphering loop, the build step's enciphering and the
// description resource as the build embeds it.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptionText.h"
#include "description/DescriptionError.h"
#include "description/DescriptionKey.h"
#include "description/DescriptionResource.h"
#include "platform/Resources.h"

namespace
{

// Follows the description from its plain text to the embedded resource and back.
// encipherDescription pads a text with zeros and enciphers it; the local decipher() runs the
// stream loop the other way, and readDescriptionText adds the resource lookup in front. The first
// tests use fixed keys and one vector, the resource tests put a small table in place of the
// module's resources, and the last group, built when resources are embedded, checks the real ones.
// The override is shared state, so a test that sets it clears it at its end.
std::string hex(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<char>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return out;
}

std::string decipher(const std::string& bytes, const DescriptionKey& key)
{
    std::istringstream in(bytes, std::ios::binary);
    std::ostringstream out(std::ios::binary);
    description::decipherDescription(in, out, key);
    return out.str();
}

const uint8_t kTestKey[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

// The 40-byte text and its three enciphered blocks under kTestKey.
const char kVectorText[] = "<parameters><p name=\"Wet\"/></parameters>";
const char kVectorCipher[] = "0e64d967a040fae3572ec69e23456606d1f1c5226c90cabb1b91564c05b18340"
                             "f22898f5c78d056786e7466c1f2cc41b";

TEST(DescriptionKey, SetUpCopiesTheKeyOrTakesTheDefault)
{
    const uint8_t other[16] = {0xff, 0xee, 0xdd, 0xcc, 0xbb, 0xaa, 0x99, 0x88,
                               0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    DescriptionKey key;
    uint8_t bytes[16];
    key.setUp(other);
    key.getBytes(bytes);
    EXPECT_EQ(0, std::memcmp(bytes, other, 16));

    // Without a key: the built-in default, which this build sets to 00 01 .. 0f.
    key.setUp(nullptr);
    key.getBytes(bytes);
    EXPECT_EQ(0, std::memcmp(bytes, kTestKey, 16));
}

TEST(DescriptionKey, ProgramKeyIsTheBuildSetting)
{
    uint8_t expected[16];
    ASSERT_TRUE(description::parseKeyHex(ZARVEX_DESCRIPTION_KEY_HEX, expected));
    EXPECT_EQ(0, std::memcmp(description::kProgramDescriptionKey, expected, 16));
}

TEST(DescriptionKey, ParseKeyHexAcceptsOnly32HexDigits)
{
    uint8_t out[16] = {};
    EXPECT_TRUE(description::parseKeyHex("000102030405060708090A0B0C0D0E0f", out));
    EXPECT_EQ(0, std::memcmp(out, kTestKey, 16));
    // The 7 marks the output as unwritten. The last text has 31 good digits before its g, so a
    // parser that stored bytes as it went would have put 0 over the 7 by then.
    uint8_t untouched[16] = {7};
    for (const char* bad :
         {"", "0001", "000102030405060708090a0b0c0d0e0f00", "000102030405060708090a0b0c0d0e0g"})
    {
        EXPECT_FALSE(description::parseKeyHex(bad, untouched)) << bad;
        EXPECT_EQ(7, untouched[0]);
    }
    EXPECT_FALSE(description::parseKeyHex(nullptr, untouched));
}

TEST(Encipher, PadsWithZerosToWholeBlocks)
{
    EXPECT_EQ(description::encipherDescription(kVectorText, DescriptionKey(kTestKey)), hex(kVectorCipher));
    // An empty text is already a whole number of blocks, namely none, so no padding block is
    // added.
    EXPECT_EQ(description::encipherDescription("", DescriptionKey(kTestKey)), "");
}

TEST(Decipher, WholeBlocksGiveTheTextAndItsPadding)
{
    std::string expected(kVectorText);
    expected.append(8, '\0');
    EXPECT_EQ(decipher(hex(kVectorCipher), DescriptionKey(kTestKey)), expected);
}

TEST(Decipher, EmptyInputGivesEmptyOutput)
{
    EXPECT_EQ(decipher("", DescriptionKey(kTestKey)), "");
}

TEST(Decipher, ShortLastBlockIsCompletedWithZerosAndWrittenWhole)
{
    const std::string cipher = hex(kVectorCipher);
    cast256::Schedule schedule;
    // The round keys are built here as well, so the expected second block comes from decryptBlock
    // and not from the loop under test.
    DescriptionKey(kTestKey).expand(128, schedule);
    // The shortest tail, one in between and the longest that still falls short of a block; with 1
    // the input has 17 bytes and the output 32.
    for (size_t tail : {1u, 4u, 15u})
    {
        const std::string input = cipher.substr(0, 16 + tail);
        const std::string out = decipher(input, DescriptionKey(kTestKey));
        ASSERT_EQ(out.size(), 32u) << tail;
        EXPECT_EQ(out.substr(0, 16), std::string(kVectorText, 16));
        // The second block is the deciphering of its bytes followed by zeros.
        uint8_t block[16] = {};
        std::memcpy(block, input.data() + 16, tail);
        cast256::decryptBlock(block, block, schedule);
        EXPECT_EQ(out.substr(16), std::string(reinterpret_cast<const char*>(block), 16)) << tail;
    }
}

TEST(Decipher, WrongKeyGivesOtherBytesOfTheSameLength)
{
    const uint8_t wrong[16] = {1};
    const std::string out = decipher(hex(kVectorCipher), DescriptionKey(wrong));
    // The cipher has no check of its key: deciphering goes through without an error and just the
    // bytes differ.
    EXPECT_EQ(out.size(), 48u);
    EXPECT_NE(out.substr(0, 40), kVectorText);
}

TEST(DescriptionResource, MissingResourceIsNotFound)
{
    const platform::EmbeddedResource none[] = {{1001, "PNG", nullptr, 0}};
    platform::setResourceTableOverride(none, 1);
    std::stringstream out;
    // A missing resource makes loadResourceBytes return false and leave the stream empty, while
    // readResourceBytes and readDescriptionText raise the error.
    EXPECT_FALSE(description::loadResourceBytes(2001, out));
    EXPECT_TRUE(out.str().empty());
    try
    {
        description::readResourceBytes(2001, out);
        // Records the failure but goes on, so that the override is still cleared below.
        ADD_FAILURE() << "no error raised";
    }
    catch (const description::DescriptionError& e)
    {
        EXPECT_STREQ(e.what(), "Resource Not Found");
    }
    std::stringstream plain;
    EXPECT_THROW(description::readDescriptionText(2001, plain), description::DescriptionError);
    platform::setResourceTableOverride(nullptr, 0);
}

TEST(DescriptionResource, ReadsAndDeciphersUnderTheProgramKey)
{
    // 57 bytes, so enciphering gives 64 and the deciphered text ends in 7 zeros.
    const std::string text = "<parameters><p name=\"A\"/></parameters> and some more text";
    const std::string cipher =
        description::encipherDescription(text, DescriptionKey(description::kProgramDescriptionKey));
    const platform::EmbeddedResource table[] = {
        {2001, "BINARY", reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()},
        {2002, "BINARY", reinterpret_cast<const unsigned char*>(""), 0}};
    platform::setResourceTableOverride(table, 2);

    std::stringstream raw;
    ASSERT_TRUE(description::loadResourceBytes(2001, raw));
    EXPECT_EQ(raw.str(), cipher);

    std::stringstream plain;
    description::readDescriptionText(2001, plain);
    std::string expected = text;
    expected.resize(64, '\0');
    EXPECT_EQ(plain.str(), expected);
    // Read from the first byte.
    EXPECT_EQ(plain.tellg(), 0);

    // A resource that exists with no bytes is not an error, unlike a missing one.
    std::stringstream empty;
    description::readDescriptionText(2002, empty);
    EXPECT_EQ(empty.str(), "");
    platform::setResourceTableOverride(nullptr, 0);
}

#ifdef ZARVEX_HAS_EMBEDDED_RESOURCES

TEST(EmbeddedResources, DescriptionDeciphersBackToTheTextAndItsPadding)
{
    std::string expected(reinterpret_cast<const char*>(kDescriptionXml), kDescriptionXmlLength);
    ASSERT_FALSE(expected.empty());
    // The reader ends its text at the first zero byte, so a zero within the description would cut
    // it short.
    ASSERT_EQ(expected.find('\0'), std::string::npos);
    // Rounds up to a multiple of 16: 40 becomes 48, and 48 stays 48.
    expected.resize((expected.size() + 15) / 16 * 16, '\0');

    platform::ResourceData data;
    ASSERT_TRUE(platform::loadModuleResource(2001, "BINARY", data));
    EXPECT_EQ(data.size % 16, 0u);
    EXPECT_EQ(data.size, expected.size());
    // Enciphered: the plain text does not show in the module.
    EXPECT_NE(std::string(reinterpret_cast<const char*>(data.data), 11), expected.substr(0, 11));

    std::stringstream plain;
    description::readDescriptionText(2001, plain);
    // Compared as a bool so that a mismatch prints one sentence and not both texts in full.
    EXPECT_TRUE(plain.str() == expected) << "deciphered description differs from description.xml";
}

uint32_t bigEndian(const unsigned char* p)
{
    // The shifted bytes are widened first: as a plain int, one of 0x80 or more shifted by 24 would
    // run into the sign bit. The bytes 00 00 11 6b give 4459.
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

TEST(EmbeddedResources, BitmapsArePngsOfTheirSizes)
{
    struct Bitmap
    {
        int id;
        uint32_t width;
        uint32_t height;
    };
    for (const Bitmap& b : {Bitmap{1001, 189, 250}, Bitmap{1002, 49, 4459}, Bitmap{1003, 42, 12}})
    {
        platform::ResourceData data;
        ASSERT_TRUE(platform::loadModuleResource(b.id, "PNG", data)) << b.id;
        // 8 bytes of signature, 4 of chunk length, 4 of chunk type, then width and height of 4
        // each: 24 bytes must be there before the reads at 12, 16 and 20.
        ASSERT_GE(data.size, 24u);
        EXPECT_EQ(0, std::memcmp(data.data, "\x89PNG\r\n\x1a\n", 8)) << b.id;
        EXPECT_EQ(0, std::memcmp(data.data + 12, "IHDR", 4)) << b.id;
        EXPECT_EQ(bigEndian(data.data + 16), b.width) << b.id;
        EXPECT_EQ(bigEndian(data.data + 20), b.height) << b.id;
    }
}

#endif

} // namespace
