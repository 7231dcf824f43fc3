// Control basics, value display, text edit, meter, splash screen, tool tips and
// the drawn native controls.
#include <cstdio>
#include <cstring>

#include "TestSupport.h"

using namespace tktest;

namespace
{
// Adds a listener that records notifications; the tests count its "change" entries to see how
// often a control has reported.
class ControlsTest : public HeadlessTest
{
  protected:
    RecordingListener listener;
};

// The time that fakeClock returns. Tests move it by hand, so a delay can run out without any
// waiting.
uint32_t g_now = 0;
uint32_t fakeClock()
{
    return g_now;
}

// Converts ASCII letters only and writes the terminator itself; out must have room for the whole
// text, as there is no length check. The user pointer must point to an int, which counts the
// calls.
void toUpper(char* in, char* out, void* user)
{
    size_t i = 0;
    for (; in[i]; ++i)
        out[i] = static_cast<char>(in[i] >= 'a' && in[i] <= 'z' ? in[i] - 32 : in[i]);
    out[i] = 0;
    ++*static_cast<int*>(user);
}

// The user pointer carries the unit text. The output must hold kTextSize bytes, the limit given to
// snprintf.
void withUnit(float value, char* text, void* user)
{
    std::snprintf(text, kTextSize, "%.1f %s", static_cast<double>(value), static_cast<const char*>(user));
}

// The form of conversion without a user pointer.
void plain(float value, char* text)
{
    std::snprintf(text, kTextSize, "v=%.0f", static_cast<double>(value));
}
} // namespace

