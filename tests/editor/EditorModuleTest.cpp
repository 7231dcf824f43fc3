// The editor through the module, as a host sees it, in a memory frame: the 'ZvxH'
// calls of the tests' build (the shipped module's objects plus that access) open
// it without a window, read its pixels and controls and inject the mouse and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "HostSupport.h"
#include "editor/HeadlessAccess.h"

namespace
{

// Message boxes raised while a test runs, each as "caption: text". SetUp empties the list before
// each test and TearDown expects it to be still empty, so an unexpected box fails the test and its
// text appears in the failure.
std::vector<std::string> g_boxes;

// Handed to the module as its message sink, so a box ends up as a string in g_boxes. The last
// argument stays unused because the list is at namespace scope.
void collectBox(const char* text, const char* caption, void*)
{
    g_boxes.push_back(std::string(caption) + ": " + text);
}

// The first factory program, physical values (the description's defaults too).
constexpr float kProgramOne[6] = {0.0f, 0.15f, 70.0f, 68.0f, 79.5f, 3.1f};

// Entry ranges of the description: physical = min + (max - min) x normalised.
constexpr float kMin[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.1f};
// Same index order as kMin and kProgramOne: a change to one array has to be matched in the others,
// since physical() and the reset test pair them by index.
constexpr float kMax[6] = {1.0f, 10.0f, 100.0f, 100.0f, 100.0f, 20.0f};

// Linear for index 1 as well, although its knob is a CAnimLogKnob. Example for index 5: 0.5 gives
// 0.1 + 19.9 x 0.5 = 10.05. The index must be 0 to 5; nothing checks it.
float physical(int index, float normalized)
{
    return kMin[index] + (kMax[index] - kMin[index]) * normalized;
}

// Gives each test an open editor in a memory frame. Tests act through mouse, click, key or the
// host's own calls, then read the result back through control, pixels and the host's recorded
// calls.
class EditorThroughModule : public host_support::PluginTest
{
  protected:
    // The order matters: the sink goes in first so that boxes raised during opening are caught,
    // and the memory frame is chosen before effEditOpen, which would otherwise run without it. A
    // failed ASSERT here makes gtest skip the test body.
    void SetUp() override
    {
        PluginTest::SetUp();
        g_boxes.clear();
        HeadlessMessageSink sink{&collectBox, nullptr};
        ASSERT_EQ(vendor(kHeadlessMessageSink, &sink), 1);
        ASSERT_EQ(vendor(kHeadlessUseMemoryFrame), 1);
        openEditor();
    }
    void TearDown() override
    {
        // Closes before the check, so a box raised by closing counts too. The front() in the next
        // line is evaluated only when the expectation fails, that is when the list has an entry.
        host.dispatch(effEditClose);
        EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
    }

    // The command travels in the value argument of effVendorSpecific, while the fixed index marks
    // the call as headless access. ptr is the record the command reads or fills; the tests take 1
    // as success.
    intptr_t vendor(int32_t command, void* ptr = nullptr)
    {
        return host.dispatch(effVendorSpecific, kHeadlessCallIndex, command, ptr);
    }
    // Also used to open the editor a second time within a test. The idle after opening means that
    // tests start from the state the editor has after one idle pass.
    void openEditor()
    {
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        host.dispatch(effEditIdle);
    }

    // Searches by name, asking for one record after another. The result is a snapshot: call it
    // again after a change to see new values or text. An unknown name records a failure but does
    // not stop the test, which goes on with a zeroed record.
    HeadlessControl control(const char* name)
    {
        HeadlessControlCount count{};
        vendor(kHeadlessControlCount, &count);
        for (int32_t i = 0; i < count.records; ++i)
        {
            // A fresh record for each round, so nothing from the previous control remains in it;
            // index is the input that selects the control.
            HeadlessControl c{};
            c.index = i;
            if (vendor(kHeadlessControlInfo, &c) == 1 && std::strcmp(c.name, name) == 0)
                return c;
        }
        ADD_FAILURE() << "no control " << name;
        return HeadlessControl{};
    }

