// Knobs, filmstrip knobs and sliders: value mapping, drags, default click, drawing.
#include <cmath>

#include "TestSupport.h"
#include "standardLib/MathConstants.h"

using namespace tktest;

namespace
{
constexpr float kPi = standardLib::kPiF;

class KnobTest : public HeadlessTest
{
  protected:
    // A 100 x 100 knob at (50, 50) with the given frame knob mode.
    CKnob* addKnob(int32_t mode)
    {
        editor.knobMode = mode;
        openFrame(200, 200);
        CKnob* knob = new CKnob(CRect(50, 50, 150, 150), &listener, 3, nullptr, nullptr);
        frame->addView(knob);
        return knob;
    }
    RecordingListener listener;
};

// The point at angle a (radians, counter-clockwise from 3 o'clock) on a circle of
// radius r around the knob's centre, relative to the knob's top left.
CPoint onCircle(float a, float r = 40.0f)
{
    return CPoint(static_cast<CCoord>(std::lround(50 + r * std::cos(a))),
                  static_cast<CCoord>(std::lround(50 - r * std::sin(a))));
}
} // namespace

TEST(CKnobGeometry, AnglesAndValueFromPoint)
{
    CKnob knob(CRect(0, 0, 100, 100), nullptr, 0, nullptr, nullptr);
    EXPECT_FLOAT_EQ(knob.getStartAngle(), 5.0f * kPi / 4.0f);
    EXPECT_FLOAT_EQ(knob.getRangeAngle(), -3.0f * kPi / 2.0f);
    EXPECT_FLOAT_EQ(knob.getZoomFactor(), 1.5f);
    struct Case
    {
        float angle;
        float value;
    };
    // Minimum at lower left (225 degrees), clockwise over the top to lower right.
    const Case cases[] = {
        {5.0f * kPi / 4.0f, 0.0f},
        {kPi, 1.0f / 6.0f},
        {kPi / 2.0f, 0.5f},
        {0.0f, 5.0f / 6.0f},
        {-kPi / 4.0f, 1.0f},
        // In the gap at the bottom: the nearer end.
        {-kPi / 2.0f + 0.2f, 1.0f},
        {-kPi / 2.0f - 0.2f, 0.0f},
    };
    for (const Case& c : cases)
    {
        CPoint p = onCircle(c.angle);
        EXPECT_NEAR(knob.valueFromPoint(p), c.value, 0.02f) << "angle " << c.angle;
    }
    // valueToPoint inverts it: the handle of 0.5 points straight up.
    knob.setValue(0.5f);
    CPoint handle;
    knob.valueToPoint(handle);
    EXPECT_EQ(handle.h, 50);
    EXPECT_LT(handle.v, 10);
}

TEST_F(KnobTest, LinearDragOfTwoHundredPixelsSpansTheRange)
{
    CKnob* knob = addKnob(kLinearMode);
    knob->setValue(0.0f);
    drag(100, 149, 100, 49); // 100 pixels up
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5f);
    // Right counts like up; the value stays inside the range.
    drag(100, 100, 160, 100);
    EXPECT_NEAR(knob->getValue(), 0.8f, 1e-5f);
    drag(100, 100, 100, -200);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    EXPECT_EQ(listener.count("begin"), 3);
    EXPECT_EQ(listener.count("end"), 3);
    EXPECT_EQ(editor.edits.front(), "begin 3");
}

TEST_F(KnobTest, ShiftSlowsTheLinearDragByTheZoomFactor)
{
    CKnob* knob = addKnob(kLinearMode);
    knob->setValue(0.0f);
    drag(100, 145, 100, -5, kLButton | kShift, 15); // 150 pixels
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5f);
}

TEST_F(KnobTest, AltSwitchesLinearModeToCircular)
{
    CKnob* knob = addKnob(kLinearMode);
    knob->setValue(0.0f);
    // A press at 12 o'clock in circular mode takes the value there at once.
    const CPoint top = onCircle(kPi / 2.0f);
    screen->injectMouseDown(50 + top.h, 50 + top.v, kLButton | kAlt);
    EXPECT_NEAR(knob->getValue(), 0.5f, 0.02f);
    screen->injectMouseUp(50 + top.h, 50 + top.v, kLButton | kAlt);
}

