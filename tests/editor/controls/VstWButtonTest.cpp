// CVstWButton: toggling on every click for every kind, the look following the value,
// the command hook passing other ids on, enable, font, tool tip, show and hide.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControlsTestSupport.h"
#include "controls/VstWButton.h"
#include "toolkit/TooltipSupport.h"

using namespace controls_test;

namespace
{

// Clicks native buttons through a headless frame, or hands notifications built here straight to
// onCommand, and checks the value, the pixels and the recorded gestures. A notification carries an
// id that is matched against a button's tag; onCommand answers 0 when it is taken and 1 when it is
// not, which lets the frame offer it to further buttons. Appearance is compared between two states
// of the same button and not with stored pictures, so the tests do not depend on exact drawing.
platform::NativeNotification command(int32_t id, platform::NativeEvent event = platform::NativeEvent::Clicked)
{
    platform::NativeNotification n;
    n.id = id;
    n.event = event;
    return n;
}

class VstWButtonTest : public ::testing::Test
{
  protected:
    CVstWButton* addButton(int32_t kind, int32_t tag = 4, const CRect& r = CRect(10, 10, 90, 40),
                           const char* toolTip = "Tip")
    {
        // The frame is passed to the constructor because the native button is created there,
        // before addView.
        CVstWButton* button = new CVstWButton(r, &listener, frame.frame, tag, "Go", kind, toolTip);
        frame.frame->addView(button);
        return button;
    }
    std::vector<uint32_t> look(const CRect& r = CRect(10, 10, 90, 40))
    {
        // idle carries out pending redraws first; without it the back buffer could still show the
        // previous state.
        frame.frame->idle();
        return frame.pixels(r);
    }

    // Declared before the frame that is given its address, so it is destroyed after the frame.
    RecordingEditor editor;
    TestFrame frame{200, 100, &editor};
    RecordingListener listener;
};

// What each kind is expected to show when on: the pushed look, a check mark or neither.
struct KindCase
{
    int32_t kind;
    bool showsState;
    bool showsCheck;
};

// The fixture already derives from Test, so the parameter comes through WithParamInterface;
// TestWithParam would add a second Test base.
class VstWButtonKinds : public VstWButtonTest, public ::testing::WithParamInterface<KindCase>
{
};

TEST_P(VstWButtonKinds, EveryClickTogglesAndTheLookFollows)
{
    const KindCase c = GetParam();
    CVstWButton* button = addButton(c.kind);
    ASSERT_NE(button->getNativeButton(), nullptr);
    EXPECT_EQ(button->showsState(), c.showsState);
    EXPECT_EQ(button->showsCheck(), c.showsCheck);
    const std::vector<uint32_t> off = look();

    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 1.0f);
    const std::vector<uint32_t> on = look();
    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 0.0f);
    // The second click must restore the first look exactly, whatever the kind.
    EXPECT_EQ(look(), off);
    // A kick button shows no state; the others show the pushed look or the mark.
    EXPECT_EQ(on != off, c.showsState || c.showsCheck);

    // Each click is a complete gesture, with its change between begin and end.
    EXPECT_EQ(listener.events,
              (std::vector<std::string>{"begin", "change", "end", "begin", "change", "end"}));
    EXPECT_EQ(listener.values, (std::vector<float>{1.0f, 0.0f}));
    // The gesture reaches the listener only, not the frame's editor.
    EXPECT_TRUE(editor.begins.empty());
    EXPECT_TRUE(editor.ends.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, VstWButtonKinds,
                         ::testing::Values(KindCase{CVstWButton::kPushButton, true, false},
                                           KindCase{CVstWButton::kCheckBox, false, true},
                                           KindCase{CVstWButton::kRadioButton, false, true},
                                           KindCase{CVstWButton::kKickButton, false, false},
                                           KindCase{7, true, false})); // any other kind: push button

TEST_F(VstWButtonTest, CommandsForOtherIdsArePassedOn)
{
    CVstWButton* first = addButton(CVstWButton::kCheckBox, 4, CRect(10, 10, 90, 40));
    CVstWButton* second = addButton(CVstWButton::kCheckBox, 5, CRect(100, 10, 180, 40));
    // Asked directly, the first button refuses the id 5 with 1 and keeps its value.
    EXPECT_EQ(first->onCommand(command(5)), 1);
    EXPECT_EQ(first->getValue(), 0.0f);

    // The frame goes past the first button to the one with tag 5, whose 0 ends the search.
    EXPECT_EQ(frame.frame->onCommand(command(5)), 0);
    EXPECT_EQ(first->getValue(), 0.0f);
    EXPECT_EQ(second->getValue(), 1.0f);
    // Nobody's id: not taken.
    EXPECT_EQ(frame.frame->onCommand(command(9)), 1);
    // Another notification of this button is taken without action.
    EXPECT_EQ(frame.frame->onCommand(command(4, platform::NativeEvent::FocusGained)), 0);
    EXPECT_EQ(first->getValue(), 0.0f);
    // The one change comes from the second button's click; neither the unknown id nor the focus
    // notification adds another.
    EXPECT_EQ(listener.count("change"), 1);
}