    // buttons holds what is down during the event, so a release passes 0. The ASSERT leaves only
    // this helper; the calling test continues after a failure.
    void mouse(int32_t kind, int32_t x, int32_t y, int32_t buttons)
    {
        HeadlessMouse m{kind, x, y, buttons, 0.0f};
        ASSERT_EQ(vendor(kHeadlessMouse, &m), 1);
    }
    void click(const HeadlessControl& c)
    {
        // The middle of the control, from the rectangle in the record passed in: left 10 and right
        // 30 give x = 20.
        int32_t x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
        mouse(kHeadlessMouseDown, x, y, 1);
        mouse(kHeadlessMouseUp, x, y, 0);
        host.dispatch(effEditIdle);
    }
    // Sends the press and the release. Callers fill either character or virt and leave the other
    // 0. Unlike mouse, the result is not checked.
    void key(int32_t character, int32_t virt)
    {
        HeadlessKey down{1, character, virt, 0}, up{0, character, virt, 0};
        vendor(kHeadlessKey, &down);
        vendor(kHeadlessKey, &up);
    }
    // Clicks the field, clears it, types text and presses Return.
    void typeInto(const char* field, const std::string& text)
    {
        click(control(field));
        // Back deletes what stands before the caret, so the caret has to be at the end first,
        // wherever the click put it.
        key(0, 9); // End
        // Twenty is more than the length of the texts the tests expect in these fields, such as
        // the seven characters of "20.0 ms". A longer text would keep its beginning in front of
        // the typed one.
        for (int i = 0; i < 20; ++i)
            key(0, 1); // Back
        // The cast keeps a char above 127 from arriving as a negative number where char is signed.
        for (char ch : text)
            key(static_cast<unsigned char>(ch), 0);
        key(0, 4); // Return
        host.dispatch(effEditIdle);
    }

    // Returns a copy, so an image taken before a change can still be compared after the editor has
    // redrawn. Rows follow each other without gaps; the width is not returned, so callers must
    // know it.
    std::vector<uint32_t> pixels()
    {
        HeadlessPixels p{};
        EXPECT_EQ(vendor(kHeadlessGetPixels, &p), 1);
        return std::vector<uint32_t>(p.pixels, p.pixels + p.width * p.height);
    }
    // Compares only the control's rectangle, with right and bottom excluded. Pixel x, y is element
    // y * width + x: with width 189, x = 3 and y = 2 give 381. Both images must have this width
    // and contain the rectangle; an empty rectangle gives false.
    static bool areaDiffers(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                            const HeadlessControl& c, int32_t width)
    {
        for (int32_t y = c.top; y < c.bottom; ++y)
            for (int32_t x = c.left; x < c.right; ++x)
                if (a[static_cast<size_t>(y * width + x)] != b[static_cast<size_t>(y * width + x)])
                    return true;
        return false;
    }

