// A host that destroys its window before it closes the editor: the X11 frame's
// calls on the dead window fail in the server, and none of those errors may reach
// the host's error handler (Xlib's default one ends the process). The host's own
// errors still do.
#include <gtest/gtest.h>

#include <string>

#include "XServerForTests.h"
#include "platform/PlatformFrame.h"

namespace
{

class Counter : public platform::IPlatformFrameCallback
{
  public:
    void platformDrawRect(const platform::Rect&) override { ++draws; }
    void platformOnMouseDown(int32_t, int32_t, int32_t) override {}
    void platformOnMouseUp(int32_t, int32_t, int32_t) override {}
    void platformOnMouseMoved(int32_t, int32_t, int32_t) override {}
    void platformOnMouseExited() override {}
    void platformOnMouseWheel(int32_t, int32_t, float, int32_t) override {}
    bool platformOnKeyDown(const platform::KeyEvent&) override { return false; }
    bool platformOnKeyUp(const platform::KeyEvent&) override { return false; }
    intptr_t platformOnNotify(const platform::NativeNotification&) override { return 1; }
    int draws = 0;
};

// The host's own handler: counts what reaches it.
int g_hostErrors = 0;
int hostHandler(Display*, XErrorEvent*)
{
    ++g_hostErrors;
    return 0;
}

// What the host does between destroying its window and closing the editor.
enum class Then
{
    Close,         // effEditClose at once
    Present,       // the editor draws once more, then closes
    IdleAndDraw,   // an idle (events) and a drawing, then close
    ResizeAndFocus // the other window calls, then close
};

class X11ParentGone : public xtest::HostWindowTest<::testing::TestWithParam<Then>>
{
  protected:
    void SetUp() override
    {
        xtest::connect(xtest::XServer::instance(), display);
        if (!display)
            return;
        g_hostErrors = 0;
        previous = XSetErrorHandler(&hostHandler);
        host = xtest::makeHostWindow(display, 200, 100);
        platform::setFrameBackend(platform::FrameBackend::System);
        frame = platform::createPlatformFrame(xtest::idOf(host), 120, 80, &counter);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(xtest::waitFor(
            display, [&] { frame->processEvents(); }, [&] { return counter.draws > 0; }));
    }
    void TearDown() override
    {
        delete frame;
        if (display)
            XSetErrorHandler(previous);
        host = 0; // the test destroyed it
        closeHostWindow();
    }

    XErrorHandler previous = nullptr;
    platform::IPlatformFrame* frame = nullptr;
    Counter counter;
    uint32_t pixels[120 * 80] = {};
};

TEST_P(X11ParentGone, TheFrameClosesQuietlyAndTheHostKeepsItsHandler)
{
    XDestroyWindow(display, host);
    XSync(display, False);
    const int drawsBefore = counter.draws;
    const platform::Rect all{0, 0, 120, 80};
    switch (GetParam())
    {
    case Then::Close:
        break;
    case Then::Present:
        frame->present(pixels, 120, 120, 80, all);
        break;
    case Then::IdleAndDraw:
        for (int i = 0; i < 3; ++i)
        {
            frame->processEvents();
            frame->present(pixels, 120, 120, 80, all);
        }
        break;
    case Then::ResizeAndFocus:
        frame->present(pixels, 120, 120, 80, all);
        frame->setSize(100, 60);
        frame->takeKeyboardFocus();
        frame->processEvents();
        frame->present(pixels, 100, 100, 60, all);
        break;
    }
    delete frame;
    frame = nullptr;
    EXPECT_EQ(counter.draws, drawsBefore) << "a window that is gone asked to be drawn";
    EXPECT_EQ(g_hostErrors, 0) << "our errors reached the host's handler";
    // The host's handler is in place again and still gets the host's own errors.
    EXPECT_EQ(XSetErrorHandler(&hostHandler), &hostHandler);
    XMapWindow(display, host);
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 1);
}

std::string nameOf(const ::testing::TestParamInfo<Then>& info)
{
    static const char* const kNames[] = {"Close", "Present", "IdleAndDraw", "ResizeAndFocus"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Orders, X11ParentGone,
                         ::testing::Values(Then::Close, Then::Present, Then::IdleAndDraw,
                                           Then::ResizeAndFocus),
                         nameOf);

// While the frame lives, a failing call of the host on its own connection reaches
// the host's handler, not ours.
TEST(X11ErrorHandler, TheHostsErrorsReachTheHostWhileTheEditorIsOpen)
{
    Display* display = nullptr;
    xtest::connect(xtest::XServer::instance(), display);
    if (!display)
        return;
    g_hostErrors = 0;
    XErrorHandler previous = XSetErrorHandler(&hostHandler);
    Window host = xtest::makeHostWindow(display, 200, 100);
    Counter counter;
    platform::setFrameBackend(platform::FrameBackend::System);
    platform::IPlatformFrame* frame = platform::createPlatformFrame(xtest::idOf(host), 50, 50, &counter);
    ASSERT_NE(frame, nullptr);
    uint32_t pixels[50 * 50] = {};
    frame->present(pixels, 50, 50, 50, platform::Rect{0, 0, 50, 50});
    frame->processEvents();
    XMapWindow(display, static_cast<Window>(0x7FFFFFF)); // no such window
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 1);
    delete frame;
    XDestroyWindow(display, host);
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 1);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

} // namespace