TEST(CControlTest, ValueBookkeepingAndDirtyMark)
{
    CControl c(CRect(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(c.getMin(), 0.0f);
    EXPECT_FLOAT_EQ(c.getMax(), 1.0f);
    // setValue stores a value outside the range as it is, and bounceValue then brings it to the
    // nearer limit: 1.5 becomes 1.0 and -3.0 becomes 0.0.
    c.setValue(1.5f);
    c.bounceValue();
    EXPECT_FLOAT_EQ(c.getValue(), 1.0f);
    c.setValue(-3.0f);
    c.bounceValue();
    EXPECT_FLOAT_EQ(c.getValue(), 0.0f);
    // Clearing the mark also takes the current value as the old one, which is the 0.0 checked
    // below.
    c.setDirty(false);
    EXPECT_FALSE(c.isDirty());
    EXPECT_FLOAT_EQ(c.getOldValue(), 0.0f);
    c.setValue(0.25f);
    EXPECT_TRUE(c.isDirty()) << "a new value needs drawing";
    c.setDirty(false);
    // Value and old value are equal now, so this shows that the explicit mark is enough without a
    // change of value.
    c.setDirty(true);
    EXPECT_TRUE(c.isDirty());
    // The type check accepts the class's own name and the name of its base class.
    EXPECT_TRUE(c.isTypeOf("CControl"));
    EXPECT_TRUE(c.isTypeOf("CView"));
    EXPECT_FALSE(c.isTypeOf("CKnob"));
}

TEST(CControlTest, ToolTipAttributeKeepsItsBytes)
{
    CView v(CRect(0, 0, 10, 10));
    EXPECT_EQ(kCViewTooltipAttribute, 0x63767474); // 'cvtt'
    // Seven bytes: the accented letter takes two in UTF-8 and sizeof counts the terminator. The
    // size must come back as bytes, not as characters.
    const char tip[] = "D\xC3\xA9lai";
    EXPECT_TRUE(v.setAttribute(kCViewTooltipAttribute, sizeof(tip), tip));
    int32_t size = 0;
    ASSERT_TRUE(v.getAttributeSize(kCViewTooltipAttribute, size));
    EXPECT_EQ(size, static_cast<int32_t>(sizeof(tip)));
    char out[16] = {};
    int32_t got = 0;
    // A buffer of 3 bytes can't hold the 7, and the call must fail rather than deliver a cut text.
    EXPECT_FALSE(v.getAttribute(kCViewTooltipAttribute, 3, out, got)) << "buffer too small";
    ASSERT_TRUE(v.getAttribute(kCViewTooltipAttribute, sizeof(out), out, got));
    EXPECT_STREQ(out, tip);
    // Stored without a terminator, it still reads as terminated text.
    v.setAttribute(kCViewTooltipAttribute, 3, "abc");
    EXPECT_STREQ(v.getAttributeData(kCViewTooltipAttribute), "abc");
    EXPECT_TRUE(v.removeAttribute(kCViewTooltipAttribute));
    EXPECT_EQ(v.getAttributeData(kCViewTooltipAttribute), nullptr);
    // A size without data is refused.
    EXPECT_FALSE(v.setAttribute(kCViewTooltipAttribute, 4, nullptr));
}

TEST_F(ControlsTest, ParamDisplayUsesItsConversion)
{
    openFrame(100, 40);
    CParamDisplay* d = new CParamDisplay(CRect(0, 0, 100, 20));
    frame->addView(d);
    d->setFont(kNormalFontVerySmall);
    EXPECT_EQ(d->getFontSize(), 9);
    d->setValue(12.5f);
    frame->idle();
    // Counts the pixels that are not black, leaving out a one-pixel margin on each side.
    auto inked = [&]
    {
        int n = 0;
        for (int y = 1; y < 19; ++y)
            for (int x = 1; x < 99; ++x)
                n += rgb(screen->pixel(x, y)) != 0;
        return n;
    };
    const int defaultInk = inked(); // "12.50"
    EXPECT_GT(defaultInk, 20);

    static char unit[] = "ms";
    // The value is unchanged and only the conversion differs, so added ink shows that the new text
    // was drawn by the following idle.
    d->setStringConvert(withUnit, unit);
    frame->idle();
    EXPECT_GT(inked(), defaultInk) << "\"12.5 ms\" has more ink than \"12.50\"";

    // The display of a text without background keeps the white font on black.
    d->setBackColor(MakeCColor(0, 0, 80));
    frame->idle();
    // The pixel lies on row 1, above the letters, so it shows the plain background: blue 80 is
    // 0x50.
    EXPECT_EQ(rgb(screen->pixel(50, 1)), 0x000050u);
}

TEST_F(ControlsTest, ParamDisplayConversionsInOrder)
{
    CParamDisplay d(CRect(0, 0, 50, 20));
    CDrawContext c(50, 20);
    d.setValue(3.0f);
    // Installs the conversion without a user pointer; 3.0 becomes "v=3".
    d.setStringConvert(plain);
    d.draw(&c);
    std::vector<uint32_t> one(c.getPixels(), c.getPixels() + 50 * 20);
    // Repeats by hand what the display should draw: black ground, small font, white text inset by
    // one pixel left and right. Comparing all 1000 pixels fixes the default font, colours and
    // alignment as well as the text.
    CDrawContext expected(50, 20);
    expected.setFillColor(kBlackCColor);
    expected.fillRect(CRect(0, 0, 50, 20));
    expected.setFont(kNormalFontSmall);
    expected.setFontColor(kWhiteCColor);
    expected.drawString("v=3", CRect(1, 0, 49, 20));
    EXPECT_EQ(one, std::vector<uint32_t>(expected.getPixels(), expected.getPixels() + 50 * 20));
}

TEST_F(ControlsTest, TextEditCommitsWithEnterAndTellsTheListenerOnce)
{
    openFrame(200, 60);
    CTextEdit* edit = new CTextEdit(CRect(10, 10, 110, 30), &listener, 2, "5.0");
    frame->addView(edit);
    frame->idle();
    click(50, 20);
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), edit);
    char buffer[64];
    edit->getEditField()->getText(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "5.0");
    press(platform::kKeyBack);
    press(platform::kKeyBack);
    press(platform::kKeyBack);
    type("12,5");
    // The field is drawn above the view while it is open.
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(11, 11)), 0xFFFFFFu);
    press(platform::kKeyReturn);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(edit->wasReturnPressed());
    EXPECT_STREQ(edit->getTextPointer(), "12,5");
    // The typed value arrives inside one edit gesture, for the listener and the frame.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "change", "end"}));
    EXPECT_EQ(editor.edits, (std::vector<std::string>{"begin 2", "end 2"}));
    EXPECT_EQ(frame->getFocusView(), nullptr);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(11, 11)), 0u) << "the field is gone";
}