    // Indices of the audioMasterAutomate calls since the last clearCalls.
    std::vector<int32_t> automatedIndices()
    {
        // Keeps order and repeats, which the tests rely on to count reports and to check their
        // sequence.
        std::vector<int32_t> indices;
        for (const hostlib::HostCall& call : host.calls())
            if (call.opcode == audioMasterAutomate)
                indices.push_back(call.index);
        return indices;
    }
};

TEST_F(EditorThroughModule, OpeningBuildsEveryControlOfTheDescription)
{
    HeadlessControlCount count{};
    ASSERT_EQ(vendor(kHeadlessControlCount, &count), 1);
    EXPECT_EQ(count.records, 13);
    EXPECT_EQ(count.built, 13);

    struct Expected
    {
        const char* name;
        const char* kind;
        int32_t parameter;
    };
    // Both shape buttons share parameter 0, and each of parameters 1 to 5 has a knob and a field.
    // Reset carries 6, one past the last host parameter.
    const Expected expected[] = {
        {"KnobLfoRate", "CAnimLogKnob", 1}, {"KnobLfoDepth", "CAnimKnob", 2},
        {"KnobWet", "CAnimKnob", 3},        {"KnobFeedBack", "CAnimKnob", 4},
        {"KnobDelay", "CAnimKnob", 5},      {"EditLfoRate", "CNumberEdit", 1},
        {"EditLfoDepth", "CNumberEdit", 2}, {"EditWet", "CNumberEdit", 3},
        {"EditFeedBack", "CNumberEdit", 4}, {"EditDelay", "CNumberEdit", 5},
        {"ShapeSin", "CVstWButton", 0},     {"ShapeTri", "CVstWButton", 0},
        {"Reset", "CVstWButton", 6},
    };
    // The module answers with a pointer to its own rectangle, so the test frees nothing. The width
    // of 189 checked below is also the row length the pixel comparisons pass to areaDiffers.
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 189);
    EXPECT_EQ(rect->bottom - rect->top, 250);
    for (const Expected& e : expected)
    {
        HeadlessControl c = control(e.name);
        EXPECT_EQ(c.built, 1) << e.name;
        EXPECT_STREQ(c.kind, e.kind) << e.name;
        EXPECT_EQ(c.parameter, e.parameter) << e.name;
        // Every control lies inside the window.
        EXPECT_TRUE(c.left >= 0 && c.top >= 0 && c.right <= 189 && c.bottom <= 250) << e.name;
    }
}

TEST_F(EditorThroughModule, FieldsShowTheFirstProgramInTheirUnits)
{
    // The rate shows two decimals, the others one, and only depth and delay carry a unit.
    const std::pair<const char*, const char*> texts[] = {{"EditLfoRate", "0.15"},
                                                         {"EditLfoDepth", "70.0 %"},
                                                         {"EditWet", "68.0"},
                                                         {"EditFeedBack", "79.5"},
                                                         {"EditDelay", "3.1 ms"}};
    for (const auto& t : texts)
        EXPECT_STREQ(control(t.first).text, t.second) << t.first;
    EXPECT_EQ(control("ShapeSin").value, 1.0f);
    EXPECT_EQ(control("ShapeTri").value, 0.0f);
}

TEST_F(EditorThroughModule, KnobDragIsAutomatedAndChangesTheParameter)
{
    const float before = host.getParameter(2);
    HeadlessControl knob = control("KnobLfoDepth");
    const int32_t x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;
    // Cleared just before the gesture, so the counts below cover the drag alone.
    host.clearCalls();
    // Linear knob mode: 40 pixels up are a fifth of the range.
    mouse(kHeadlessMouseDown, x, y, 1);
    // y grows downwards, so subtracting moves the mouse up. The release repeats the last position,
    // y - 40, and adds no travel: from 0.7 the knob should come to about 0.9.
    for (int32_t step = 1; step <= 4; ++step)
        mouse(kHeadlessMouseMoved, x, y - 10 * step, 1);
    mouse(kHeadlessMouseUp, x, y - 40, 0);
    host.dispatch(effEditIdle);

    const float after = host.getParameter(2);
    EXPECT_NEAR(after, before + 0.2f, 0.021f); // within one step of 2 %
    std::vector<int32_t> indices = automatedIndices();
    ASSERT_FALSE(indices.empty());
    for (int32_t index : indices)
        EXPECT_EQ(index, 2);
    // -1 lies outside the normalised range, so it cannot match a parameter value if no automation
    // came. The loop keeps the last value sent, which must equal the parameter exactly.
    float lastAutomated = -1.0f;
    for (const hostlib::HostCall& call : host.calls())
        if (call.opcode == audioMasterAutomate)
            lastAutomated = call.opt;
    EXPECT_EQ(lastAutomated, after);
    EXPECT_EQ(host.callCount(audioMasterBeginEdit), 1u);
    EXPECT_EQ(host.callCount(audioMasterEndEdit), 1u);
    // Steps of 2 % give whole percentages, so ".0" can be appended to the rounded number: 0.9
    // gives "90.0 %". Rounding matters because a float product just under 90 would be cut to 89.
    EXPECT_EQ(control("EditLfoDepth").text,
              std::to_string(static_cast<int>(std::lround(physical(2, after)))) + ".0 %");
}

