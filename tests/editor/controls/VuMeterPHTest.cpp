// CVuMeterPH: release and peak ballistics on an injected clock, the three layouts,
// the value map, and a meter without its on bitmap.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "ControlsTestSupport.h"
#include "controls/VuMeterPH.h"
#include "toolkit/DrawContext.h"

using namespace controls_test;

namespace
{

// Pixel checks compare for equality with these two colours, so a pixel that is neither fully lit
// nor fully unlit fails.
const uint32_t kRed = argb(255, 0, 0);
const uint32_t kBlue = argb(0, 0, 255);

// A meter of 100 steps over 100 pixels: lit pixels red, unlit ones blue.
class VuMeterPHTest : public ::testing::Test
{
  protected:
    // The caller owns the returned meter and ends its life with forget(). The bitmaps have exactly
    // the meter's size, so a pixel's colour tells which of the two was drawn there.
    CVuMeterPH* makeMeter(int32_t width, int32_t height, int32_t style, int32_t nbLed = 100)
    {
        CBitmap* on = solidBitmap(width, height, kRed);
        CBitmap* off = solidBitmap(width, height, kBlue);
        CVuMeterPH* meter = new CVuMeterPH(CRect(0, 0, width, height), on, off, nbLed, style);
        // Gives up the creator's references; from here the bitmaps live only as long as the meter
        // holds them.
        on->forget();
        off->forget();
        return meter;
    }

    // gtest builds a new fixture for each test, so no time carries over. The meter is never handed
    // this object; tests move its time through set and advance alone.
    ManualClock clock;
};

TEST_F(VuMeterPHTest, LevelHalvesPerSecondAndPeakHoldsThenFalls)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0);
    CDrawContext context(1, 100);
    clock.set(5000);
    // elapsedSeconds answers the time since its previous call and starts a new interval. Calling
    // it here keeps the time before the test out of the first draw.
    meter->elapsedSeconds();
    meter->setValue(1.0f);
    meter->draw(&context);
    EXPECT_EQ(meter->getShownLevel(), 1.0f);
    EXPECT_EQ(meter->getPeak(), 1.0f);

    meter->setValue(0.0f);
    // One draw per millisecond makes the release compound over 3000 tiny steps. The result must
    // still be the per-second factor, whatever the frame rate: 0.5 after one second, 0.25 after
    // two, 0.125 after three. The tolerances leave room for rounding and for a fall that starts a
    // step late.
    for (int ms = 1; ms <= 3000; ++ms)
    {
        clock.advance(1);
        meter->draw(&context);
        if (ms == 999)
        {
            EXPECT_EQ(meter->getPeak(), 1.0f) << "held for one second";
        }
        if (ms == 1000)
        {
            EXPECT_NEAR(meter->getShownLevel(), 0.5f, 2e-3f);
            // Lit from row 50 down, the peak marker in rows 0 and 1.
            EXPECT_EQ(context.getPixel(0, 49), kBlue);
            EXPECT_EQ(context.getPixel(0, 50), kRed);
            EXPECT_EQ(context.getPixel(0, 0), kRed);
            EXPECT_EQ(context.getPixel(0, 1), kRed);
            EXPECT_EQ(context.getPixel(0, 2), kBlue);
        }
        if (ms == 2000)
        {
            // The peak stood still during the first second, so only one second of falling counts
            // here: 0.707, while the level has already halved twice. Level 0.25 lights the lowest
            // 25 rows, 75 to 99.
            EXPECT_NEAR(meter->getShownLevel(), 0.25f, 2e-3f);
            EXPECT_NEAR(meter->getPeak(), 0.707f, 3e-3f);
            // Peak 0.707: marker at row round(29.3) = 29.
            EXPECT_EQ(context.getPixel(0, 28), kBlue);
            EXPECT_EQ(context.getPixel(0, 29), kRed);
            EXPECT_EQ(context.getPixel(0, 30), kRed);
            EXPECT_EQ(context.getPixel(0, 31), kBlue);
            EXPECT_EQ(context.getPixel(0, 74), kBlue);
            EXPECT_EQ(context.getPixel(0, 75), kRed);
        }
    }
    EXPECT_NEAR(meter->getShownLevel(), 0.125f, 2e-3f);
    // Two seconds of falling after the hold: 0.707 * 0.707 is about 0.5.
    EXPECT_NEAR(meter->getPeak(), 0.707f * 0.707f, 3e-3f);
    meter->forget();
}