TEST_F(KnobTest, CircularDragDoesNotJumpThroughTheGap)
{
    CKnob* knob = addKnob(kCircularMode);
    // Sweep clockwise from 12 o'clock past the maximum, through the gap at the
    // bottom, to the minimum's side.
    const float start = kPi / 2.0f;
    const float end = -kPi / 2.0f - 0.6f; // beyond the gap, near the minimum
    CPoint p = onCircle(start);
    screen->injectMouseDown(50 + p.h, 50 + p.v, kLButton);
    for (int i = 1; i <= 40; ++i)
    {
        p = onCircle(start + (end - start) * i / 40.0f);
        screen->injectMouseMoved(50 + p.h, 50 + p.v, kLButton);
    }
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    screen->injectMouseUp(50 + p.h, 50 + p.v, kLButton);
    for (float v : listener.values)
        EXPECT_GE(v, 0.45f) << "a change jumped to the minimum";
}

TEST_F(KnobTest, RelativeCircularModeTurnsByThePointersTurn)
{
    CKnob* knob = addKnob(kRelativCircularMode);
    knob->setValue(0.2f);
    // Press at 12 o'clock (0.5): no jump; a quarter turn clockwise adds 1/3 of the range.
    const float start = kPi / 2.0f;
    CPoint p = onCircle(start);
    screen->injectMouseDown(50 + p.h, 50 + p.v, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f);
    for (int i = 1; i <= 10; ++i)
    {
        p = onCircle(start - (kPi / 2.0f) * i / 10.0f);
        screen->injectMouseMoved(50 + p.h, 50 + p.v, kLButton);
    }
    screen->injectMouseUp(50 + p.h, 50 + p.v, kLButton);
    EXPECT_NEAR(knob->getValue(), 0.2f + 1.0f / 3.0f, 0.02f);
}

TEST_F(KnobTest, ControlClickSetsTheDefaultWithExactlyOneChangeInsideTheEdit)
{
    CKnob* knob = addKnob(kLinearMode);
    knob->setDefaultValue(0.3f);
    knob->setValue(0.9f);
    screen->injectMouseDown(100, 100, kLButton | kControl);
    screen->injectMouseMoved(100, 50, kLButton | kControl); // no drag follows
    screen->injectMouseUp(100, 50, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    const std::vector<std::string> expected = {"begin", "change", "end"};
    EXPECT_EQ(listener.events, expected);
    const std::vector<std::string> host = {"begin 3", "end 3"};
    EXPECT_EQ(editor.edits, host);

    // Already at the default: no change, still one bracket.
    listener.events.clear();
    click(100, 100, kLButton | kControl);
    const std::vector<std::string> none = {"begin", "end"};
    EXPECT_EQ(listener.events, none);
}

TEST_F(KnobTest, WheelStepsAndStopsAtTheEnds)
{
    CKnob* knob = addKnob(kCircularMode);
    knob->setValue(0.5f);
    screen->injectWheel(100, 100, 1.0f, 0);
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-5f);
    screen->injectWheel(100, 100, -1.0f, kShift);
    EXPECT_NEAR(knob->getValue(), 0.59f, 1e-5f);
    for (int i = 0; i < 10; ++i)
        screen->injectWheel(100, 100, 1.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    knob->setMouseEnabled(false);
    screen->injectWheel(100, 100, -1.0f, 0);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
}

TEST_F(KnobTest, MouseDisabledKnobIgnoresDrags)
{
    CKnob* knob = addKnob(kLinearMode);
    knob->setValue(0.2f);
    knob->setMouseEnabled(false);
    drag(100, 150, 100, 50);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(KnobTest, FilmstripShowsTheFrameOfTheValue)
{
    openFrame(60, 60);
    CBitmap* strip = filmstrip(49, 49, 91);
    ASSERT_EQ(strip->getHeight(), 4459);
    CAnimKnob* knob = new CAnimKnob(CRect(5, 5, 54, 54), &listener, 0, 91, 49, strip);
    strip->forget();
    frame->addView(knob);
    struct Case
    {
        float value;
        int frame;
    };
    const Case cases[] = {{0.0f, 0}, {0.5f, 45}, {1.0f, 90}, {-0.5f, 0}, {2.0f, 90}};
    for (const Case& c : cases)
    {
        knob->setValue(c.value);
        frame->idle();
        EXPECT_EQ(knob->currentFrame(), c.frame);
        EXPECT_EQ(rgb(screen->pixel(6, 6)), rgb(codeColor(c.frame))) << c.value;
        EXPECT_EQ(rgb(screen->pixel(53, 53)), rgb(codeColor(c.frame))) << c.value;
        EXPECT_EQ(rgb(screen->pixel(4, 4)), 0u);
    }
}

TEST_F(KnobTest, FilmstripDrawsTransparentlyWhenAsked)
{
    openFrame(20, 20);
    CBitmap* back = solidBitmap(20, 20, 0xFF0000FFu);
    frame->setBackground(back);
    back->forget();
    CBitmap* strip = solidBitmap(10, 20, 0x00FFFFFFu); // fully transparent frames
    CAnimKnob* knob = new CAnimKnob(CRect(0, 0, 10, 10), nullptr, 0, 2, 10, strip);
    strip->forget();
    knob->setTransparency(true);
    frame->addView(knob);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(5, 5)), 0x0000FFu);
}

