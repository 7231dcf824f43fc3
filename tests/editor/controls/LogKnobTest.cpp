// CLogKnob: the logarithmic mapping, its base rule, drags in linear and circular
// mode, the Control-click default; CAnimLogKnob: the filmstrip frame choice.
#include <gtest/gtest.h>

#include "standardLib/MathConstants.h"

#include <cmath>

#include "ControlsTestSupport.h"
#include "controls/LogKnob.h"
#include "toolkit/DrawContext.h"

using namespace controls_test;

namespace
{

// Drives real knobs and compares two numbers for each: the external value that callers set and
// read, and the position that drags, the pointer and the filmstrip work with. The base and the
// range link the two through toValue and toPosition, so a fault in that mapping shows up in
// several groups at once. The mapping tests call the knob directly. The mouse tests send events
// through a headless frame and read the result back as a position, while a recording listener and
// editor keep the gestures. The filmstrip tests colour each frame differently, so one pixel tells
// which frame was drawn.
constexpr float kPi = standardLib::kPiF;

// Half-way positions by the formula x = (b^p - b^min) (max - min) / (b^max - b^min) + min.
struct MappingCase
{
    float base;
    float min;
    float max;
    // Positions run from min to max, not from 0 to 1: with a range of 0 to 2, half-way is position
    // 1.
    float position;
    float expected;
};

class LogKnobMapping : public ::testing::TestWithParam<MappingCase>
{
};

TEST_P(LogKnobMapping, PositionAndValueFollowTheLogarithm)
{
    const MappingCase c = GetParam();
    CLogKnob* knob = new CLogKnob(CRect(0, 0, 40, 40), nullptr, 0, nullptr, nullptr, CPoint(0, 0), c.base);
    // The range is set after construction, as the editor would.
    knob->setMin(c.min);
    // The base is given before the range, so a knob that worked out its mapping only in the
    // constructor would fail the cases whose range is not 0 to 1.
    knob->setMax(c.max);

    EXPECT_NEAR(knob->toValue(c.position), c.expected, 1e-4f);
    // The inverse is checked against the same pair, so an error that cancels out in a round trip
    // is still found.
    EXPECT_NEAR(knob->toPosition(c.expected), c.position, 1e-4f);
    // setValue followed by getValue goes to a position and back, hence a tolerance instead of an
    // exact comparison.
    knob->setValue(c.expected);
    EXPECT_NEAR(knob->getValue(), c.expected, 1e-5f);
    EXPECT_GT(knob->getBase(), 1.0f);
    knob->forget();
}

INSTANTIATE_TEST_SUITE_P(Bases, LogKnobMapping,
                         ::testing::Values(
                             // sqrt(2) - 1
                             MappingCase{2.0f, 0.0f, 1.0f, 0.5f, 0.41421356f},
                             // (sqrt(10) - 1) / 9
                             MappingCase{10.0f, 0.0f, 1.0f, 0.5f, 0.24025307f},
                             // Bases of 1 or less act as 2, also after a change of range:
                             // (2^1 - 2^0) * 2 / (2^2 - 2^0) = 2/3.
                             MappingCase{1.0f, 0.0f, 2.0f, 1.0f, 2.0f / 3.0f},
                             MappingCase{0.5f, 0.0f, 2.0f, 1.0f, 2.0f / 3.0f},
                             MappingCase{0.0f, 0.0f, 1.0f, 0.5f, 0.41421356f},
                             MappingCase{-3.0f, 0.0f, 1.0f, 0.5f, 0.41421356f},
                             // (2^0.5 - 2^-1) * 2 / (2^1 - 2^-1) = 0.28284
                             MappingCase{0.5f, -1.0f, 1.0f, 0.0f, -1.0f + 2.0f * (1.0f - 0.5f) / 1.5f}));

TEST(LogKnob, BaseOfOneOrLessBecomesTwo)
{
    // NAN compares false with everything, so a guard written as base <= 1 would let it through,
    // whereas one written as !(base > 1) catches it.
    for (float base : {1.0f, 0.5f, 0.0f, -2.0f, NAN})
    {
        CLogKnob* knob = new CLogKnob(CRect(0, 0, 40, 40), nullptr, 0, nullptr, nullptr, CPoint(0, 0), base);
        EXPECT_EQ(knob->getBase(), 2.0f) << base;
        // A change of range must not bring the rejected base back.
        knob->setMax(4.0f);
        EXPECT_EQ(knob->getBase(), 2.0f) << base;
        knob->setBase(base);
        EXPECT_EQ(knob->getBase(), 2.0f) << base;
        knob->forget();
    }
}

// The stored position depends on the base, so setBase has to convert the value and the default to
// new positions. If it left the positions alone, both external values would jump.
TEST(LogKnob, SetBaseKeepsValueAndDefault)
{
    CLogKnob* knob = new CLogKnob(CRect(0, 0, 40, 40), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 2.0f);
    knob->setValue(0.3f);
    knob->setDefaultValue(0.7f);
    knob->setBase(10.0f);
    EXPECT_NEAR(knob->getValue(), 0.3f, 1e-5f);
    // For the value 0.3 the position goes from log2(1.3) = 0.379 to log10(3.7) = 0.568.
    EXPECT_NEAR(knob->getDefaultValue(), 0.7f, 1e-5f);
    // The position moved: base 10 gives more travel to low values.
    EXPECT_NEAR(knob->toPosition(0.3f), std::log10(1.0f + 0.3f * 9.0f), 1e-5f);
    knob->forget();
}

// Values beyond either end are held at that end, and the default is limited in the same way as the
// value.
TEST(LogKnob, ValuesOutsideTheRangeAreClamped)
{
    CLogKnob* knob = new CLogKnob(CRect(0, 0, 40, 40), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 10.0f);
    knob->setValue(3.0f);
    EXPECT_NEAR(knob->getValue(), 1.0f, 1e-6f);
    knob->setValue(-3.0f);
    EXPECT_NEAR(knob->getValue(), 0.0f, 1e-6f);
    knob->setDefaultValue(5.0f);
    EXPECT_NEAR(knob->getDefaultValue(), 1.0f, 1e-6f);
    knob->forget();
}

TEST(LogKnob, EmptyRangeMapsToItsOnlyValue)
{
    // With min equal to max, the formula's divisor b^max - b^min is 0. The knob has to return the
    // one possible value instead of dividing, which would give NaN.
    CLogKnob* knob = new CLogKnob(CRect(0, 0, 40, 40), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 2.0f);
    knob->setMin(0.5f);
    knob->setMax(0.5f);
    knob->setValue(0.5f);
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(knob->toValue(0.5f), 0.5f);
    knob->forget();
}

// The pointer angle follows the position, not the external value: half-way (value
// sqrt(2) - 1 for base 2) points straight up.
TEST(LogKnob, PointerAngleFollowsThePosition)
{
    // An odd size gives the knob a middle column, x = 20, for the upright pointer.
    CLogKnob* knob = new CLogKnob(CRect(0, 0, 41, 41), nullptr, 0, nullptr, nullptr, CPoint(0, 0), 2.0f);
    // If the angle followed the value 0.414 instead of the position 0.5, the pointer would lean
    // about 23 degrees to the left and leave the columns 19 to 22 in the upper rows.
    knob->setValue(std::sqrt(2.0f) - 1.0f);
    CDrawContext context(41, 41);
    knob->draw(&context);
    const uint32_t white = argb(255, 255, 255);
    for (int32_t y = 5; y < 16; ++y)
    {
        bool handleNearCentre = false;
        for (int32_t x = 0; x < 41; ++x)
        {
            if (context.getPixel(x, y) != white)
                continue;
            EXPECT_GE(x, 19) << "row " << y;
            EXPECT_LE(x, 22) << "row " << y;
            handleNearCentre = true;
        }
        // Without this check a knob that drew no white at all would pass, because the column
        // checks run only for white pixels.
        EXPECT_TRUE(handleNearCentre) << "row " << y;
    }
    knob->forget();
}

// A knob in a headless frame.
class LogKnobMouse : public ::testing::Test
{
  protected:
    // A 100 x 200 knob at (10, 100).
    void SetUp() override
    {
        // The height of 200 lets the linear drags below stay inside the knob. Tag 7 is what the
        // editor should receive with the gestures.
        knob = new CLogKnob(CRect(10, 100, 110, 300), &listener, 7, nullptr, nullptr, CPoint(0, 0), 2.0f);
        // The frame takes over the reference, so the tests of this fixture do not forget the knob.
        frame.frame->addView(knob);
        knob->setValue(0.0f);
        // With the flag cleared, only what the gesture does can mark the knob as changed.
        knob->setDirty(false);
    }

