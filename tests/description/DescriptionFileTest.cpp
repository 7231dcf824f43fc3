// The plug-in's own description (resources/description.xml) as the reader sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DescriptionText.h"
#include "description/XmlParser.h"

namespace
{

// Reads the embedded description text anew for each test through XmlParser and compares the
// records it yields with the expected ones. SetUp parses the text while standard output and error
// are captured, then copies parameters and controls into vectors; the tests look at these copies
// and, for resources, ask the reader itself. Parameters are matched by position with kDescriptors,
// controls by name through control(). A change to these parts of the description therefore needs
// the same change in the expected values.
struct Descriptor
{
    const char* name;
    const char* friendlyName;
    const char* label;
    float min, max, step, defaultValue;
    int32_t style;
    // Kept as a number of its own so that min, max and step are checked against each other: Delay
    // gives (20 - 0.1) / 0.1 = 199.
    double stepCount; // whole steps across the range
};

// The seven entries of the parameter table, in entry order.
const Descriptor kDescriptors[] = {
    {"LfoShape", "Shape", "", 0.0f, 1.0f, 1.0f, 0.0f, kStyleAutomatable, 1},
    {"LfoRate", "Rate", "Hz", 0.0f, 10.0f, 0.01f, 0.15f, kStyleAutomatable, 1000},
    {"LfoDepth", "Depth", "%", 0.0f, 100.0f, 2.0f, 70.0f, kStyleAutomatable, 50},
    {"Wet", "Wet", "%", 0.0f, 100.0f, 1.0f, 68.0f, kStyleAutomatable, 100},
    {"FeedBack", "Feedback", "%", 0.0f, 100.0f, 0.5f, 79.5f, kStyleAutomatable, 200},
    {"Delay", "Delay", "ms", 0.1f, 20.0f, 0.1f, 3.1f, kStyleAutomatable, 199},
    {"Reset", "Reset", "", 0.0f, 1.0f, 1.0f, 0.0f, kStyleControlable, 1},
};

class PluginDescription : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The length is passed along, so the text is taken whole without relying on a closing
        // zero.
        std::istringstream in(
            std::string(reinterpret_cast<const char*>(kDescriptionXml), kDescriptionXmlLength),
            std::ios::binary);
        // Capture has to begin before parse, or a warning printed while reading would reach the
        // console and not m_warnings.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        m_reader.parse(in);
        m_warnings = testing::internal::GetCapturedStderr();
        m_output = testing::internal::GetCapturedStdout();
        // The counts are known once parse has returned, so the vectors are sized after it and
        // before the getters write into them.
        m_parameters.resize(static_cast<size_t>(m_reader.getParameterCount()));
        m_reader.getParameters(m_parameters.data(), static_cast<int>(m_parameters.size()));
        m_controls.resize(static_cast<size_t>(m_reader.getControlCount()));
        m_reader.getControls(m_controls.data(), static_cast<int>(m_controls.size()));
    }

    // Gives the first control of that name, or null if there is none, so callers assert before
    // they use it. The pointer leads into m_controls and holds while that vector is left alone.
    const ControlRecord* control(const char* name) const
    {
        for (const ControlRecord& c : m_controls)
            if (std::strcmp(c.name, name) == 0)
                return &c;
        return nullptr;
    }

    XmlParser m_reader;
    std::string m_output;
    std::string m_warnings;
    std::vector<OpcodeRecord> m_parameters;
    std::vector<ControlRecord> m_controls;
};

TEST_F(PluginDescription, ReadsWithoutWarnings)
{
    EXPECT_EQ(m_warnings, "");
    EXPECT_EQ(m_output, "");
}

TEST_F(PluginDescription, DescriptorsAreTheParameterTable)
{
    // Stops the test on a wrong count; the loop below would otherwise index past the seven
    // expected rows.
    ASSERT_EQ(m_parameters.size(), 7u);
    for (size_t i = 0; i < m_parameters.size(); ++i)
    {
        const OpcodeRecord& p = m_parameters[i];
        const Descriptor& d = kDescriptors[i];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(p.index, static_cast<int32_t>(i));
        EXPECT_STREQ(p.name, d.name);
        EXPECT_STREQ(p.friendlyName, d.friendlyName);
        EXPECT_STREQ(p.label, d.label);
        EXPECT_EQ(p.min, d.min);
        EXPECT_EQ(p.max, d.max);
        EXPECT_EQ(p.step, d.step);
        EXPECT_EQ(p.defaultValue, d.defaultValue);
        EXPECT_EQ(p.value, d.defaultValue);
        EXPECT_EQ(p.style, d.style);
        EXPECT_EQ(p.size, 4);
        EXPECT_EQ(p.nTracks, 0);
        EXPECT_FALSE(p.isUtf8);
        // Host-visible names fit the interface's eight characters.
        EXPECT_LE(std::strlen(p.friendlyName), 8u);
        // Steps such as 0.01f have no exact binary form, so the quotient may land near 1000 and
        // not on it; hence a tolerance in place of equality.
        EXPECT_NEAR((static_cast<double>(p.max) - static_cast<double>(p.min)) / static_cast<double>(p.step),
                    d.stepCount, 1e-3);
    }
}

