/*
 * Checks that version mismatches are reported through message boxes, without a real box appearing.
 * A capture object redirects the message sink into a vector for as long as it lives. Each check
 * runs inside that lifetime, and the collected text and caption pairs are then compared in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/MessageBox.h"
#include "plugin/PluginVersion.h"
#include "plugin/ZarvexPlugIn.h"

namespace
{

using Boxes = std::vector<std::pair<std::string, std::string>>;

void collect(const char* text, const char* caption, void* user)
{
    static_cast<Boxes*>(user)->emplace_back(text, caption);
}

struct BoxCapture
{
    BoxCapture() { platform::setMessageSink(&collect, &boxes); }
    // The sink holds the address of boxes, so it must be detached before that member is destroyed.
    ~BoxCapture() { platform::setMessageSink(nullptr, nullptr); }
    Boxes boxes;
};

intptr_t VST_CALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

TEST(FrameworkVersions, ShippedVersionsShowNoBox)
{
    BoxCapture capture;
    ZarvexPlugIn plugin(&host);
    EXPECT_TRUE(capture.boxes.empty());
    EXPECT_EQ(pluginLib::checkFrameworkVersions(pluginLib::kBuiltForVersion, pluginLib::kStandardLibBuiltFor),
              0);
}

struct VersionCase
{
    pluginLib::Version plugin;
    standardLib::Version standard;
    Boxes expected;
};

TEST(FrameworkVersions, MismatchesShowTheirBoxes)
{
    // A difference in either direction counts: standard 2006 and 2008 both give a box. Rows with
    // one box show that the other version was accepted.
    const VersionCase cases[] = {
        {{{2003, 4, 31, 0}}, {{2007, 10, 15, 0}}, {{"Please use version: 2003. 4. 31. 0", "PluginLib"}}},
        {{{2003, 4, 30, 1}}, {{2007, 10, 15, 0}}, {{"Please use version: 2003. 4. 30. 1", "PluginLib"}}},
        {{{2003, 4, 30, 0}}, {{2007, 10, 16, 0}}, {{"Please check version: 2007. 10. 16. 0", "StandardLib"}}},
        {{{2003, 4, 30, 0}}, {{2006, 12, 31, 9}}, {{"Please check version: 2006. 12. 31. 9", "StandardLib"}}},
        {{{2002, 1, 1, 0}},
         {{2008, 1, 1, 0}},
         {{"Please use version: 2002. 1. 1. 0", "PluginLib"},
          {"Please check version: 2008. 1. 1. 0", "StandardLib"}}},
    };
    for (const VersionCase& c : cases)
    {
        BoxCapture capture;
        // The return value is the number of boxes, so two mismatches give 2.
        EXPECT_EQ(pluginLib::checkFrameworkVersions(c.plugin, c.standard),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(capture.boxes, c.expected);
    }
}

} // namespace
