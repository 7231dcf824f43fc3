// The shipped module holds nothing only tests use: the tests' editor calls
// ('ZvxH', which could switch editors to memory frames, write through ptr and
// install a message-box callback) are answered 0 there and do nothing, like
// every vendor-specific call the plug-in does not know.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "HostSupport.h"
#include "editor/HeadlessAccess.h"

namespace
{

void neverCalled(const char*, const char*, void* user)
{
    ++*static_cast<int*>(user);
}

TEST(ShippedModule, AnswersZeroToTheTestsEditorCalls)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(host_support::modulePath())) << host.error();
    for (intptr_t command = -1; command <= 12; ++command)
    {
        unsigned char record[512];
        std::memset(record, 0x5A, sizeof(record));
        EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, command, record), 0) << command;
        for (unsigned char byte : record)
            ASSERT_EQ(byte, 0x5A) << "command " << command << " wrote into the host's record";
        EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, command, nullptr), 0) << command;
    }

    // No picture is written, no message sink is taken.
    const std::string path = "shipped-module-test.png";
    std::remove(path.c_str());
    EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessWritePng,
                            const_cast<char*>(path.c_str())),
              0);
    EXPECT_FALSE(std::ifstream(path).good());
    int calls = 0;
    HeadlessMessageSink sink{&neverCalled, &calls};
    EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessMessageSink, &sink), 0);
    EXPECT_EQ(calls, 0);
}

#if defined(ZARVEX_TEST_MODULE_PATH)
// The same call is answered by the tests' build: the refusal above is the
// shipped module's, not a call the test got wrong.
TEST(ShippedModule, TheTestsBuildAnswersThem)
{
    hostlib::PluginHost host;
    ASSERT_TRUE(host.start(ZARVEX_TEST_MODULE_PATH)) << host.error();
    HeadlessControlCount count{};
    EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessControlCount, &count), 1);
    EXPECT_EQ(count.records, 13);
}
#endif

} // namespace
