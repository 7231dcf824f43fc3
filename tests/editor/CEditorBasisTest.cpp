// The editor framework in-process: descriptions of the test's own, enciphered
// into the resource table the module would carry, with the module's real bitmaps.
// A small effect plays the plug-in: it keeps the parameter table and echoes every
// change back to the editor, as the plug-in does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/controls.h"
#include "description/ControlRecord.h"
#include "description/DescriptionError.h"
#include "description/DescriptionKey.h"
#include "editor/ZarvexEditor.h"
#include "params/COpcodesBasis.h"
#include "platform/MessageBox.h"
#include "platform/PlatformFrame.h"
#include "platform/Resources.h"

namespace
{

// Each ResourceDescriptor in these tests carries this id, and useDescription() leaves out the
// module's own entry with it, so the lookup can only find the text a test installed.
constexpr int kDescriptionId = 2001;

// Message boxes shown during the current test, one string each as "caption: text". It is global
// because the sink is a plain function, and SetUp() empties it so that every test counts from
// zero.
std::vector<std::string> g_boxes;

void collectBox(const char* text, const char* caption, void*)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
}

// Answers the version query with 2400, which is VST 2.4, and every other request with 0.
intptr_t VST_CALLBACK silentHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Plays the plug-in: a table of three entries (two host-visible) and the echo.
class TestEffect : public AudioEffect
{
  public:
    // The base class is told of one program and two parameters while the table has three entries,
    // so index 2 exists for the editor but not for the host.
    TestEffect()
        : AudioEffect(silentHost, 1, 2)
        , table(3)
    {
    }

    // For indices 0 and 1 the value arrives normalised, is stored in the parameter's own unit and
    // is read back before the echo, so the editor hears what the table really holds. Mix at 0.75
    // on 0..100 is stored as 75 and echoed as 0.75. Index 2 is stored and echoed as it comes.
    void setParameter(int32_t index, float value) override
    {
        if (index < 2)
        {
            table.setNormalized(index, value);
            value = table.toNormalized(index, table.getValue(index));
        }
        else
            table.setValue(index, value);
        setCalls.push_back(index);
        // The base class has no editor until one is attached, and a change made before that stops
        // at the table.
        if (editor)
            editor->setParameter(index, value);
    }
    // Goes on through setParameter(), so an automated change shows up in both lists, while a plain
    // one is only in setCalls. The tests use that difference to see which way the editor sent a
    // change.
    void setParameterAutomated(int32_t index, float value) override
    {
        automated.push_back(index);
        setParameter(index, value);
    }

    COpcodesBasis table;
    std::vector<int32_t> automated;
    std::vector<int32_t> setCalls;
};

// Gives the tests access to two protected members of the base, and is otherwise the plain
// framework editor.
class TestEditor : public CEditorBasis
{
  public:
    TestEditor(AudioEffect* effect, COpcodesBasis* table, const ResourceDescriptor* d)
        : CEditorBasis(effect, table, d)
    {
        // Must agree with the two parameters TestEffect announces: changes below this index go out
        // as automation, the others as plain setParameter() calls.
        m_nVstParameters = 2;
    }
    bool transparent() const { return m_bTransparent; }
    void setVstParameterCount(int32_t count) { m_nVstParameters = count; }
};

// The order of the entries gives the indices used throughout: Gain is 0, Mix is 1, Mode is 2. Only
// the first two are automatable. The png ids name bitmaps the module really carries, and start()
// appends the template with the controls.
const char* const kParameters = R"(
<parameters>
  <p name="Gain" label="dB" min="0" max="10" step="0.1" default="5" style="automatable"/>
  <p name="Mix" label="%" min="0" max="100" step="1" default="25" style="automatable"/>
  <p name="Mode" min="0" max="1" step="1" default="0" style="controlable"/>
</parameters>
<resources>
  <png name="background" id="1001"/>
  <png name="knob" id="1002"/>
  <png name="field" id="1003"/>
</resources>
)";

