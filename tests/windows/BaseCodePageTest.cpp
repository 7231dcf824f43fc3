// Code pages through the system's tables: single-byte, double-byte, unknown.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

namespace
{

// Converts a small table of texts from UTF-8 to a code page and back, then tries the edges: a
// character the page lacks, output that is too small, and a page number the system does not know.
// In these cases the result is a terminated string in the caller's buffer, and the returned count
// leaves the terminator out.
struct CodePageCase
{
    int codePage;
    const char* utf8;
    const char* bytes;
};

// The letter d is written as \x64 because a plain d right after \xB3 would be read as another
// digit of that escape.
const CodePageCase kCases[] = {
    {1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", "\xCF\xF0\xE8\xE2\xE5\xF2"}, // Russian "hello"
    {1253, "\xCE\xB1\xCE\xB2", "\xE1\xE2"},                     // Greek alpha beta
    {932, "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},      // Japanese "Japan"
    {1250, "\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xA3\xF3\x64\x9F"}, // Polish "Lodz"
};

TEST(WindowsCodePage, ConvertsBothWays)
{
    for (const CodePageCase& c : kCases)
    {
        char bytes[32];
        size_t n = platform::utf8ToCodePage(c.codePage, c.utf8, bytes, sizeof(bytes));
        EXPECT_EQ(std::string(bytes), c.bytes) << c.codePage;
        // The Russian word takes 12 bytes in UTF-8 and 6 in page 1251, so n is 6.
        EXPECT_EQ(n, std::string(c.bytes).size());
        char utf8[32];
        platform::codePageToUtf8(c.codePage, c.bytes, utf8, sizeof(utf8));
        EXPECT_EQ(std::string(utf8), c.utf8) << c.codePage;
    }
}

TEST(WindowsCodePage, MissingCharacterBecomesQuestionMark)
{
    char out[8];
    platform::utf8ToCodePage(1251, "a\xE2\x98\x83", out, sizeof(out)); // snowman
    EXPECT_EQ(std::string(out), "a?");
}

// A cut never splits a character: two-byte Japanese letters stay whole, and so do
// three-byte UTF-8 sequences.
TEST(WindowsCodePage, BoundedOutputEndsOnWholeCharacters)
{
    char out[4];
    // Four bytes hold one two-byte letter and the terminator; the second letter would need a fifth
    // byte.
    EXPECT_EQ(platform::utf8ToCodePage(932, "\xE6\x97\xA5\xE6\x9C\xAC", out, sizeof(out)), 2u);
    EXPECT_EQ(std::string(out), "\x93\xFA");
    // Here three bytes and the terminator fill the buffer exactly.
    EXPECT_EQ(platform::codePageToUtf8(932, "\x93\xFA\x96\x7B", out, sizeof(out)), 3u);
    EXPECT_EQ(std::string(out), "\xE6\x97\xA5");
    char one[1] = {'x'};
    // With room for the terminator alone, the x is overwritten and the count is 0.
    EXPECT_EQ(platform::utf8ToCodePage(1251, "abc", one, sizeof(one)), 0u);
    EXPECT_EQ(one[0], 0);
}

TEST(WindowsCodePage, UnknownCodePageGivesEmptyText)
{
    char out[8] = {'x'};
    EXPECT_EQ(platform::utf8ToCodePage(12345, "abc", out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(platform::codePageToUtf8(12345, "abc", out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0);
}

TEST(WindowsCodePage, AnsiCodePageIsTheSystemSetting)
{
    EXPECT_EQ(platform::ansiCodePage(), static_cast<int>(GetACP()));
}

} // namespace