TEST_F(KnobTest, VerticalSliderTravelsBetweenItsPositions)
{
    openFrame(100, 200);
    CBitmap* handle = solidBitmap(10, 20, 0xFFFF0000u);
    // Rectangle 100 high at y = 50, handle 20 high: travel 50..130, minimum at the bottom.
    CVerticalSlider* slider =
        new CVerticalSlider(CRect(0, 50, 10, 150), &listener, 4, 50, 130, handle, nullptr);
    handle->forget();
    frame->addView(slider);
    slider->setValue(0.0f);
    EXPECT_EQ(slider->handlePosition(), 130);
    slider->setValue(1.0f);
    EXPECT_EQ(slider->handlePosition(), 50);
    slider->setValue(0.5f);
    frame->idle();
    // Half way: the handle's top at 130 - 40 = 90.
    EXPECT_EQ(rgb(screen->pixel(5, 90)), 0xFF0000u);
    EXPECT_EQ(rgb(screen->pixel(5, 109)), 0xFF0000u);
    EXPECT_EQ(rgb(screen->pixel(5, 89)), 0u);
    EXPECT_EQ(rgb(screen->pixel(5, 110)), 0u);

    // Grab the handle's middle and drag it 40 pixels up: half the travel.
    slider->setValue(0.0f);
    drag(5, 140, 5, 100);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-5f);
    // A click beside the handle moves it there (centred on the pointer).
    click(5, 60);
    EXPECT_NEAR(slider->getValue(), 1.0f, 1e-5f);
}

TEST_F(KnobTest, HorizontalSliderFromTheRightAndControlClick)
{
    openFrame(200, 20);
    CBitmap* handle = solidBitmap(20, 10, 0xFF00FF00u);
    CHorizontalSlider* slider = new CHorizontalSlider(CRect(0, 0, 120, 10), &listener, 5, 0, 100, handle,
                                                      nullptr, CPoint(0, 0), kRight);
    handle->forget();
    frame->addView(slider);
    slider->setValue(0.0f);
    EXPECT_EQ(slider->handlePosition(), 100);
    slider->setValue(0.25f);
    EXPECT_EQ(slider->handlePosition(), 75);
    slider->setDefaultValue(0.75f);
    click(80, 5, kLButton | kControl);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.75f);
    const std::vector<std::string> expected = {"begin", "change", "end"};
    EXPECT_EQ(listener.events, expected);
}