TEST_F(VuMeterPHTest, RisesAtOnceAndPeakFollowsNewMaximum)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0);
    CDrawContext context(1, 100);
    meter->elapsedSeconds();
    meter->setValue(0.3f);
    meter->draw(&context);
    clock.advance(100);
    // In 100 ms the release would bring 0.3 down to about 0.28. The new value lies above that, so
    // level and peak both take 0.6 without smoothing, which is why the checks are exact.
    meter->setValue(0.6f);
    meter->draw(&context);
    EXPECT_EQ(meter->getShownLevel(), 0.6f);
    EXPECT_EQ(meter->getPeak(), 0.6f);
    meter->forget();
}

TEST_F(VuMeterPHTest, BallisticsCanBeChangedAndDefaultOnZero)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0);
    CDrawContext context(1, 100);
    // Only the first argument is usable: the level keeps 0.25 of itself per second. Zero and a
    // negative number both select the defaults.
    meter->setBallistics(0.25f, 0.0f, -1.0f);
    meter->elapsedSeconds();
    meter->setValue(1.0f);
    meter->draw(&context);
    meter->setValue(0.0f);
    clock.advance(1000);
    meter->draw(&context);
    EXPECT_NEAR(meter->getShownLevel(), 0.25f, 1e-5f);
    // Default hold time 1 s: the peak falls, by the default 0.707 per second, only
    // at draws that find it older than that.
    EXPECT_EQ(meter->getPeak(), 1.0f);
    clock.advance(1000);
    meter->draw(&context);
    EXPECT_EQ(meter->getPeak(), 1.0f);
    // The third draw is the first to lower the peak, and it applies one second's factor, not two:
    // 0.707 rather than about 0.5.
    clock.advance(1000);
    meter->draw(&context);
    EXPECT_NEAR(meter->getPeak(), 0.707f, 1e-5f);
    meter->forget();
}

TEST_F(VuMeterPHTest, ResetAndPeakHoldOff)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0);
    CDrawContext context(1, 100);
    meter->setValue(0.8f);
    meter->draw(&context);
    // Clears the value as well as the shown level and the peak, so no release from 0.8 runs on
    // into the second half of the test.
    meter->resetMeter();
    EXPECT_EQ(meter->getValue(), 0.0f);
    EXPECT_EQ(meter->getShownLevel(), 0.0f);
    EXPECT_EQ(meter->getPeak(), 0.0f);

    meter->setPeakHold(false);
    meter->setValue(0.5f);
    meter->draw(&context);
    // The peak is still the zero left by the reset: with the hold off, a draw at 0.5 does not
    // record a new one.
    EXPECT_EQ(meter->getPeak(), 0.0f);
    // No marker: rows above the lit part stay unlit.
    EXPECT_EQ(context.getPixel(0, 0), kBlue);
    EXPECT_EQ(context.getPixel(0, 50), kRed);
    meter->forget();
}

// Level 0.25 shown and a held peak of 0.75, along the meter's axis.
struct StyleCase
{
    int32_t style;
    // Picks a 100x1 or a 1x100 meter, so the index passed to lit is always one pixel along the
    // moving axis.
    bool horizontal;
    std::function<bool(int32_t)> lit; // index along the axis (x or y)
};