    // Converts the value back, so that drag tests can expect plain fractions of the travel
    // whatever the base is.
    float position() const { return knob->toPosition(knob->getValue()); }

    // Declared before the frame, which is given its address: members are destroyed in reverse
    // order, so the editor outlives the frame.
    RecordingEditor editor;
    TestFrame frame{200, 400, &editor};
    RecordingListener listener;
    CLogKnob* knob = nullptr;
};

TEST_F(LogKnobMouse, LinearDragOf100PixelsReachesMidRange)
{
    editor.knobMode = kLinearMode;
    frame.down(50, 280);
    // Ten moves of 10 pixels, from y = 270 to 180, each send one change. The full range takes 200
    // pixels, so 100 pixels give 0.5.
    for (int32_t y = 270; y >= 180; y -= 10)
        frame.move(50, y);
    EXPECT_NEAR(position(), 0.5f, 1e-5f);
    EXPECT_NEAR(knob->getValue(), std::sqrt(2.0f) - 1.0f, 1e-5f);
    frame.up(50, 180);
    EXPECT_EQ(listener.events.front(), "begin");
    EXPECT_EQ(listener.events.back(), "end");
    EXPECT_EQ(listener.count("change"), 10);
}

// Shift stretches the full range from 200 to 300 pixels: 100 pixels give 1/3 and 150 give 1/2.
TEST_F(LogKnobMouse, LinearDragWithShiftNeeds150Pixels)
{
    editor.knobMode = kLinearMode;
    frame.down(50, 280, kLButton | kShift);
    frame.move(50, 180, kLButton | kShift);
    EXPECT_NEAR(position(), 1.0f / 3.0f, 1e-5f);
    frame.move(50, 130, kLButton | kShift);
    EXPECT_NEAR(position(), 0.5f, 1e-5f);
    frame.up(50, 130, kShift);
}

TEST_F(LogKnobMouse, RightCountsLikeUpAndAltSwitchesMode)
{
    // Circular knob mode with Alt held drags linearly.
    editor.knobMode = kCircularMode;
    frame.down(20, 280, kLButton | kAlt);
    // The pointer moves 40 pixels to the right at the same height, which gives 40 / 200 = 0.2.
    frame.move(60, 280, kLButton | kAlt);
    EXPECT_NEAR(position(), 0.2f, 1e-5f);
    frame.up(60, 280, kAlt);
}

TEST_F(LogKnobMouse, DragStopsAtTheEnds)
{
    editor.knobMode = kLinearMode;
    frame.down(50, 280);
    // 260 pixels upwards would be position 1.3, so the knob stops at 1. The pointer is above the
    // knob by now, and the drag goes on outside its rectangle.
    frame.move(50, 20);
    EXPECT_EQ(position(), 1.0f);
    // 115 pixels below the press would be -0.575, so the knob stops at exactly 0.
    frame.move(50, 395);
    EXPECT_EQ(position(), 0.0f);
    frame.up(50, 395);
}

// The point at the given position on a circle around the knob's centre.
CPoint pointAt(const CRect& r, float position)
{
    // Position 0 lies at 225 degrees (lower left), 0.5 at 90 (straight up) and 1 at -45 (lower
    // right). Positions below 0 or above 1 fall into the 90 degree gap at the bottom.
    const float angle = 5.0f * kPi / 4.0f - position * 3.0f * kPi / 2.0f;
    const float cx = r.left + r.width() / 2.0f;
    const float cy = r.top + r.height() / 2.0f;
    // Screen y grows downwards, so the sine is subtracted. For the fixture's knob the centre is
    // (60, 200), and position 0.5 gives the point (60, 160).
    return CPoint(static_cast<CCoord>(std::lround(cx + 40.0f * std::cos(angle))),
                  static_cast<CCoord>(std::lround(cy - 40.0f * std::sin(angle))));
}

TEST_F(LogKnobMouse, CircularSweepThroughTheGapStaysAtTheEnd)
{
    editor.knobMode = kCircularMode;
    const CRect r = knob->getViewSize();
    const CPoint start = pointAt(r, 0.9f);
    frame.down(start.h, start.v);
    const CPoint near = pointAt(r, 0.95f);
    frame.move(near.h, near.v);
    // The point was rounded to whole pixels on a circle of radius 40, so the angle is slightly off
    // and the tolerance is wider than in the linear tests.
    EXPECT_NEAR(position(), 0.95f, 0.02f);
    // Through the bottom gap to just past the minimum's end.
    for (float p : {1.05f, 1.1f, 1.2f, -0.2f, -0.1f, 0.05f})
    {
        const CPoint q = pointAt(r, p);
        frame.move(q.h, q.v);
        // The last point, 0.05, is a regular position near the minimum, yet the knob must stay at
        // 1: crossing the gap must not make the value jump from one end to the other.
        EXPECT_EQ(position(), 1.0f) << p;
    }
    frame.up(start.h, start.v);
    // The release back at the 0.9 point must not send a value of its own.
    EXPECT_NEAR(listener.values.back(), 1.0f, 1e-6f);
}

TEST_F(LogKnobMouse, CircularSweepFromTheLowEndStaysAtMinimum)
{
    editor.knobMode = kCircularMode;
    const CRect r = knob->getViewSize();
    const CPoint start = pointAt(r, 0.1f);
    frame.down(start.h, start.v);
    // The mirrored sweep: down past the minimum, through the gap and up to 0.95 on the far side,
    // where the knob must still hold 0.
    for (float p : {0.05f, -0.1f, -0.2f, 1.2f, 1.1f, 0.95f})
    {
        const CPoint q = pointAt(r, p);
        frame.move(q.h, q.v);
    }
    EXPECT_EQ(position(), 0.0f);
    frame.up(start.h, start.v);
}

TEST_F(LogKnobMouse, ControlClickSendsOneChangeInsideTheGesture)
{
    knob->setDefaultValue(0.25f);
    knob->setValue(0.8f);
    knob->setDirty(false);
    frame.down(50, 200, kLButton | kControl);
    frame.up(50, 200, kControl);
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "change", "end"}));
    // The listener sees the external value 0.25, not the position behind it, log2(1.25) = 0.322.
    EXPECT_NEAR(listener.values.at(0), 0.25f, 1e-6f);
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-6f);
    // The gesture reached the frame's editor too, with the tag.
    EXPECT_EQ(editor.begins, std::vector<int32_t>{7});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{7});
}