TEST_F(ControlsTest, TextEditCommitsWhenLeftAndNotWhenUnchangedOrEscaped)
{
    openFrame(200, 60);
    CTextEdit* edit = new CTextEdit(CRect(10, 10, 110, 30), &listener, 2, "abc");
    frame->addView(edit);

    // Unchanged text: closed without a notification.
    click(50, 20);
    press(platform::kKeyReturn);
    // The listener's count is never reset in this test, so the later checks are totals: 0 here,
    // and 1 from the first real change on.
    EXPECT_EQ(listener.count("change"), 0);

    // Escape throws the typing away.
    click(50, 20);
    type("xyz");
    press(platform::kKeyEscape);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getTextPointer(), "abc");
    EXPECT_EQ(listener.count("change"), 0);

    // A click elsewhere commits.
    click(50, 20);
    // End puts the caret behind "abc", so the typed letter gives "abcd" whatever the click did to
    // the caret.
    press(platform::kKeyEnd);
    type("d");
    // The point lies outside the control's rectangle, which ends at 110 and 30, so the field loses
    // the focus without Return.
    click(150, 50);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_FALSE(edit->wasReturnPressed());
    EXPECT_STREQ(edit->getTextPointer(), "abcd");
    EXPECT_EQ(listener.count("change"), 1);

    // Removing the control closes an open field without a change.
    click(50, 20);
    type("!");
    // Called with false, the view stays usable for this test, which queries it and adds it to the
    // frame again.
    frame->removeView(edit, false);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(listener.count("change"), 1);
    frame->addView(edit);

    // Closing the window neither: no parameter change while the editor closes.
    click(50, 20);
    type("?");
    // The listener is a fixture member and outlives the frame, so its count can still be read. The
    // pointer is set to null so that nothing later uses the deleted frame.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(listener.count("change"), 1);
}

TEST_F(ControlsTest, TextEditTakesAccentedLettersAndEditsWholeCharacters)
{
    openFrame(200, 60);
    CTextEdit* edit = new CTextEdit(CRect(10, 10, 110, 30), &listener, 2, "");
    frame->addView(edit);
    click(50, 20);
    // The text goes from "café!" to "caf!" to "cafè!"; then Home and Delete leave "afè!", and
    // typing C gives "Cafè!". If Backspace removed one byte only, half of a two-byte letter would
    // stay behind.
    type("caf");
    platform::KeyEvent e;
    e.character = 0xE9; // é, two bytes in UTF-8
    screen->injectKeyDown(e);
    type("!");
    press(platform::kKeyLeft); // before '!'
    press(platform::kKeyBack); // removes é whole
    e.character = 0xE8;        // è
    screen->injectKeyDown(e);
    press(platform::kKeyHome);
    press(platform::kKeyDelete);
    type("C");
    press(platform::kKeyReturn);
    EXPECT_STREQ(edit->getTextPointer(), "Caf\xC3\xA8!");
    EXPECT_EQ(listener.count("change"), 1);
}

TEST_F(ControlsTest, TextEditShowsItsConversion)
{
    int calls = 0;
    CTextEdit edit(CRect(0, 0, 60, 20), nullptr, 0, "abc");
    edit.setTextEditConvert(toUpper, &calls);
    CDrawContext shown(60, 20);
    edit.draw(&shown);
    // One draw calls the conversion once.
    EXPECT_EQ(calls, 1);
    // A control that really holds "ABC" gives the reference image, so equal pixels mean the
    // converted text was drawn in the same way; 1200 is 60 x 20.
    CTextEdit upper(CRect(0, 0, 60, 20), nullptr, 0, "ABC");
    CDrawContext expected(60, 20);
    upper.draw(&expected);
    EXPECT_EQ(std::vector<uint32_t>(shown.getPixels(), shown.getPixels() + 1200),
              std::vector<uint32_t>(expected.getPixels(), expected.getPixels() + 1200));
    char text[kTextSize];
    edit.getText(text);
    EXPECT_STREQ(text, "abc") << "the stored text stays as typed";
    // Texts longer than the field's buffer are cut, not overrun.
    std::string longText(400, 'x');
    edit.setText(longText.c_str());
    // Of the 400 characters, kTextSize - 1 remain, which leaves room for the terminator.
    EXPECT_EQ(std::strlen(edit.getTextPointer()), static_cast<size_t>(kTextSize - 1));
}