TEST_F(EditorThroughModule, HostChangeMovesTheKnobAndItsField)
{
    const std::vector<uint32_t> before = pixels();
    host.setParameter(5, 1.0f);
    // The idle comes between the change and the second image, so the editor has had its turn to
    // redraw before the areas are compared.
    host.dispatch(effEditIdle);
    const std::vector<uint32_t> after = pixels();

    HeadlessControl knob = control("KnobDelay");
    HeadlessControl field = control("EditDelay");
    EXPECT_EQ(knob.value, 1.0f);
    EXPECT_STREQ(field.text, "20.0 ms");
    EXPECT_TRUE(areaDiffers(before, after, knob, 189));
    EXPECT_TRUE(areaDiffers(before, after, field, 189));
    // The other knobs stay as they were.
    EXPECT_FALSE(areaDiffers(before, after, control("KnobWet"), 189));
}

struct Typed
{
    const char* text;
    float delayMs; // what the delay holds afterwards
    const char* shown;
};

class TypingIntoTheDelayField : public EditorThroughModule, public ::testing::WithParamInterface<Typed>
{
};

TEST_P(TypingIntoTheDelayField, GivesTheNumberInMilliseconds)
{
    host.clearCalls();
    typeInto("EditDelay", GetParam().text);
    // Compared in milliseconds with a small tolerance, because the number has gone through the
    // normalised float and back: 12.5 is stored as 12.4 / 19.9, about 0.623.
    EXPECT_NEAR(physical(5, host.getParameter(5)), GetParam().delayMs, 1e-4f);
    EXPECT_STREQ(control("EditDelay").text, GetParam().shown);
    std::vector<int32_t> indices = automatedIndices();
    // One automation for the whole entry: the deleting and the single keystrokes must not be
    // reported to the host.
    ASSERT_EQ(indices.size(), 1u);
    EXPECT_EQ(indices[0], 5);
}

// The cases cover a decimal comma, a typed unit, and numbers beyond either end: 35 is held at the
// maximum of 20 ms and 0 is raised to the minimum of 0.1 ms.
INSTANTIATE_TEST_SUITE_P(Texts, TypingIntoTheDelayField,
                         ::testing::Values(Typed{"12,5", 12.5f, "12.5 ms"}, Typed{"7 ms", 7.0f, "7.0 ms"},
                                           Typed{"35", 20.0f, "20.0 ms"}, Typed{"0", 0.1f, "0.1 ms"}));

TEST_F(EditorThroughModule, ShapeButtonsActAsAGroup)
{
    click(control("ShapeTri"));
    EXPECT_EQ(host.getParameter(0), 1.0f);
    EXPECT_EQ(host.parameterDisplay(0), "Tri");
    EXPECT_EQ(control("ShapeTri").value, 1.0f);
    EXPECT_EQ(control("ShapeSin").value, 0.0f);

    // A second click on the lit button keeps it lit.
    click(control("ShapeTri"));
    EXPECT_EQ(host.getParameter(0), 1.0f);
    EXPECT_EQ(control("ShapeTri").value, 1.0f);

    click(control("ShapeSin"));
    EXPECT_EQ(host.getParameter(0), 0.0f);
    EXPECT_EQ(control("ShapeSin").value, 1.0f);
    EXPECT_EQ(control("ShapeTri").value, 0.0f);
}

