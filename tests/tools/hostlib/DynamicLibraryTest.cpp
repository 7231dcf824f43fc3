// Module loading and the program facts the command-line host uses.
#include "platform/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace
{

using platform::DynamicLibrary;

TEST(DynamicLibraryTest, OpensFindsSymbolsAndCloses)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.isOpen());
    // A lookup without a module must give null and leave an error text, not crash.
    EXPECT_EQ(library.symbol("VSTPluginMain"), nullptr);
    EXPECT_FALSE(library.lastError().empty());

    ASSERT_TRUE(library.open(FAKE_MODULE_VSTPLUGINMAIN)) << library.lastError();
    EXPECT_TRUE(library.isOpen());
    EXPECT_NE(library.symbol("VSTPluginMain"), nullptr);
    // This module exports only VSTPluginMain, so the lookup fails although the library is open.
    EXPECT_EQ(library.symbol("MAIN"), nullptr);
    EXPECT_FALSE(library.lastError().empty());
    library.close();
    EXPECT_FALSE(library.isOpen());
    // Closing twice must be harmless.
    library.close();
}

TEST(DynamicLibraryTest, FailureNamesTheReason)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.open("no-such-module.so"));
    EXPECT_FALSE(library.isOpen());
    EXPECT_NE(library.lastError().find("no-such-module"), std::string::npos) << library.lastError();
}

TEST(DynamicLibraryTest, MovingHandsTheModuleOver)
{
    DynamicLibrary first;
    ASSERT_TRUE(first.open(FAKE_MODULE_MAIN_UPPER));
    DynamicLibrary second(std::move(first));
    // The source must report closed after the move, so that only one object owns the module and
    // closes it.
    EXPECT_FALSE(first.isOpen());
    ASSERT_TRUE(second.isOpen());
    EXPECT_NE(second.symbol("MAIN"), nullptr);

    DynamicLibrary third;
    // Move assignment is separate code from the move constructor above, so it gets its own check.
    third = std::move(second);
    EXPECT_FALSE(second.isOpen());
    EXPECT_NE(third.symbol("MAIN"), nullptr);
}

TEST(DynamicLibraryTest, ProgramFacts)
{
    std::string exe = platform::executablePath();
    // Ties the test to the name of its own program: renaming the tools_tests binary breaks this
    // line.
    EXPECT_NE(exe.find("tools_tests"), std::string::npos) << exe;
    EXPECT_FALSE(platform::isTerminal(nullptr));
    // A file is never a terminal.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(platform::isTerminal(file));
    std::fclose(file);
}

} // namespace