TEST_F(VuMeterPHTest, ThreeStylesPlaceLitPartAndMarker)
{
    const StyleCase cases[] = {
        // From the left: lit 0..24, marker [75 - 2, 75).
        {1, true, [](int32_t i) { return i < 25 || i == 73 || i == 74; }},
        // From the right: lit from q(1 - 0.25) = 75, marker [q(0.25), +2) = 25, 26.
        {16, true, [](int32_t i) { return i >= 75 || i == 25 || i == 26; }},
        // Vertical from the bottom: the same rows.
        {0, false, [](int32_t i) { return i >= 75 || i == 25 || i == 26; }},
        {7, false, [](int32_t i) { return i >= 75 || i == 25 || i == 26; }},
    };
    // Each case gets a new meter, because the level and peak of the previous one would otherwise
    // leak into the first draw.
    for (const StyleCase& c : cases)
    {
        const int32_t w = c.horizontal ? 100 : 1;
        const int32_t h = c.horizontal ? 1 : 100;
        CVuMeterPH* meter = makeMeter(w, h, c.style);
        CDrawContext context(w, h);
        meter->elapsedSeconds();
        meter->setValue(0.75f);
        meter->draw(&context);
        // Ten seconds later the level has fallen to 0.25; the peak has just been held.
        clock.advance(10000);
        // Ten halvings take 0.75 to about 0.0007, well under the new value, so the shown level is
        // exactly 0.25.
        meter->setValue(0.25f);
        // Just one draw follows the jump in time. As in the ballistics test, a peak falls only at
        // a draw that already finds it overdue, so the marker still stands at 0.75.
        meter->draw(&context);
        for (int32_t i = 0; i < 100; ++i)
        {
            const uint32_t p = c.horizontal ? context.getPixel(i, 0) : context.getPixel(0, i);
            EXPECT_EQ(p, c.lit(i) ? kRed : kBlue) << "style " << c.style << " pixel " << i;
        }
        meter->forget();
    }
}

TEST_F(VuMeterPHTest, LevelsAreQuantisedToTheSteps)
{
    // 4 steps over 100 pixels: 0.3 shows one step (25 pixels), 0.4 two.
    CVuMeterPH* meter = makeMeter(100, 1, 1, 4);
    CDrawContext context(100, 1);
    // Without a marker, each red pixel belongs to the level.
    meter->setPeakHold(false);
    meter->setValue(0.3f);
    meter->draw(&context);
    EXPECT_EQ(context.getPixel(24, 0), kRed);
    EXPECT_EQ(context.getPixel(25, 0), kBlue);
    // 0.4 * 4 = 1.6 rounds up to two steps, where 0.3 * 4 = 1.2 rounded down to one. The level
    // rises at once, so the clock need not move.
    meter->setValue(0.4f);
    meter->draw(&context);
    EXPECT_EQ(context.getPixel(49, 0), kRed);
    EXPECT_EQ(context.getPixel(50, 0), kBlue);
    meter->forget();
}

TEST_F(VuMeterPHTest, MeterWithoutStepsDrawsPerPixel)
{
    // No background to count the steps from: one step per pixel instead of 0 / 0.
    CVuMeterPH* meter = makeMeter(1, 100, 0, 0);
    CDrawContext context(1, 100);
    meter->setPeakHold(false);
    // 0.5 of 100 rows lights the lower 50, rows 50 to 99.
    meter->setValue(0.5f);
    meter->draw(&context);
    EXPECT_EQ(context.getPixel(0, 49), kBlue);
    EXPECT_EQ(context.getPixel(0, 50), kRed);
    meter->forget();
}

TEST_F(VuMeterPHTest, NoOnBitmapDrawsNothing)
{
    CBitmap* off = solidBitmap(1, 100, kBlue);
    CVuMeterPH* meter = new CVuMeterPH(CRect(0, 0, 1, 100), nullptr, off, 100, 0);
    off->forget();
    CDrawContext context(1, 100);
    // Green is in neither bitmap, so any drawing by the meter would show, including the off bitmap
    // it does have.
    const uint32_t green = argb(0, 255, 0);
    context.setFillColor(MakeCColor(0, 255, 0));
    context.fillRect(CRect(0, 0, 1, 100));
    meter->setValue(0.5f);
    meter->draw(&context);
    for (int32_t y = 0; y < 100; ++y)
        EXPECT_EQ(context.getPixel(0, y), green) << y;
    // Drawing nothing still counts as drawn: the meter must not stay dirty and ask for the same
    // empty draw again.
    EXPECT_FALSE(meter->isDirty());
    meter->forget();
}