TEST_F(ControlsTest, VuMeterLightsTheQuantisedPart)
{
    openFrame(10, 100);
    CBitmap* on = solidBitmap(10, 100, 0xFF00FF00u);
    CBitmap* off = solidBitmap(10, 100, 0xFF400000u);
    // Ten steps over a height of 100 make each step 10 pixels tall.
    CVuMeter* meter = new CVuMeter(CRect(0, 0, 10, 100), on, off, 10, kVertical);
    // The test gives up its own references here; the meter goes on drawing the bitmaps.
    on->forget();
    off->forget();
    frame->addView(meter);
    meter->setValue(0.33f); // 3 of 10 steps: the lowest 30 pixels
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(5, 99)), 0x00FF00u);
    // Row 70 is the top row of the lit 30 and row 69 the first dark one, so the pair fixes the
    // edge exactly.
    EXPECT_EQ(rgb(screen->pixel(5, 70)), 0x00FF00u);
    EXPECT_EQ(rgb(screen->pixel(5, 69)), 0x400000u);
    // Falls by at most 0.1 per draw.
    meter->setValue(0.0f);
    frame->idle();
    // 0.33 - 0.1 = 0.23: 2 steps, the lowest 20 pixels.
    EXPECT_EQ(rgb(screen->pixel(5, 80)), 0x00FF00u);
    EXPECT_EQ(rgb(screen->pixel(5, 79)), 0x400000u);
    // No new value is set, so the meter has to keep redrawing by itself while it falls. From 0.23
    // it needs three draws, by way of 0.13 and 0.03, to reach 0; five leave some to spare.
    for (int i = 0; i < 5; ++i)
        frame->idle();
    EXPECT_EQ(rgb(screen->pixel(5, 99)), 0x400000u);
}

TEST_F(ControlsTest, SplashScreenOpensClosesAndOpensAgain)
{
    openFrame(100, 100);
    CBitmap* about = solidBitmap(100, 100, 0xFF336699u);
    CSplashScreen* splash =
        new CSplashScreen(CRect(0, 0, 20, 20), &listener, -1, about, CRect(0, 0, 100, 100));
    about->forget();
    frame->addView(splash);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(50, 50)), 0u);

    click(50, 50); // outside the splash control: nothing
    EXPECT_EQ(frame->getModalView(), nullptr);
    // The second round shows that closing leaves the control ready to open again.
    for (int round = 0; round < 2; ++round)
    {
        click(10, 10);
        EXPECT_FLOAT_EQ(splash->getValue(), 1.0f);
        // While the splash view is modal it receives the clicks, so the one at (90, 90) closes it
        // although it misses the control's own rectangle.
        ASSERT_EQ(frame->getModalView(), splash->getSplashView());
        frame->idle();
        EXPECT_EQ(rgb(screen->pixel(50, 50)), 0x336699u);
        click(90, 90); // on the shown bitmap
        EXPECT_FLOAT_EQ(splash->getValue(), 0.0f);
        EXPECT_EQ(frame->getModalView(), nullptr);
        frame->idle();
        EXPECT_EQ(rgb(screen->pixel(50, 50)), 0u);
    }
    // Each round notifies twice, once for the value 1 on opening and once for 0 on closing.
    EXPECT_EQ(listener.count("change"), 4);
}