TEST_F(LogKnobMouse, ControlClickAtTheDefaultSendsNoChange)
{
    knob->setDefaultValue(0.25f);
    knob->setValue(0.25f);
    knob->setDirty(false);
    frame.down(50, 200, kLButton | kControl);
    frame.up(50, 200, kControl);
    // The gesture is still opened and closed when the value stays the same, so begin and end
    // remain paired.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"begin", "end"}));
}

// A drag right after a Control-click starts at the click, not where the previous
// drag ended.
TEST_F(LogKnobMouse, DragAfterControlClickStartsAtTheClick)
{
    editor.knobMode = kLinearMode;
    knob->setDefaultValue(0.0f);
    frame.down(50, 280);
    frame.move(50, 260);
    frame.up(50, 260);
    EXPECT_NEAR(position(), 0.1f, 1e-5f);

    // The click resets the position to 0 and becomes the new start of the drag, 150 pixels above
    // the point where the previous drag ended.
    frame.down(50, 110, kLButton | kControl);
    EXPECT_EQ(position(), 0.0f);
    frame.move(50, 109, kLButton | kControl);
    // One pixel is 1 / 200 = 0.005. Measured from the old end at y = 260, the same move would give
    // 151 / 200 = 0.755.
    EXPECT_NEAR(position(), 1.0f / 200.0f, 1e-6f);
    frame.up(50, 109, kControl);
}