TEST_F(PluginDescription, BitmapsAndBackground)
{
    int32_t ids[4] = {};
    ASSERT_EQ(m_reader.getResourceCount(), 3);
    m_reader.getResourceIds(ids, 4);
    EXPECT_EQ(ids[0], 1001);
    EXPECT_EQ(ids[1], 1002);
    EXPECT_EQ(ids[2], 1003);
    EXPECT_EQ(m_reader.getBackgroundId(), 1001);
}

TEST_F(PluginDescription, KnobsAndFieldsAreBoundToTheirParameters)
{
    struct Bound
    {
        const char* knob;
        const char* knobType;
        const char* field;
        // Index into the parameter table, counted from 0: 1 is LfoRate, 5 is Delay.
        int32_t parameter;
    };
    const Bound bound[] = {{"KnobLfoRate", "AnimKnob_Log", "EditLfoRate", 1},
                           {"KnobLfoDepth", "AnimKnob", "EditLfoDepth", 2},
                           {"KnobWet", "AnimKnob", "EditWet", 3},
                           {"KnobFeedBack", "AnimKnob", "EditFeedBack", 4},
                           {"KnobDelay", "AnimKnob", "EditDelay", 5}};
    for (const Bound& b : bound)
    {
        const ControlRecord* knob = control(b.knob);
        const ControlRecord* field = control(b.field);
        ASSERT_TRUE(knob) << b.knob;
        ASSERT_TRUE(field) << b.field;
        EXPECT_STREQ(knob->type, b.knobType);
        EXPECT_EQ(knob->parameter, b.parameter);
        EXPECT_EQ(knob->background, 1002);
        EXPECT_EQ(knob->width, 49);
        EXPECT_EQ(knob->height, 49); // 4459 / 49 = 91 frames
        EXPECT_STREQ(field->type, "edit");
        EXPECT_EQ(field->parameter, b.parameter);
        EXPECT_EQ(field->background, 1003);
        EXPECT_EQ(field->width, 42);
        EXPECT_EQ(field->height, 12);
        // The field sits under its knob.
        EXPECT_GT(field->y, knob->y + knob->height - 1);
    }
}

TEST_F(PluginDescription, ShapeButtonsAndReset)
{
    const ControlRecord* sine = control("ShapeSin");
    const ControlRecord* triangle = control("ShapeTri");
    const ControlRecord* reset = control("Reset");
    ASSERT_TRUE(sine && triangle && reset);
    EXPECT_STREQ(sine->type, "WinRadioButton");
    EXPECT_STREQ(triangle->type, "WinRadioButton");
    EXPECT_STREQ(sine->ButtonText, "Sin");
    EXPECT_STREQ(triangle->ButtonText, "Tri");
    EXPECT_EQ(sine->parameter, 0);
    EXPECT_EQ(triangle->parameter, 0);
    // Both buttons are bound to parameter 0, whose range is 0 to 1 in steps of 1, and the switch
    // value tells them apart.
    EXPECT_EQ(sine->switchValue, 0);
    EXPECT_EQ(triangle->switchValue, 1);
    EXPECT_STREQ(reset->type, "WinKickButton");
    EXPECT_STREQ(reset->ButtonText, "Reset");
    EXPECT_EQ(reset->parameter, 6);
}

TEST_F(PluginDescription, ControlsAreDistinctPlacedAndExplained)
{
    ASSERT_EQ(m_controls.size(), 13u);
    // A repeated name would be stored once, leaving the set smaller than the list of controls.
    std::set<std::string> names;
    for (size_t i = 0; i < m_controls.size(); ++i)
    {
        const ControlRecord& c = m_controls[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index, static_cast<int32_t>(i));
        names.insert(c.name);
        EXPECT_GE(c.x, 0);
        EXPECT_GE(c.y, 0);
        // 189 by 250 is the size of the background bitmap 1001, so a control 49 wide may start at
        // x = 140 at the latest.
        EXPECT_LE(c.x + c.width, 189);
        EXPECT_LE(c.y + c.height, 250);
        // -1 stands for a control outside any container.
        EXPECT_EQ(c.container, -1);
        EXPECT_TRUE(c.hasToolTip);
    }
    EXPECT_EQ(names.size(), m_controls.size());
}

} // namespace
