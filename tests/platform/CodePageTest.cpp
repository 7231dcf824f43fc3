#include <gtest/gtest.h>

#include <string>

#include "platform/CodePage.h"

namespace
{

struct WesternCase
{
    const char* utf8;
    const char* western;
};

// Accented letters and the 0x80 block of Windows-1252, one byte per character.
const WesternCase kWesternCases[] = {
    {"Hz", "Hz"},
    {"\xC2\xB5s", "\xB5s"},       // micro sign
    {"Caf\xC3\xA9", "Caf\xE9"},   // e acute
    {"\xE2\x82\xAC 5", "\x80 5"}, // euro sign lives at 0x80
    {"\xC5\x93uvre", "\x9Cuvre"}, // oe ligature at 0x9C
    {"\xE2\x80\x94", "\x97"},     // em dash
    {"\xE2\x98\x83", "?"},        // snowman: not in the code page
    {"", ""},
};

TEST(CodePage, Utf8ToWesternAndBack)
{
    for (const WesternCase& c : kWesternCases)
    {
        char western[64];
        platform::utf8ToCodePage(platform::kCodePageWestern, c.utf8, western, sizeof(western));
        EXPECT_EQ(std::string(western), c.western) << c.utf8;
        if (std::string(c.western) != "?")
        {
            char back[64];
            platform::codePageToUtf8(platform::kCodePageWestern, western, back, sizeof(back));
            EXPECT_EQ(std::string(back), c.utf8);
        }
    }
}

TEST(CodePage, MalformedUtf8BecomesQuestionMark)
{
    char out[16];
    platform::utf8ToCodePage(platform::kCodePageWestern,
                             "a\xC3"
                             "b\xFF",
                             out, sizeof(out));
    // The byte after a broken lead byte is kept.
    EXPECT_EQ(std::string(out), "a?b?");
}

TEST(CodePage, OutputIsBoundedAndTerminated)
{
    char out[4] = {'x', 'x', 'x', 'x'};
    size_t n = platform::utf8ToCodePage(platform::kCodePageWestern, "abcdef", out, sizeof(out));
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::string(out), "abc");

    // UTF-8 output never ends in half a sequence.
    char utf8[4];
    platform::codePageToUtf8(platform::kCodePageWestern, "ab\xE9", utf8, sizeof(utf8));
    EXPECT_EQ(std::string(utf8), "ab");
    platform::codePageToUtf8(platform::kCodePageUtf8, "ab\xC3\xA9", utf8, sizeof(utf8));
    EXPECT_EQ(std::string(utf8), "ab");
}

TEST(CodePage, NullInputGivesEmptyText)
{
    char out[4] = {'x', 0, 0, 0};
    EXPECT_EQ(platform::utf8ToCodePage(platform::kCodePageWestern, nullptr, out, sizeof(out)), 0u);
    EXPECT_EQ(out[0], 0);
}

#if !defined(_WIN32)
TEST(CodePage, SystemCodePageIsUtf8OffWindows)
{
    EXPECT_EQ(platform::ansiCodePage(), platform::kCodePageUtf8);
    char out[16];
    platform::utf8ToCodePage(platform::ansiCodePage(), "Caf\xC3\xA9", out, sizeof(out));
    EXPECT_EQ(std::string(out), "Caf\xC3\xA9");
}
#endif

} // namespace