TEST_F(LogKnobMouse, NoMouseHandlingWithoutLeftButtonOrWhenDisabled)
{
    editor.knobMode = kLinearMode;
    CPoint press(50, 280);
    // The knob is called directly, so its own checks of the buttons and the enabled flag are
    // tested, not those of the frame.
    knob->onMouseDown(press, kLButton);
    CPoint p(50, 180);
    knob->onMouseMoved(p, 0);
    EXPECT_EQ(position(), 0.0f);
    knob->setMouseEnabled(false);
    knob->onMouseMoved(p, kLButton);
    EXPECT_EQ(position(), 0.0f);
    knob->setMouseEnabled(true);
    knob->onMouseMoved(p, kLButton);
    // The two ignored moves left the start of the drag at y = 280, so this move still counts the
    // full 100 pixels, half the range.
    EXPECT_NEAR(position(), 0.5f, 1e-5f);
    knob->onMouseUp(p, 0);
}

// Each frame k of the strip is filled with red = k.
class AnimLogKnobFrames : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // 91 frames of 49 x 49 pixels, one below the other. The highest frame number, 90, fits
        // into the 8 bits of red.
        strip = new CBitmap(49, 91 * 49);
        uint32_t* p = strip->getPixels();
        for (int32_t y = 0; y < 91 * 49; ++y)
            for (int32_t x = 0; x < 49; ++x)
                p[y * 49 + x] = argb(static_cast<uint8_t>(y / 49), 10, 20);
    }
    void TearDown() override { strip->forget(); }

    int32_t shownFrame(CAnimLogKnob* knob)
    {
        CDrawContext context(49, 49);
        knob->draw(&context);
        const uint32_t top = context.getPixel(24, 0);
        const uint32_t bottom = context.getPixel(24, 48);
        // The first and last rows have the same red only if the drawn part starts at a frame
        // boundary. An offset that is no multiple of 49 would mix two frames.
        EXPECT_EQ(top, bottom) << "a whole frame is shown";
        return static_cast<int32_t>((top >> 16) & 0xFF);
    }

    CBitmap* strip = nullptr;
};

