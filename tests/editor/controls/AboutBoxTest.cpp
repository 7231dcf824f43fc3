// CAboutBox: a click shows the bitmap over the whole window, a click on it closes
// it, and the box opens again after closing.
#include <gtest/gtest.h>

#include "ControlsTestSupport.h"
#include "controls/AboutBox.h"

using namespace controls_test;

namespace
{

const uint32_t kRed = argb(255, 0, 0);
const uint32_t kBlue = argb(0, 0, 255);

// A 100 x 100 window on a blue background with the about box in its lower right
// corner; the about bitmap is red.
class AboutBoxTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CBitmap* background = solidBitmap(100, 100, kBlue);
        frame.frame->setBackground(background);
        background->forget();
        CBitmap* about = solidBitmap(100, 100, kRed);
        box = new CAboutBox(CRect(80, 80, 100, 100), &listener, -1, about, CRect(0, 0, 100, 100));
        about->forget();
        frame.frame->addView(box);
        frame.frame->idle();
    }

    bool shown()
    {
        frame.frame->idle();
        return frame.frame->getModalView() == box->getSplashView() && frame.pixel(10, 10) == kRed;
    }
    bool closed()
    {
        frame.frame->idle();
        return frame.frame->getModalView() == nullptr && frame.pixel(10, 10) == kBlue;
    }

    TestFrame frame{100, 100};
    RecordingListener listener;
    CAboutBox* box = nullptr;
};

TEST_F(AboutBoxTest, OpensAgainAfterClosing)
{
    EXPECT_TRUE(closed());
    // The box itself draws nothing over the background.
    EXPECT_EQ(frame.pixel(90, 90), kBlue);
    for (int round = 0; round < 3; ++round)
    {
        frame.click(90, 90);
        EXPECT_TRUE(shown()) << round;
        EXPECT_EQ(box->getValue(), 1.0f);
        frame.click(10, 10);
        EXPECT_TRUE(closed()) << round;
        EXPECT_EQ(box->getValue(), 0.0f);
        EXPECT_EQ(box->getViewSize(), CRect(80, 80, 100, 100));
    }
    // Each opening and each closing told the listener.
    EXPECT_EQ(listener.count("change"), 6);
}

TEST_F(AboutBoxTest, ClicksOutsideTheBoxDoNothing)
{
    frame.click(10, 10);
    EXPECT_TRUE(closed());
    EXPECT_EQ(listener.count("change"), 0);
}

TEST_F(AboutBoxTest, HitTestWhileShownAndClosed)
{
    EXPECT_TRUE(box->hitTest(CPoint(90, 90), kLButton));
    EXPECT_FALSE(box->hitTest(CPoint(90, 90), kRButton));
    EXPECT_FALSE(box->hitTest(CPoint(10, 10), kLButton));
    box->splash();
    EXPECT_TRUE(box->hitTest(CPoint(10, 10), 0));
    box->unSplash();
    EXPECT_FALSE(box->hitTest(CPoint(10, 10), kLButton));
    EXPECT_TRUE(closed());
}

TEST_F(AboutBoxTest, TypeNames)
{
    for (const char* type : {"CAboutBox", "CSplashScreen", "CControl", "CView"})
        EXPECT_TRUE(box->isTypeOf(type)) << type;
}

} // namespace