TEST_F(ControlsTest, ToolTipShowsAfterItsDelayAndHidesOnPress)
{
    // Set before the clock is installed, so the times used below count from 1000.
    g_now = 1000;
    platform::setClockSource(fakeClock);
    openFrame(200, 100);
    CView* view = new CView(CRect(10, 10, 60, 60));
    const char tip[] = "Feedback \xC3\xA0 100 %";
    view->setAttribute(kCViewTooltipAttribute, sizeof(tip), tip);
    frame->addView(view);
    CTooltipSupport* tips = new CTooltipSupport(frame, nullptr, 500);
    EXPECT_EQ(frame->getTooltipSupport(), tips);
    frame->idle();

    screen->injectMouseMoved(30, 30, 0);
    // The pointer arrived at 1000 and the delay is 500: at 1499 the tip is one tick early, at 1500
    // it is due.
    g_now = 1499;
    frame->idle();
    EXPECT_FALSE(tips->isVisible());
    g_now = 1500;
    frame->idle();
    ASSERT_TRUE(tips->isVisible());
    EXPECT_STREQ(tips->getText(), tip);
    // A copy taken while the tip is visible, so the same pixel can be checked again after the tip
    // has gone.
    const CRect r = tips->getTipRect();
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(rgb(screen->pixel(r.left + 1, r.top + 1)), 0xFFFFE1u);

    screen->injectMouseDown(30, 30, kLButton);
    frame->idle();
    EXPECT_FALSE(tips->isVisible());
    EXPECT_EQ(rgb(screen->pixel(r.left + 1, r.top + 1)), 0u);
    // Far more than the delay has passed, so time alone must not bring the tip back.
    g_now = 5000;
    frame->idle();
    EXPECT_FALSE(tips->isVisible()) << "a press keeps it away while the pointer stays";

    // A view without a tip shows none; coming back restarts the delay.
    screen->injectMouseMoved(150, 80, 0);
    g_now = 9000;
    frame->idle();
    EXPECT_FALSE(tips->isVisible());
    // The pointer comes back while the clock reads 9000, so the tip is due at 9500 and still
    // hidden at 9400.
    screen->injectMouseMoved(20, 20, 0);
    g_now = 9400;
    frame->idle();
    EXPECT_FALSE(tips->isVisible());
    g_now = 9500;
    frame->idle();
    EXPECT_TRUE(tips->isVisible());

    // The tip's view leaves: the tip goes with it.
    frame->removeView(view, true);
    EXPECT_FALSE(tips->isVisible());
}

namespace
{
// Stands in for a control that owns a native button and answers its commands.
class ButtonOwner : public CView, public platform::INativeControlOwner
{
  public:
    ButtonOwner(int id)
        : CView(CRect(0, 0, 1, 1))
        , m_nId(id)
    {
    }
    intptr_t onCommand(const platform::NativeNotification& notification) override
    {
        if (notification.id != m_nId)
            return 1;
        notifications.push_back(notification.event);
        handles.push_back(notification.control);
        return 0;
    }
    void nativeEditCommit(platform::INativeControl*) override {}
    void nativeEditCancel(platform::INativeControl*) override {}
    void nativeEditFocusLost(platform::INativeControl*) override {}
    int m_nId;
    std::vector<platform::NativeEvent> notifications;
    std::vector<intptr_t> handles;
};
} // namespace