TEST_F(VuMeterPHTest, MapInterpolatesOnFallingInputs)
{
    // The step count limits the map's size: four steps accept these three pairs, while the next
    // test has two steps and the same map is refused.
    CVuMeterPH* meter = makeMeter(1, 100, 0, 4);
    // (output, input) pairs.
    const float map[] = {1.0f, 1.0f, 0.5f, 0.1f, 0.0f, 0.0f};
    meter->setValue(0.55f);
    EXPECT_EQ(meter->getValue(), 0.55f) << "no map before setMap";
    meter->setMap(map, 3);
    const struct
    {
        float in;
        float out;
    } cases[] = {{2.0f, 1.0f},   {1.0f, 1.0f}, {0.55f, 0.75f}, {0.1f, 0.5f},
                 {0.05f, 0.25f}, {0.0f, 0.0f}, {-1.0f, 0.0f}};
    // Inputs beyond either end take the end's output. Between two pairs the output is linear: 0.55
    // lies halfway from 0.1 to 1.0, so the result is halfway from 0.5 to 1.0, which is 0.75.
    for (const auto& c : cases)
    {
        // setValue applies the map, so getValue returns the mapped number; mapValue must give the
        // same answer for the raw input.
        meter->setValue(c.in);
        EXPECT_NEAR(meter->getValue(), c.out, 1e-6f) << c.in;
        EXPECT_NEAR(meter->mapValue(c.in), c.out, 1e-6f) << c.in;
    }
    meter->forget();
}

TEST_F(VuMeterPHTest, MapWithBadCountIsIgnored)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0, 2);
    const float map[] = {1.0f, 1.0f, 0.5f, 0.1f, 0.0f, 0.0f};
    // Three pairs are too many for two steps; zero and negative counts describe no map. Had one
    // been accepted, 0.55 would read back as 0.75.
    for (int32_t count : {3, 0, -1})
    {
        meter->setMap(map, count);
        meter->setValue(0.55f);
        EXPECT_EQ(meter->getValue(), 0.55f) << count;
    }
    // Here the count fits, so it is the null pointer alone that has to be refused.
    meter->setMap(nullptr, 2);
    meter->setValue(0.55f);
    EXPECT_EQ(meter->getValue(), 0.55f);
    meter->forget();
}

TEST_F(VuMeterPHTest, ElapsedSecondsAcrossTheClockWrap)
{
    CVuMeterPH* meter = makeMeter(1, 100, 0);
    clock.set(0xFFFFFF00u);
    meter->elapsedSeconds();
    // The millisecond counter passes zero between the two calls. Unsigned subtraction still gives
    // 0x100 - 0xFFFFFF00 = 0x200, or 512 ms.
    clock.set(0x00000100u);
    EXPECT_NEAR(meter->elapsedSeconds(), 0.512f, 1e-6f);
    meter->forget();
}

TEST_F(VuMeterPHTest, TypeNamesAndCopy)
{
    CVuMeterPH* meter = makeMeter(1, 100, 16, 50);
    for (const char* type : {"CVuMeterPH", "CControl", "CView"})
        EXPECT_TRUE(meter->isTypeOf(type)) << type;
    // Type names follow the inheritance chain, and CVuMeter is not part of it despite the similar
    // name.
    EXPECT_FALSE(meter->isTypeOf("CVuMeter"));
    CView* copy = meter->newCopy();
    // The cast below is valid only once the type name has been confirmed, so a failure here must
    // end the test.
    ASSERT_TRUE(copy && copy->isTypeOf("CVuMeterPH"));
    CVuMeterPH* m = static_cast<CVuMeterPH*>(copy);
    EXPECT_EQ(m->getNbLed(), 50);
    EXPECT_EQ(m->getStyle(), 16);
    // The copy shares the bitmap object instead of duplicating its pixels. Meter and copy are
    // still released separately.
    EXPECT_EQ(m->getOnBitmap(), meter->getOnBitmap());
    copy->forget();
    meter->forget();
}

} // namespace