// The resource table of the module with description 2001 replaced.
class Fixture : public ::testing::Test
{
  protected:
    // The headless backend lets open(nullptr) work without a parent window. Both settings are
    // process-wide, so they are made before each test and taken back in TearDown().
    void SetUp() override
    {
        g_boxes.clear();
        platform::setMessageSink(&collectBox, nullptr);
        platform::setFrameBackend(platform::FrameBackend::Headless);
    }
    // The effect goes first, so the editor closes while the resource table, the message sink and
    // the headless backend it was opened with are still in place. The table override is lifted
    // here because it points into m_table and m_enciphered, which die with the fixture. A test
    // that never made an effect deletes null, which does nothing.
    void TearDown() override
    {
        delete effect; // deletes the editor
        platform::setResourceTableOverride(nullptr, 0);
        platform::setMessageSink(nullptr, nullptr);
        platform::setFrameBackend(platform::FrameBackend::System);
    }

    // Installs the text as description 2001 (or none when null) beside the real bitmaps.
    void useDescription(const char* text)
    {
        m_table.clear();
        size_t count = 0;
        const platform::EmbeddedResource* real = platform::moduleResources(&count);
        for (size_t i = 0; i < count; ++i)
            if (real[i].id != kDescriptionId)
                m_table.push_back(real[i]);
        if (text)
        {
            // Kept in a member because the table entry added below holds only a pointer to these
            // bytes. A local string would be gone before the editor reads the description.
            m_enciphered =
                description::encipherDescription(text, DescriptionKey(description::kProgramDescriptionKey));
            m_table.push_back({kDescriptionId, "BINARY",
                               reinterpret_cast<const unsigned char*>(m_enciphered.data()),
                               m_enciphered.size()});
        }
        // Comes last because the override takes the vector's data pointer, and a later push_back
        // could move the storage.
        platform::setResourceTableOverride(m_table.data(), m_table.size());
    }

    // Builds the whole chain with the window still closed: description installed, effect created,
    // editor bound to the effect's table, description read. The tests call open() themselves, so
    // they can look at the state before it. The returned editor belongs to the effect and must not
    // be deleted by the test. The Editor parameter lets a test use its own subclass.
    template <typename Editor = TestEditor> Editor* start(const char* controls)
    {
        useDescription(
            (std::string(kParameters) + "<template background=\"background\">" + controls + "</template>")
                .c_str());
        effect = new TestEffect;
        ResourceDescriptor d;
        // One id in all three places, so whichever of them the editor reads leads to the test's
        // text.
        d.first = d.main = d.last = kDescriptionId;
        auto* editor = new Editor(effect, &effect->table, &d);
        editor->initDescription();
        return editor;
    }

    // Finds a record by name and returns the control at the same index, which relies on records
    // and controls being numbered alike. Null means either that no record has the name or that its
    // control was not built. Controls are replaced when the window closes or reloads, so tests ask
    // again afterwards instead of keeping the pointer.
    CControl* control(const char* name) const
    {
        auto* editor = static_cast<CEditorBasis*>(effect->getEditor());
        for (int32_t i = 0; i < editor->getControlRecordCount(); ++i)
            if (std::strcmp(editor->getControlRecord(i)->name, name) == 0)
                return editor->getControl(i);
        return nullptr;
    }

    // Owned by the fixture and deleted in TearDown(), which takes the attached editor along.
    TestEffect* effect = nullptr;
    std::vector<platform::EmbeddedResource> m_table;
    std::string m_enciphered;
};