TEST_F(ControlsTest, DrawnNativeButtonSendsClicksThroughTheCommandChain)
{
    openFrame(200, 100);
    ButtonOwner* first = new ButtonOwner(11);
    ButtonOwner* second = new ButtonOwner(12);
    frame->addView(first);
    frame->addView(second);
    platform::NativeControlDesc desc;
    desc.kind = platform::NativeControlKind::CheckBox;
    desc.caption = "Sync";
    desc.id = 12;
    desc.rect = platform::Rect{20, 20, 100, 40};
    platform::INativeControl* button = frame->createNativeControl(desc, second);
    ASSERT_NE(button, nullptr);
    frame->idle();

    click(50, 30);
    ASSERT_EQ(second->notifications.size(), 1u);
    EXPECT_EQ(second->notifications[0], platform::NativeEvent::Clicked);
    EXPECT_EQ(second->handles[0], button->handle());
    EXPECT_TRUE(first->notifications.empty()) << "another id passes on";

    // Pressed, then released outside: no click.
    screen->injectMouseDown(50, 30, kLButton);
    screen->injectMouseMoved(150, 80, kLButton);
    screen->injectMouseUp(150, 80, kLButton);
    EXPECT_EQ(second->notifications.size(), 1u);

    // The check mark is drawn when set.
    auto dark = [&]
    {
        int n = 0;
        for (int y = 23; y < 37; ++y)
            for (int x = 21; x < 33; ++x)
                n += (rgb(screen->pixel(x, y)) & 0xFF) < 0x40;
        return n;
    };
    const int unchecked = dark();
    button->setCheck(true);
    frame->idle();
    EXPECT_GT(dark(), unchecked + 4);

    // Disabled or hidden: clicks do nothing, also when it happens mid-press.
    button->setEnabled(false);
    click(50, 30);
    button->setEnabled(true);
    screen->injectMouseDown(50, 30, kLButton);
    button->setEnabled(false);
    screen->injectMouseUp(50, 30, kLButton);
    button->setEnabled(true);
    button->setVisible(false);
    click(50, 30);
    EXPECT_EQ(second->notifications.size(), 1u);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(60, 30)), 0u) << "a hidden button is not drawn";
    delete button;
    click(50, 30);
    EXPECT_EQ(second->notifications.size(), 1u);
}

TEST_F(ControlsTest, PushButtonLooksPushedWhileItsStateIsSet)
{
    openFrame(100, 40);
    platform::NativeControlDesc desc;
    desc.caption = "Reset";
    desc.id = 3;
    desc.rect = platform::Rect{10, 10, 90, 30};
    // Class name and style keep their defaults, and no owner is given, since this test looks at
    // the drawing and sends no clicks.
    platform::INativeControl* button = frame->createNativeControl(desc, nullptr);
    frame->idle();
    // The test asks only that the two states differ at this pixel and that the first look returns
    // exactly; it doesn't fix the colours.
    const uint32_t up = rgb(screen->pixel(12, 12));
    button->setState(true);
    frame->idle();
    const uint32_t down = rgb(screen->pixel(12, 12));
    EXPECT_NE(up, down);
    button->setState(false);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(12, 12)), up);
    delete button;
}

// Rows of ink of what the frame shows in area.
static int inkRows(platform::HeadlessFrame* screen, const platform::Rect& area, uint32_t paper)
{
    int rows = 0;
    for (int32_t y = area.top; y < area.bottom; ++y)
    {
        bool ink = false;
        for (int32_t x = area.left; x < area.right && !ink; ++x)
            ink = rgb(screen->pixel(x, y)) != paper && (rgb(screen->pixel(x, y)) & 0xFF) < 0x60;
        rows += ink;
    }
    return rows;
}

TEST_F(ControlsTest, NativeControlsOfAScaledFrameTakeTheirFontsAtTheScale)
{
    int rows[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        delete frame;
        openFrame(200, 80);
        const int32_t s = i + 1;
        frame->setScale(static_cast<float>(s));
        platform::NativeControlDesc desc;
        desc.caption = "Reset";
        desc.rect = platform::Rect{10 * s, 5 * s, 90 * s, 30 * s};
        platform::INativeControl* button = frame->createNativeControl(desc, nullptr);
        button->setFont("Tahoma", 12, 0); // in 100 % pixels, as the controls give it
        frame->idle();
        const uint32_t paper = rgb(screen->pixel(desc.rect.left + 3, desc.rect.top + 3));
        rows[i] = inkRows(
            screen,
            platform::Rect{desc.rect.left + 2, desc.rect.top + 2, desc.rect.right - 2, desc.rect.bottom - 2},
            paper);
        delete button;
    }
    EXPECT_GE(rows[0], 6);
    EXPECT_NEAR(rows[1], 2 * rows[0], 2);
}
