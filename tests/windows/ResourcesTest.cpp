// The module's resources as the Windows build stores them, found through the
// platform layer in the program's own module.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace
{

#if defined(ZARVEX_HAS_RESOURCES)

// Gives an empty vector when the file cannot be opened, so the caller's check for empty catches a
// missing file as well as an empty one. Binary mode matters, since text mode on Windows would
// alter line ends.
std::vector<unsigned char> readFile(const char* path)
{
    std::vector<unsigned char> bytes;
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return bytes;
    unsigned char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(file);
    return bytes;
}

struct ResourceCase
{
    int id;
    const char* type;
    const char* file;
};

const ResourceCase kResources[] = {
    {2001, "BINARY", ZARVEX_DESCRIPTION_BIN_FILE},
    {1001, "PNG", ZARVEX_BITMAP_1001_FILE},
    {1002, "PNG", ZARVEX_BITMAP_1002_FILE},
    {1003, "PNG", ZARVEX_BITMAP_1003_FILE},
};

TEST(WindowsResources, HoldTheBuildFilesByteForByte)
{
    for (const ResourceCase& c : kResources)
    {
        std::vector<unsigned char> expected = readFile(c.file);
        ASSERT_FALSE(expected.empty()) << c.file;
        platform::ResourceData data;
        ASSERT_TRUE(platform::loadModuleResource(c.id, c.type, data)) << c.id;
        // Asserted before the comparison, because memcmp reads expected.size() bytes from both
        // sides.
        ASSERT_EQ(data.size, expected.size()) << c.id;
        EXPECT_EQ(std::memcmp(data.data, expected.data(), expected.size()), 0) << c.id;
    }
}

TEST(WindowsResources, DescriptionIsWholeBlocks)
{
    platform::ResourceData data;
    ASSERT_TRUE(platform::loadModuleResource(2001, "BINARY", data));
    EXPECT_GT(data.size, 0u);
    EXPECT_EQ(data.size % 16, 0u);
}

// Runs once for each language the resource is stored under; TRUE asks for the next one.
BOOL CALLBACK collectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR user)
{
    reinterpret_cast<std::vector<WORD>*>(user)->push_back(language);
    return TRUE;
}

// Stored under German (Germany) only: the plain lookup above found it without a
// language.
TEST(WindowsResources, DescriptionIsStoredAsGerman)
{
    std::vector<WORD> languages;
    // The null module name stands for the running program, where the resources are linked in.
    EnumResourceLanguagesW(GetModuleHandleW(nullptr), L"BINARY", MAKEINTRESOURCEW(2001), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    ASSERT_EQ(languages.size(), 1u);
    EXPECT_EQ(languages[0], MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN));
}

TEST(WindowsResources, WrongTypeOrIdIsNotFound)
{
    platform::ResourceData data;
    // 2001 exists as BINARY and 1001 as PNG, so an id alone is not enough: type and id must match
    // together.
    EXPECT_FALSE(platform::loadModuleResource(2001, "PNG", data));
    EXPECT_FALSE(platform::loadModuleResource(1001, "BINARY", data));
    EXPECT_FALSE(platform::loadModuleResource(2002, "BINARY", data));
    // The failed lookups must leave the result empty, so a caller can test the pointer too.
    EXPECT_EQ(data.data, nullptr);
    EXPECT_EQ(data.size, 0u);
}

#endif

// Numeric names are 16-bit: an id outside must not be taken for a name pointer.
TEST(WindowsResources, IdsOutsideSixteenBitsAreRefused)
{
    platform::ResourceData data;
    // Cut to 16 bits, 65536 would become 0 and both -1 and 0x7FFFFFFF would become 65535, so the
    // range is checked on the whole int.
    for (int id : {0, -1, 65536, 0x7FFFFFFF})
        EXPECT_FALSE(platform::loadModuleResource(id, "BINARY", data)) << id;
}

} // namespace