TEST_F(EditorThroughModule, ResetSendsTheSixDefaultsInItsOrder)
{
    // Each value differs from its default, for example 0.1 against 0.7 for index 2, so a reset
    // that skips a parameter shows up in the values below.
    const float moved[6] = {1.0f, 0.5f, 0.1f, 0.2f, 0.3f, 0.9f};
    for (int32_t i = 0; i < 6; ++i)
        host.setParameter(i, moved[i]);
    host.clearCalls();
    click(control("Reset"));

    // Stepped entries are reported once, the two-valued shape old then new.
    std::vector<int32_t> indices = automatedIndices();
    // Seven reports for six parameters: index 1 comes first, then 0 twice, then 2 to 5 in order.
    const std::vector<int32_t> expected = {1, 0, 0, 2, 3, 4, 5};
    EXPECT_EQ(indices, expected);
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_NEAR(physical(i, host.getParameter(i)), kProgramOne[i], 1e-4f) << i;
    EXPECT_STREQ(control("EditDelay").text, "3.1 ms");
    EXPECT_EQ(control("ShapeSin").value, 1.0f);
}

// The host's view of a gesture: audioMasterBeginEdit, audioMasterAutomate and
// audioMasterEndEdit with their indices, in the order they came.
std::vector<std::string> gestureCalls(const std::vector<hostlib::HostCall>& calls)
{
    // Other opcodes are dropped, so unrelated host calls do not disturb the comparison. A knob
    // drag on index 3 becomes "begin 3", some "automate 3" and "end 3".
    std::vector<std::string> out;
    for (const hostlib::HostCall& call : calls)
        if (call.opcode == audioMasterBeginEdit)
            out.push_back("begin " + std::to_string(call.index));
        else if (call.opcode == audioMasterAutomate)
            out.push_back("automate " + std::to_string(call.index));
        else if (call.opcode == audioMasterEndEdit)
            out.push_back("end " + std::to_string(call.index));
    return out;
}

// gestureName uses these values as array indices, so a new entry needs its name at the same
// position there.
enum class Gesture
{
    Drag,
    ControlClick,
    Typing,
    Click,
};

struct GestureCase
{
    const char* control;
    Gesture gesture;
    // What the host must see; "automate i+" stands for one or more automations of i.
    std::vector<std::string> expected;
};

// Found by gtest through the argument's namespace; it makes a failing case print its control name
// instead of raw bytes.
void PrintTo(const GestureCase& c, std::ostream* os)
{
    *os << c.control;
}

// Control and gesture together keep the names distinct, as gtest requires: KnobWetDrag and
// KnobWetControlClick. Only letters, digits and underscores may appear in them.
std::string gestureName(const ::testing::TestParamInfo<GestureCase>& info)
{
    const char* const gestures[] = {"Drag", "ControlClick", "Typing", "Click"};
    return std::string(info.param.control) + gestures[static_cast<int>(info.param.gesture)];
}

class GestureThroughModule : public EditorThroughModule, public ::testing::WithParamInterface<GestureCase>
{
};

// Touch and latch automation write the parameter a gesture names: every control
// kind names the parameter it automates, once per parameter it changes.
TEST_P(GestureThroughModule, HostSeesBeginAutomateEndOnTheSameParameter)
{
    const GestureCase& c = GetParam();
    // Away from the defaults and from Tri, so that every gesture changes something.
    for (int32_t i = 0; i < 6; ++i)
        host.setParameter(i, i == 0 ? 0.0f : 0.9f);
    host.dispatch(effEditIdle);
    HeadlessControl target = control(c.control);
    const int32_t x = (target.left + target.right) / 2, y = (target.top + target.bottom) / 2;
    host.clearCalls();
    switch (c.gesture)
    {
    case Gesture::Drag:
        mouse(kHeadlessMouseDown, x, y, 1);
        // Downwards this time: the linear knob starts at 0.9, and 40 pixels up, a fifth of the
        // range, would run into its upper end.
        for (int32_t step = 1; step <= 4; ++step)
            mouse(kHeadlessMouseMoved, x, y + 10 * step, 1);
        mouse(kHeadlessMouseUp, x, y + 40, 0);
        break;
    case Gesture::ControlClick:
        // Button value 1 combined with bit 32. No move follows before the release, and the cases
        // expect exactly one automation.
        mouse(kHeadlessMouseDown, x, y, 1 | 32);
        mouse(kHeadlessMouseUp, x, y, 0);
        break;
    case Gesture::Typing:
        // 25 changes both fields from 0.9: the wet field goes to 0.25, and the delay is held at 20
        // ms, which is 1.0.
        typeInto(c.control, "25");
        break;
    case Gesture::Click:
        click(target);
        break;
    }
    host.dispatch(effEditIdle);

    // "automate i+" in the case: a run of automations of i counts as one.
    std::vector<std::string> expected, seen;
    for (const std::string& e : c.expected)
        expected.push_back(e.back() == '+' ? e.substr(0, e.size() - 1) : e);
    for (const std::string& call : gestureCalls(host.calls()))
    {
        // Only calls marked with "+" in the case are merged. Four "automate 3" in a row become one
        // for "automate 3+", while the two "automate 0" of the shape stay separate and must both
        // be there. Begin and end are not merged, so a doubled one fails the case.
        const bool repeats = std::find(c.expected.begin(), c.expected.end(), call + "+") != c.expected.end();
        if (seen.empty() || seen.back() != call || !repeats)
            seen.push_back(call);
    }
    EXPECT_EQ(seen, expected) << c.control;
}