// Exposes the knob position for exact frame checks.
class PositionedAnimKnob : public CAnimLogKnob
{
  public:
    using CAnimLogKnob::CAnimLogKnob;
    // Writes the stored position directly, without the conversion and the limits of setValue, so
    // that even -0.5 can be tried.
    void setPosition(float position) { value = position; }
};

TEST_F(AnimLogKnobFrames, PositionChoosesTheFrame)
{
    PositionedAnimKnob* knob = new PositionedAnimKnob(CRect(0, 0, 49, 49), nullptr, 0, 91, 49, strip);
    // The frame is the whole part of position * 90: 0.999 gives 89.91 and so 89, and only the full
    // 1 reaches 90. The extra 1e-4 keeps 1/90 from falling just below 1 through rounding. A
    // negative position shows frame 0.
    const struct
    {
        float position;
        int32_t frame;
    } cases[] = {{0.0f, 0}, {0.5f, 45}, {1.0f, 90}, {1.0f / 90.0f + 1e-4f, 1}, {0.999f, 89}, {-0.5f, 0}};
    for (const auto& c : cases)
    {
        knob->setPosition(c.position);
        EXPECT_EQ(shownFrame(knob), c.frame) << c.position;
    }
    knob->forget();
}

TEST_F(AnimLogKnobFrames, EndsOfTheRangeShowFirstAndLastFrame)
{
    // The end value passes through the logarithm for each base. A position that came out a hair
    // below 1 could be cut down to frame 89.
    for (float base : {2.0f, 10.0f, 3.7f})
    {
        CAnimLogKnob* knob =
            new CAnimLogKnob(CRect(0, 0, 49, 49), nullptr, 0, 91, 49, strip, CPoint(0, 0), base);
        knob->setValue(1.0f);
        EXPECT_EQ(shownFrame(knob), 90) << base;
        knob->setValue(2.0f);
        EXPECT_EQ(shownFrame(knob), 90) << base;
        knob->setValue(0.0f);
        EXPECT_EQ(shownFrame(knob), 0) << base;
        knob->forget();
    }
}

TEST_F(AnimLogKnobFrames, StripWithoutFramesDrawsWithoutFailing)
{
    // A rectangle of height 0 and a strip shorter than one frame give no frame count.
    PositionedAnimKnob* flat = new PositionedAnimKnob(CRect(0, 0, 49, 0), nullptr, 0, 91, 0, strip);
    flat->setPosition(0.5f);
    EXPECT_EQ(flat->frameOffset(), 0);
    PositionedAnimKnob* empty = new PositionedAnimKnob(CRect(0, 0, 49, 49), nullptr, 0, 0, 49, strip);
    empty->setPosition(0.5f);
    // With a count of 0 there is no last frame to scale to, so the offset has to stay 0 although
    // the position is half-way.
    EXPECT_EQ(empty->frameOffset(), 0);
    flat->forget();
    empty->forget();
}

TEST(LogKnobTypes, TypeNamesAndCopies)
{
    CAnimLogKnob* knob =
        new CAnimLogKnob(CRect(0, 0, 49, 49), nullptr, 3, 91, 49, nullptr, CPoint(0, 0), 10.0f);
    for (const char* type : {"CAnimLogKnob", "CLogKnob", "CKnob", "CControl", "CView"})
        EXPECT_TRUE(knob->isTypeOf(type)) << type;
    // The filmstrip knob descends from CLogKnob, so it must not claim the name of the linear
    // filmstrip knob.
    EXPECT_FALSE(knob->isTypeOf("CAnimKnob"));
    knob->setValue(0.3f);
    CView* copy = knob->newCopy();
    // The type is checked before the cast below, which does no check of its own.
    ASSERT_TRUE(copy && copy->isTypeOf("CAnimLogKnob"));
    CAnimLogKnob* k = static_cast<CAnimLogKnob*>(copy);
    EXPECT_EQ(k->getBase(), 10.0f);
    // The count comes from the constructor's argument: the knob has no bitmap from which it could
    // be derived.
    EXPECT_EQ(k->getFrameCount(), 91);
    EXPECT_NEAR(k->getValue(), 0.3f, 1e-6f);
    copy->forget();
    knob->forget();
}

} // namespace