TEST_F(VstWButtonTest, SetValueShowsItsIntegerPartAtOnce)
{
    CVstWButton* button = addButton(CVstWButton::kPushButton);
    const std::vector<uint32_t> off = look();
    button->setValue(1.0f);
    // setValue updates the native button itself, so nothing is left waiting for a redraw.
    EXPECT_FALSE(button->isDirty());
    const std::vector<uint32_t> on = look();
    EXPECT_NE(on, off);
    button->setValue(0.7f);
    // The whole part of 0.7 is 0, so the button looks off.
    EXPECT_EQ(look(), off);
    // The stored value is kept as given; the next click toggles from it.
    EXPECT_EQ(button->getValue(), 0.7f);
    frame.click(50, 25);
    // The stored 0.7 counts as on, so the click leads to 0. Toggling from the displayed 0 would
    // give 1.
    EXPECT_EQ(button->getValue(), 0.0f);
    // Only the click is reported; the setValue calls do not reach the listener.
    EXPECT_EQ(listener.count("change"), 1);
}

TEST_F(VstWButtonTest, DisabledButtonIgnoresClicks)
{
    CVstWButton* button = addButton(CVstWButton::kCheckBox);
    button->setEnabled(false);
    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 0.0f);
    // A disabled button must not report anything either, besides keeping its value.
    EXPECT_EQ(listener.count("change"), 0);
    button->setEnabled(true);
    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 1.0f);
}

TEST_F(VstWButtonTest, RemovedButtonIsHiddenAndShownAgain)
{
    CVstWButton* button = addButton(CVstWButton::kPushButton);
    // Removing with true drops the frame's reference. This extra one keeps the button alive until
    // addView takes it over again.
    button->remember();
    frame.frame->removeView(button, true);
    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 0.0f);
    frame.frame->addView(button);
    frame.click(50, 25);
    EXPECT_EQ(button->getValue(), 1.0f);
}

TEST_F(VstWButtonTest, FontChangesTheCaption)
{
    CVstWButton* button = addButton(CVstWButton::kPushButton);
    button->setNativeFont("Tahoma", 12, 0);
    const std::vector<uint32_t> small = look();
    button->setNativeFont("Tahoma", 20, 0);
    // The calls differ only in the font size, so different pixels mean that the caption was drawn
    // anew.
    EXPECT_NE(look(), small);
}

TEST_F(VstWButtonTest, ToolTipTextReachesTheWindow)
{
    // Replaces the clock before the tool tip support exists, so that the delay is measured in the
    // test's own time.
    ManualClock clock;
    // The literal is split because a hex escape takes in every hex digit that follows: \xBC
    // directly before the letter c would be read as one longer escape. The two bytes are the UTF-8
    // form of ü.
    CVstWButton* button = addButton(CVstWButton::kPushButton, 4, CRect(10, 10, 90, 40),
                                    "Zur\xC3\xBC"
                                    "cksetzen");
    EXPECT_TRUE(button->hasToolTip());
    CTooltipSupport* tips = new CTooltipSupport(frame.frame, nullptr, 500);
    frame.move(50, 25, 0);
    // 600 ms is past the delay of 500, but the tip appears only once idle has looked at the clock.
    clock.advance(600);
    frame.frame->idle();
    EXPECT_TRUE(tips->isVisible());
    EXPECT_STREQ(tips->getText(), "Zur\xC3\xBC"
                                  "cksetzen");
}

TEST_F(VstWButtonTest, WithoutFrameThereIsNoNativeButtonButTheControlWorks)
{
    CVstWButton* button = new CVstWButton(CRect(10, 10, 90, 40), &listener, nullptr, 4, "Go", 0, nullptr);
    EXPECT_EQ(button->getNativeButton(), nullptr);
    EXPECT_FALSE(button->hasToolTip());
    button->setValue(1.0f);
    button->setNativeFont("Tahoma", 12, 0);
    button->setEnabled(false);
    // The button's own id is taken and toggles 1 to 0 even after setEnabled(false), as there is no
    // native button to hold the click back.
    EXPECT_EQ(button->onCommand(command(4)), 0);
    EXPECT_EQ(button->getValue(), 0.0f);
    button->forget();
}

TEST_F(VstWButtonTest, TypeNamesAndCopy)
{
    CVstWButton* button = addButton(CVstWButton::kRadioButton);
    for (const char* type : {"CVstWButton", "CControl", "CView"})
        EXPECT_TRUE(button->isTypeOf(type)) << type;
    CView* copy = button->newCopy();
    ASSERT_TRUE(copy && copy->isTypeOf("CVstWButton"));
    CVstWButton* c = static_cast<CVstWButton*>(copy);
    EXPECT_EQ(c->getKind(), CVstWButton::kRadioButton);
    EXPECT_NE(c->getNativeButton(), nullptr);
    // The copy needs a native button of its own; with a shared one, destroying either control
    // would affect the other.
    EXPECT_NE(c->getNativeButton(), button->getNativeButton());
    // The copy was never added to the frame, so the test releases it; the original belongs to the
    // frame.
    copy->forget();
}

} // namespace