INSTANTIATE_TEST_SUITE_P(
    Controls, GestureThroughModule,
    ::testing::Values(
        GestureCase{"KnobWet", Gesture::Drag, {"begin 3", "automate 3+", "end 3"}},
        GestureCase{"KnobLfoRate", Gesture::Drag, {"begin 1", "automate 1+", "end 1"}},
        GestureCase{"KnobWet", Gesture::ControlClick, {"begin 3", "automate 3", "end 3"}},
        GestureCase{"KnobLfoRate", Gesture::ControlClick, {"begin 1", "automate 1", "end 1"}},
        GestureCase{"EditWet", Gesture::Typing, {"begin 3", "automate 3", "end 3"}},
        GestureCase{"EditDelay", Gesture::Typing, {"begin 5", "automate 5", "end 5"}},
        // The two-valued shape reports its old value, then the new one.
        GestureCase{"ShapeTri", Gesture::Click, {"begin 0", "automate 0", "automate 0", "end 0"}},
        // The button itself stands for no host parameter: only the six resets are gestures.
        GestureCase{"Reset",
                    Gesture::Click,
                    {"begin 1", "automate 1", "end 1", "begin 0", "automate 0", "automate 0", "end 0",
                     "begin 2", "automate 2", "end 2", "begin 3", "automate 3", "end 3", "begin 4",
                     "automate 4", "end 4", "begin 5", "automate 5", "end 5"}}),
    gestureName);

TEST_F(EditorThroughModule, ReopeningShowsTheCurrentValues)
{
    // The values change while the editor is closed, so the new one can show them only by reading
    // the parameters when it opens. TearDown closes this second editor.
    host.dispatch(effEditClose);
    host.setParameter(3, 0.25f);
    host.setParameter(0, 1.0f);
    openEditor();
    EXPECT_STREQ(control("EditWet").text, "25.0");
    EXPECT_EQ(control("KnobWet").value, 0.25f);
    EXPECT_EQ(control("ShapeTri").value, 1.0f);
    EXPECT_EQ(control("ShapeSin").value, 0.0f);
}

TEST_F(EditorThroughModule, ProgramSwitchReachesTheOpenEditor)
{
    host.setProgram(1);
    host.dispatch(effEditIdle);
    // Starts at 1 because the shape has buttons instead of a knob; the empty first name keeps the
    // array aligned with the parameter indices. The expected values come from the host, so the
    // test does not depend on the numbers of the second program.
    for (int32_t i = 1; i < 6; ++i)
    {
        const char* knobs[] = {"", "KnobLfoRate", "KnobLfoDepth", "KnobWet", "KnobFeedBack", "KnobDelay"};
        EXPECT_NEAR(control(knobs[i]).value, host.getParameter(i), 1e-5f) << i;
    }
}

} // namespace