TEST_F(Fixture, DescriptorsAreInstalledAndTheWindowTakesTheBackgroundSize)
{
    TestEditor* editor = start("");
    OpcodeRecord mix;
    ASSERT_TRUE(effect->table.getRecord(1, mix));
    EXPECT_STREQ(mix.name, "Mix");
    EXPECT_EQ(mix.max, 100.0f);
    // The default from the description is already in the table, in the parameter's own unit and
    // not as 0.25, although no window has been opened.
    EXPECT_EQ(effect->table.getValue(1), 25.0f);
    ERect* rect = nullptr;
    ASSERT_TRUE(editor->getRect(&rect));
    EXPECT_EQ(rect->right, 189);
    EXPECT_EQ(rect->bottom, 250);
    // Bitmaps wait for the window.
    EXPECT_TRUE(editor->getBitmaps().empty());
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_NE(editor->getBitmaps().get(1002), nullptr);
    // No png entry in kParameters has id 1004, so the lookup has to give null.
    EXPECT_EQ(editor->getBitmaps().get(1004), nullptr);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Fixture, UnknownTypeIsReportedAndTheRestIsBuilt)
{
    TestEditor* editor = start(R"(
      <AnimKnob name="GainKnob" size="10,10,49,49" parameter="Gain" background="knob"/>
      <Blinker name="Lamp" size="70,10,20,20" parameter="Mix"/>
      <edit name="MixField" size="10,70,42,12" parameter="Mix" background="field"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    // An assertion that stops the test, since the next line indexes the first box.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "Blinker: No standard control found");
    EXPECT_EQ(editor->getControlCount(), 2);
    ASSERT_NE(control("GainKnob"), nullptr);
    EXPECT_EQ(control("Lamp"), nullptr);
    // The field after the skipped record still follows and sends changes.
    CControl* field = control("MixField");
    ASSERT_NE(field, nullptr);
    // 0.75 of Mix's 0..100 is 75, which the field shows with one decimal.
    effect->setParameter(1, 0.75f);
    EXPECT_STREQ(static_cast<CTextEdit*>(field)->getTextPointer(), "75.0");
    static_cast<CTextEdit*>(field)->setText("40");
    // Stands in for a finished edit. The text "40" is normalised to 0.4, goes through
    // setParameterAutomated(1) and ends in the table as 40.
    editor->valueChanged(field);
    ASSERT_EQ(effect->automated.size(), 1u);
    EXPECT_EQ(effect->table.getValue(1), 40.0f);
}

TEST_F(Fixture, MissingDescriptionRaisesResourceNotFound)
{
    useDescription(nullptr);
    effect = new TestEffect;
    ResourceDescriptor d;
    d.first = d.main = d.last = kDescriptionId;
    // Set up by hand instead of through start(), because initDescription() is expected to throw
    // and has to run inside the try block. The effect still owns the editor and deletes it in
    // TearDown().
    auto* editor = new TestEditor(effect, &effect->table, &d);
    try
    {
        editor->initDescription();
        FAIL() << "no error";
    }
    catch (const description::DescriptionError& e)
    {
        EXPECT_STREQ(e.what(), "Resource Not Found");
    }
}

TEST_F(Fixture, TextThatDoesNotParseShowsError21AndAppliesNothing)
{
    // The parameter block is complete in itself and only the unfinished tag at the end spoils the
    // text. The checks below show that not even the good part before it is applied.
    useDescription("<parameters><p name=\"Gain\" max=\"10\" style=\"automatable\"/></parameters><oops");
    effect = new TestEffect;
    ResourceDescriptor d;
    d.first = d.main = d.last = kDescriptionId;
    // This editor class turns the failure into a message box, so no exception is expected here,
    // unlike in the test before.
    auto* editor = new ZarvexEditor(effect, &effect->table, &d);
    editor->initDescription();
    ASSERT_FALSE(g_boxes.empty());
    EXPECT_EQ(g_boxes[0], "Zarvex66: Error 21");
    OpcodeRecord gain;
    ASSERT_TRUE(effect->table.getRecord(0, gain));
    EXPECT_STREQ(gain.name, ""); // still the template
    EXPECT_EQ(gain.max, 1.0f);
    EXPECT_EQ(editor->getControlRecordCount(), 0);
}

TEST_F(Fixture, TypesMatchInAnyCaseAndKnobsTakeTheirBackgroundByTheRule)
{
    TestEditor* editor = start(R"(
      <KNOB name="Plain" size="10,10,30,30" parameter="Gain" style="NOMOUSE"/>
      <kNoB_lOg name="Log" size="50,10,49,49" parameter="Gain" background="knob" base="-3"/>
      <animknob name="Strip" size="100,10,-1,49" parameter="Mix" background="knob"/>
      <VSlider name="Slider" size="10,100,20,100" parameter="Mix" handle="field"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    // The streamed g_boxes.front() is evaluated only when the check fails, and then the list has
    // an element.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    ASSERT_EQ(editor->getControlCount(), 4);

    // No background of its own: the window's, from the knob's place, opaque.
    auto* plain = dynamic_cast<CKnob*>(control("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getBackground(), editor->getBitmaps().get(1001));
    EXPECT_FALSE(plain->getTransparency());
    EXPECT_FALSE(plain->getMouseEnabled());
    EXPECT_EQ(plain->getDefaultValue(), 0.5f); // Gain's default 5 of 0..10

    auto* log = dynamic_cast<CLogKnob*>(control("Log"));
    ASSERT_NE(log, nullptr);
    // The description asks for a base of -3, which is not taken over; the knob works with 2.
    EXPECT_EQ(log->getBase(), 2.0f);
    EXPECT_EQ(log->getBackground(), editor->getBitmaps().get(1002));
    // With a bitmap of its own the knob follows the editor's transparency setting, where the one
    // without a background is opaque.
    EXPECT_EQ(log->getTransparency(), editor->transparent());
    EXPECT_TRUE(log->getMouseEnabled());

    auto* strip = dynamic_cast<CAnimKnob*>(control("Strip"));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getWidth(), 49); // from the filmstrip
    EXPECT_EQ(strip->getNumSubPixmaps(), 91);
    // Mix's default of 25 on 0..100, normalised.
    EXPECT_EQ(strip->getDefaultValue(), 0.25f);

    // The handle (12 high) travels from y 100 to 100 + 100 - 12.
    auto* slider = dynamic_cast<CVerticalSlider*>(control("Slider"));
    ASSERT_NE(slider, nullptr);
    slider->setValue(0.0f);
    const CCoord atMin = slider->handlePosition();
    slider->setValue(1.0f);
    const CCoord atMax = slider->handlePosition();
    // Taking the smaller and the larger position checks the travel without fixing which end stands
    // for the minimum.
    EXPECT_EQ(std::min(atMin, atMax), 100);
    EXPECT_EQ(std::max(atMin, atMax), 188);
}

TEST_F(Fixture, TextControlsTakeColoursStyleAndTheWordSystemColorBack)
{
    TestEditor* editor = start(R"(
      <display name="Shown" size="10,10,40,12" parameter="Mix" fgColor="1,2,3,4" bgColor="SystemColorBack"/>
      <edit name="Typed" size="10,30,42,12" parameter="Gain" fgColor="300,20,30,255" bgColor=""/>)");
    ASSERT_TRUE(editor->open(nullptr));
    auto* shown = dynamic_cast<CParamDisplay*>(control("Shown"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getStyle(), 0x8000);
    EXPECT_EQ(shown->getFontColor(), MakeCColor(1, 2, 3, 4));
    EXPECT_EQ(shown->getBackColor(), MakeCColor(0, 0, 0, 255)); // the editor's default
    EXPECT_EQ(shown->getFont(), kNormalFontVerySmall);

    auto* typed = dynamic_cast<CNumberEdit*>(control("Typed"));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->getStyle(), 0);
    // A colour component is eight bits wide, so 300 wraps to 300 - 256 = 44.
    EXPECT_EQ(typed->getFontColor(), MakeCColor(300 & 0xff, 20, 30, 255));
    // The number field takes its limits from the Gain entry and works in that unit, not in 0..1.
    EXPECT_EQ(typed->getMin(), 0.0f);
    EXPECT_EQ(typed->getMax(), 10.0f);
    // The text rectangle is one pixel smaller each way.
    EXPECT_EQ(typed->getWidth(), 41);

    // A display shows the physical value; its changes are converted back.
    effect->setParameter(1, 0.5f);
    EXPECT_EQ(shown->getValue(), 50.0f);
    shown->setValue(30.0f);
    editor->valueChanged(shown);
    // The 30 set on the display is normalised to 0.3 on its way to the effect and becomes 30 again
    // in the table.
    EXPECT_EQ(effect->table.getValue(1), 30.0f);
}

TEST_F(Fixture, ContainersHoldTheirControlsAndStandInTheFrame)
{
    TestEditor* editor = start(R"(
      <container name="Box" size="20,20,100,100" background="field">
        <template>
          <knob name="Inner" size="5,5,30,30" parameter="Gain"/>
        </template>
      </container>
      <knob name="Outer" size="130,20,30,30" parameter="Gain"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    CViewContainer* box = editor->getContainer(1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getFrame(), editor->getFrame());
    // Nested controls have records in the same list as the others, so the search by name finds
    // them too.
    CControl* inner = control("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParentView(), box);
    // The container's template ends with the container: what follows it is placed in the frame
    // again.
    EXPECT_EQ(control("Outer")->getParentView(), editor->getFrame());
    // Both follow the parameter, the one after the container included.
    effect->setParameter(0, 0.3f);
    EXPECT_FLOAT_EQ(inner->getValue(), 0.3f);
    EXPECT_FLOAT_EQ(control("Outer")->getValue(), 0.3f);
}

TEST_F(Fixture, EditorOnlyEntriesAreSetWithoutAutomation)
{
    TestEditor* editor = start(R"(
      <WinCheckBox name="ModeBox" size="10,10,60,16" parameter="Mode" ButtonText="Mode"/>
      <knob name="A" size="10,40,30,30" parameter="Mix"/>
      <knob name="B" size="50,40,30,30" parameter="Mix"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    CControl* box = control("ModeBox");
    ASSERT_NE(box, nullptr);
    box->setValue(1.0f);
    editor->valueChanged(box);
    EXPECT_TRUE(effect->automated.empty());
    // Exactly one call in total, so opening the window sent nothing to the effect.
    ASSERT_EQ(effect->setCalls.size(), 1u);
    EXPECT_EQ(effect->setCalls[0], 2);
    EXPECT_EQ(effect->table.getValue(2), 1.0f);

    // Two knobs on one parameter both follow a change of either.
    control("A")->setValue(0.6f);
    // The new value reaches B by the echo: the editor calls setParameterAutomated(1), the effect
    // stores 0.6 as 60 and calls the editor's setParameter(), which updates every control on that
    // parameter. The single entry checked next shows that updating B does not send the change out
    // again.
    editor->valueChanged(control("A"));
    EXPECT_EQ(effect->automated, std::vector<int32_t>{1});
    EXPECT_FLOAT_EQ(control("B")->getValue(), 0.6f);
}

// A host thread other than the window thread only leaves its values: the controls
// (their values, texts and native windows) change on the window thread, in idle or
// before the frame draws, and show the latest value left.
TEST_F(Fixture, AnotherThreadsValuesReachTheControlsOnTheWindowThread)
{
    TestEditor* editor = start(R"(
      <knob name="K" size="10,10,30,30" parameter="Gain"/>
      <edit name="F" size="10,50,42,12" parameter="Mix" background="field"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    auto* field = static_cast<CTextEdit*>(control("F"));
    ASSERT_NE(field, nullptr);
    const float knobBefore = control("K")->getValue();
    // Copied into a string, because the field's own text buffer may change under the pointer.
    const std::string textBefore = field->getTextPointer();
    auto fromHostThread = [&](std::vector<std::pair<int32_t, float>> changes)
    {
        std::thread host(
            [&]
            {
                for (const auto& change : changes)
                    effect->setParameter(change.first, change.second);
            });
        // Joining at once means the other thread has finished before anything is checked. What is
        // tested is which thread the call comes from, not calls that overlap.
        host.join();
    };

    // Gain is changed twice before idle(). The table follows at once and holds 7 for 0.7, but the
    // knob keeps its old value until idle() and then goes straight to the latest one.
    fromHostThread({{0, 0.3f}, {1, 0.5f}, {0, 0.7f}});
    EXPECT_FLOAT_EQ(effect->table.getValue(0), 7.0f);
    EXPECT_EQ(control("K")->getValue(), knobBefore);
    EXPECT_EQ(field->getTextPointer(), textBefore);
    editor->idle();
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.7f);
    EXPECT_STREQ(field->getTextPointer(), "50.0");

    // A frame that draws outside idle (an expose, a paint) shows them first too.
    fromHostThread({{0, 0.2f}});
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.7f);
    editor->getFrame()->redrawAll();
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.2f);

    // Left while the window is closed: the reopened window shows the table.
    editor->close();
    fromHostThread({{0, 0.9f}});
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.9f);
    // An idle() after reopening must not bring back a value left over from before, such as the 0.2
    // shown earlier.
    editor->idle();
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.9f);
}

TEST_F(Fixture, ToolTipsReachTheControlsAsUtf8)
{
    TestEditor* editor =
        start(R"(<knob name="Tipped" size="10,10,30,30" parameter="Gain" ToolTip="Caf/e\nOK"/>
      <knob name="Plain" size="50,10,30,30" parameter="Gain"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    // The description is a raw string, so its \n is two characters that must come out as one line
    // break, and /e comes out as an accented e, the bytes C3 A9 in UTF-8.
    const char* tip = control("Tipped")->getAttributeData(kCViewTooltipAttribute);
    ASSERT_NE(tip, nullptr);
    EXPECT_STREQ(tip, "Caf\xC3\xA9\nOK");
    // Without a ToolTip the attribute is absent, which gives null and not an empty text.
    EXPECT_EQ(control("Plain")->getAttributeData(kCViewTooltipAttribute), nullptr);
}

TEST_F(Fixture, HiddenControlsComeBackAndCloseDeletesThem)
{
    TestEditor* editor = start(R"(<knob name="K" size="10,10,30,30" parameter="Gain"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    CControl* knob = control("K");
    editor->hideControl(0);
    // Hiding takes the knob out of the frame without deleting it, so the pointer stays usable
    // until close().
    EXPECT_FALSE(editor->getFrame()->isChild(knob));
    // A hidden control still takes values; it is drawn again once shown.
    effect->setParameter(0, 0.9f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.9f);
    editor->showControl(0);
    EXPECT_TRUE(editor->getFrame()->isChild(knob));
    editor->hideControl(0);
    editor->close(); // shows it first, so that the frame deletes it (the leak check sees)
    EXPECT_EQ(editor->getControl(0), nullptr);
    EXPECT_FALSE(editor->areControlsLive());
    // Changes while closed touch nothing; reopening shows them.
    effect->setParameter(0, 0.2f);
    ASSERT_TRUE(editor->open(nullptr));
    EXPECT_FLOAT_EQ(control("K")->getValue(), 0.2f);
}

TEST_F(Fixture, DescriptionFaultsAreReportedAndBuildingGoesOn)
{
    TestEditor* editor = start(R"(
      <AboutBox name="About" size="0,0,20,20"/>
      <MeterLED name="Level" size="30,0,10,40" parameter="Mix"/>
      <knob name="Sizeless" size="50,0,-1,-1" parameter="Gain"/>
      <knob name="Fine" size="80,0,30,30" parameter="Gain"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    // The boxes follow the order of the records, and a control may report more than one missing
    // bitmap.
    const std::vector<std::string> expected = {
        "Assertion: AboutBox has no Bitmap", "Assertion: MeterLED has no BackgroundBitmap",
        "Assertion: MeterLED has no HandleBitmap", "Sizeless: BackgroundBitmap Invalid"};
    EXPECT_EQ(g_boxes, expected);
    // All four controls exist despite the reports. Sizeless has -1 for both sides and no bitmap to
    // take them from, so it is left with an empty rectangle.
    EXPECT_EQ(editor->getControlCount(), 4);
    ASSERT_NE(control("Sizeless"), nullptr);
    EXPECT_TRUE(control("Sizeless")->getViewSize().isEmpty());
    effect->setParameter(0, 0.4f);
    EXPECT_FLOAT_EQ(control("Fine")->getValue(), 0.4f);
}

TEST_F(Fixture, IdlePollsMetersInTheirUnitsAndConsumesTheMark)
{
    TestEditor* editor = start(R"(
      <MeterLED name="MixMeter" size="10,10,42,12" parameter="Mix" background="field" handle="field"/>
      <MeterLED name="ModeMeter" size="10,30,42,12" parameter="Mode" background="field" handle="field" style="horizontal"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    // Written to the table directly, past setParameter(), so there is no echo. The change mark is
    // the only way for idle() to learn of it, which is why the mark is checked before idle() runs
    // and must be gone afterwards.
    effect->table.setValue(1, 50.0f); // automatable: shown normalised
    effect->table.setValue(2, 1.0f);  // controlable: shown in its own unit
    ASSERT_TRUE(effect->table.isChanged(1));
    editor->idle();
    EXPECT_FLOAT_EQ(control("MixMeter")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(control("ModeMeter")->getValue(), 1.0f);
    EXPECT_FALSE(effect->table.isChanged(1));
    EXPECT_FALSE(effect->table.isChanged(2));
    // Meters only display: the editor never hears from them.
    EXPECT_EQ(control("MixMeter")->getListener(), nullptr);
}

TEST_F(Fixture, AChangeWithoutTheHostParameterCountIsWarnedAbout)
{
    TestEditor* editor = start(R"(<knob name="K" size="10,10,30,30" parameter="Mode"/>)");
    // Overrides the 2 set by the constructor, to act as an editor that never gave the count.
    editor->setVstParameterCount(0);
    ASSERT_TRUE(editor->open(nullptr));
    control("K")->setValue(1.0f);
    editor->valueChanged(control("K"));
    ASSERT_EQ(g_boxes.size(), 1u);
    // rfind() with position 0 can match only at the very start, so this checks how the message
    // begins and leaves its remaining text open.
    EXPECT_EQ(g_boxes[0].rfind("Warning!: m_nVstParameters not set.", 0), 0u) << g_boxes[0];
    EXPECT_TRUE(effect->automated.empty()); // with no host parameters, everything is plain
    EXPECT_EQ(effect->table.getValue(2), 1.0f);
}

TEST_F(Fixture, ReloadRequestRebuildsAndKeepsTheValues)
{
    TestEditor* editor = start(R"(<knob name="K" size="10,10,30,30" parameter="Gain"/>)");
    ASSERT_TRUE(editor->open(nullptr));
    effect->setParameter(0, 0.8f);
    CControl* before = control("K");
    editor->requestReload();
    editor->idle();
    CControl* after = control("K");
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after, before);
    // 0.8 of 0..10 is 8. Rebuilding reads the description again, whose default is 5, and the
    // current value has to survive that. The tolerance allows for float rounding in the
    // conversion.
    EXPECT_NEAR(effect->table.getValue(0), 8.0f, 1e-5f); // not the description's 5
    EXPECT_FLOAT_EQ(after->getValue(), 0.8f);
}

// An editor that places its controls by code, beside an empty description.
class CodePlacedEditor : public TestEditor
{
  public:
    using TestEditor::TestEditor;

    // The base class goes first, because the bitmaps are loaded there and field is read from them
    // straight after. The last argument of the create calls decides whether the control is put
    // into the frame; horizontal alone stays out and is left to the test to delete. The tags start
    // at 100, far above the parameter indices.
    void buildViews() override
    {
        CEditorBasis::buildViews();
        CBitmap* field = m_bitmaps.get(1003);
        knob = createKnob(CPoint(10, 10), 100, 1003, -1, true);
        onOff = createOnOffButton(CRect(10, 30, 52, 36), 101, field, true);
        kick = createKickButton(CRect(60, 30, 102, 36), 102, field, true);
        vertical =
            createVerticalSlider(CRect(120, 10, 162, 110), 103, field, nullptr, CPoint(0, 0), kBottom, true);
        horizontal =
            createHorizontalSlider(CRect(10, 120, 110, 132), 104, field, nullptr, CPoint(0, 0), kLeft, false);
        display = createParamDisplay(CPoint(10, 150), 105, 1003, true);
        text = createTextEdit(CRect(10, 170, 60, 182), 106, nullptr, 0, true);
        about = createAboutBox(CPoint(150, 200), 1003, true);
    }
    // Notes the tag and value before passing the change on, so the test sees every report,
    // including those that change no parameter.
    void valueChanged(CControl* control) override
    {
        changes.emplace_back(control->getTag(), control->getValue());
        CEditorBasis::valueChanged(control);
    }
    CControl* aboutBox() const { return m_pAboutBox; }
    CFrame* openFrame() const { return frame; }

    // Set by buildViews() and null until then. These pointers own nothing: the frame deletes the
    // controls that were added to it.
    CKnob* knob = nullptr;
    COnOffButton* onOff = nullptr;
    CKickButton* kick = nullptr;
    CVerticalSlider* vertical = nullptr;
    CHorizontalSlider* horizontal = nullptr;
    CParamDisplay* display = nullptr;
    CTextEdit* text = nullptr;
    CAboutBox* about = nullptr;
    std::vector<std::pair<int32_t, float>> changes;
};

TEST_F(Fixture, AnEditorPlacesItsControlsByCode)
{
    auto* editor = start<CodePlacedEditor>("");
    ASSERT_TRUE(editor->open(nullptr));
    CFrame* frame = editor->openFrame();
    ASSERT_NE(frame, nullptr);

    struct Placed
    {
        CControl* control;
        const char* type;
        int32_t tag;
        bool inFrame;
    };
    const Placed placed[] = {
        {editor->knob, "CKnob", 100, true},
        {editor->onOff, "COnOffButton", 101, true},
        {editor->kick, "CKickButton", 102, true},
        {editor->vertical, "CVerticalSlider", 103, true},
        {editor->horizontal, "CHorizontalSlider", 104, false},
        {editor->display, "CParamDisplay", 105, true},
        {editor->text, "CTextEdit", 106, true},
        {editor->about, "CAboutBox", -1, true},
    };
    // One pass checks creation, type, tag and parent. The type name is streamed into each check,
    // as the line number alone would not tell which control failed.
    for (const Placed& p : placed)
    {
        ASSERT_NE(p.control, nullptr) << p.type;
        EXPECT_TRUE(p.control->isTypeOf(p.type)) << p.type;
        EXPECT_EQ(p.control->getTag(), p.tag) << p.type;
        EXPECT_EQ(frame->isChild(p.control), p.inFrame) << p.type;
    }
    delete editor->horizontal; // never handed to the frame

    // By position: the bitmap gives the size.
    EXPECT_EQ(editor->knob->getViewSize(), CRect(10, 10, 52, 22));
    // Bitmap 1003 is 42 by 12, so a display placed at (10, 150) ends at (52, 162).
    EXPECT_EQ(editor->display->getViewSize(), CRect(10, 150, 52, 162));
    // The about box shows its bitmap over the whole window and is the editor's one.
    EXPECT_EQ(editor->about->getDisplayArea(), CRect(0, 0, 189, 250));
    EXPECT_EQ(editor->aboutBox(), editor->about);

    // The buttons report to the editor: the on/off one toggles, the kick one is 1
    // only while held.
    CPoint where(20, 32);
    // The point (20, 32) lies inside the on/off button's 10..52 by 30..36. Two presses give 1 and
    // then 0, with no release in between.
    editor->onOff->onMouseDown(where, kLButton);
    editor->onOff->onMouseDown(where, kLButton);
    where = CPoint(70, 32);
    editor->kick->onMouseDown(where, kLButton);
    // The release is what sends the kick button's 0, so one click makes two reports.
    editor->kick->onMouseUp(where, 0);
    const std::vector<std::pair<int32_t, float>> expected = {
        {101, 1.0f}, {101, 0.0f}, {102, 1.0f}, {102, 0.0f}};
    EXPECT_EQ(editor->changes, expected);
    // Tags beyond the records change no parameter.
    EXPECT_TRUE(effect->automated.empty());
    EXPECT_TRUE(g_boxes.empty());
}

} // namespace
