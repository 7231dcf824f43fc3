/*
 * Checks the replaceable hooks of the platform layer: message sink, resource tables and clock. The
 * hooks are shared by the whole program, so each test that installs one takes it out again by
 * passing null. The resource tests depend on this, because a table left behind would answer
 * lookups that are expected to fail.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace
{

struct Box
{
    std::string text;
    std::string caption;
};

void collect(const char* text, const char* caption, void* user)
{
    // Building a std::string from null is undefined, so the sink must be handed real strings even
    // when showErrorBox gets null.
    static_cast<std::vector<Box>*>(user)->push_back({text, caption});
}

TEST(MessageBox, SinkReceivesTextAndCaption)
{
    std::vector<Box> boxes;
    platform::setMessageSink(collect, &boxes);
    platform::showErrorBox("Error 21", "Zarvex66");
    platform::showErrorBox(nullptr, nullptr);
    // Removed before the ASSERT, which may leave the test early while the sink still points at the
    // local vector.
    platform::setMessageSink(nullptr, nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Error 21");
    EXPECT_EQ(boxes[0].caption, "Zarvex66");
    EXPECT_EQ(boxes[1].text, "");
}

TEST(Resources, OverrideTableIsSearchedByIdAndType)
{
    static const unsigned char bytes[] = {1, 2, 3};
    const platform::EmbeddedResource table[] = {{2001, "BINARY", bytes, 3}, {1001, "PNG", bytes, 2}};
    platform::setResourceTableOverride(table, 2);
    platform::ResourceData data;
    EXPECT_TRUE(platform::loadModuleResource(2001, "BINARY", data));
    EXPECT_EQ(data.size, 3u);
    // Id 2001 and type PNG both occur in the table, but not in the same entry. The miss must also
    // clear what the earlier hit left in data.
    EXPECT_FALSE(platform::loadModuleResource(2001, "PNG", data));
    EXPECT_EQ(data.data, nullptr);
    EXPECT_FALSE(platform::loadModuleResource(7, "BINARY", data));
    EXPECT_FALSE(platform::loadModuleResource(2001, nullptr, data));
    platform::setResourceTableOverride(nullptr, 0);
}

TEST(Resources, RegisteredTableIsTheModulesOwn)
{
    // This program links no resources of its own: nothing is registered.
    size_t count = 7;
    // Count starts at 7, so reading 0 proves that it was written.
    EXPECT_EQ(platform::moduleResources(&count), nullptr);
    EXPECT_EQ(count, 0u);
    platform::ResourceData data;
    EXPECT_FALSE(platform::loadModuleResource(2001, "BINARY", data));

    static const unsigned char bytes[] = {4, 5, 6, 7};
    const platform::EmbeddedResource table[] = {{1002, "PNG", bytes, 4}, {2001, "BINARY", bytes, 1}};
    platform::registerModuleResources(table, 2);
    EXPECT_EQ(platform::moduleResources(&count), table);
    EXPECT_EQ(count, 2u);
#if !defined(_WIN32)
    // Windows looks in the module's resource section; elsewhere the table is all.
    EXPECT_TRUE(platform::loadModuleResource(1002, "PNG", data));
    EXPECT_EQ(data.data, bytes);
    EXPECT_EQ(data.size, 4u);
    EXPECT_FALSE(platform::loadModuleResource(1002, "BINARY", data));
#endif
    // A null table counts as empty whatever count comes with it.
    platform::registerModuleResources(nullptr, 5);
    EXPECT_EQ(platform::moduleResources(&count), nullptr);
    EXPECT_EQ(count, 0u);
}

uint32_t fixedClock()
{
    return 1234;
}

TEST(Clock, SourceCanBeReplaced)
{
    platform::setClockSource(fixedClock);
    EXPECT_EQ(platform::tickCountMs(), 1234u);
    platform::setClockSource(nullptr);
    uint32_t a = platform::tickCountMs();
    platform::sleepMs(2);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFF to 1 is 2. One tick
    // is enough after a sleep of 2 ms, which leaves room for rounding.
    EXPECT_GE(platform::tickCountMs() - a, 1u);
}

} // namespace
