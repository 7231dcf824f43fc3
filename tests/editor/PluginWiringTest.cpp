// How the plug-in creates its editor: with the module's description, and without
// it (a module built without its resources must not fail through the C entry).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "editor/ZarvexEditor.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "plugin/ZarvexPlugIn.h"

namespace
{

// Stands outside the fixture because the message sink is a plain function; it outlives each test,
// so SetUp empties it.
std::vector<std::string> g_boxes;

void collectBox(const char* text, const char* caption, void*)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
}

// Answers the version query with 2400 and every other opcode with 0, so the plug-in gets no
// further help from its host.
intptr_t VST_CALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

class PluginWiring : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_boxes.clear();
        platform::setMessageSink(&collectBox, nullptr);
    }
    // Deleting is harmless when create() never ran, since plugin is then null. The sink goes last,
    // so a message raised during deletion still lands in g_boxes.
    void TearDown() override
    {
        delete plugin;
        platform::setResourceTableOverride(nullptr, 0);
        platform::setMessageSink(nullptr, nullptr);
    }
    // Called by each test rather than by SetUp, so that a test can replace the resource table
    // before the constructor runs.
    void create()
    {
        plugin = new ZarvexPlugIn(host);
        plugin->completeCreation();
    }
    ZarvexPlugIn* plugin = nullptr;
};

TEST_F(PluginWiring, TheEditorBringsTheDescriptorsOfTheDescription)
{
    create();
    EXPECT_TRUE(g_boxes.empty());
    // The cast gives null both for a missing editor and for one of another type.
    ASSERT_NE(dynamic_cast<ZarvexEditor*>(plugin->getEditor()), nullptr);
    EXPECT_NE(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
    char text[64] = {};
    plugin->getParameterName(5, text);
    EXPECT_STREQ(text, "Delay");
    plugin->getParameterLabel(1, text);
    EXPECT_STREQ(text, "Hz");
    // Program 0 is applied: the description's defaults, 3.1 ms of 0.1 to 20.
    EXPECT_NEAR(plugin->getParameter(5), (3.1f - 0.1f) / 19.9f, 1e-6f);
}

TEST_F(PluginWiring, WithoutItsDescriptionThePluginReportsItAndWorksWithoutEditor)
{
    // A copy of the module's own table without entry 2001; the other resources stay available, so
    // only that one is missing.
    std::vector<platform::EmbeddedResource> table;
    size_t count = 0;
    const platform::EmbeddedResource* real = platform::moduleResources(&count);
    for (size_t i = 0; i < count; ++i)
        if (real[i].id != 2001)
            table.push_back(real[i]);
    platform::setResourceTableOverride(table.data(), table.size());

    ASSERT_NO_THROW(create());
    // Stops the test on any other count, as the next line reads the first entry.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Zarvex66: Resource Not Found");
    EXPECT_EQ(plugin->getEditor(), nullptr);
    EXPECT_EQ(plugin->getAeffect()->flags & effFlagsHasEditor, 0);
    AEffect* effect = plugin->getAeffect();
    // Goes through the C entry as a host would: opening must answer 0, not throw.
    EXPECT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, nullptr, 0.0f), 0);

    // The template descriptors: the parameters still take values and blocks run.
    plugin->setParameter(3, 0.5f);
    // Exact comparison works because 0.5 has an exact float representation.
    EXPECT_EQ(plugin->getParameter(3), 0.5f);
    plugin->resume();
    std::vector<std::vector<float>> audio(6, std::vector<float>(256, 0.25f));
    float* channels[6];
    for (int c = 0; c < 6; ++c)
        channels[c] = audio[static_cast<size_t>(c)].data();
    // Input and output are the same six buffers, so the block is processed in place and the loop
    // below reads results, not the 0.25 input.
    effect->processReplacing(effect, channels, channels, 256);
    for (float sample : audio[0])
        ASSERT_TRUE(std::isfinite(sample));
}

} // namespace
