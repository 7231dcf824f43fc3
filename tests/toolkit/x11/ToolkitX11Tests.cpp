// The toolkit in a real X11 child window: a filmstrip knob dragged with XTest
// shows the frame of its new value on the screen.
#include "../TestSupport.h"
#include "XServerForTests.h"

using namespace tktest;

namespace
{

// The fixture holds its own X connection and a bare host window, and opens a CFrame as a child of
// that window. Tests move the pointer through display, let the frame idle so that it handles the
// events, and read the result back as pixels of child.
class ToolkitX11Test : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and the test body is skipped, but TearDown still runs, so
        // the members it looks at need their null defaults.
        xtest::XServer& server = xtest::XServer::instance();
        if (!server.available())
            GTEST_SKIP() << "X11 tests skipped: " << server.why();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        host = xtest::makeHostWindow(display, 189, 250);
        platform::setFrameBackend(platform::FrameBackend::System);
        editor.knobMode = kLinearMode;
        frame =
            new CFrame(CRect(0, 0, 189, 250), reinterpret_cast<void*>(static_cast<uintptr_t>(host)), &editor);
        ASSERT_TRUE(frame->isOpen());
        ASSERT_FALSE(frame->getPlatformFrame()->isHeadless());
        child = static_cast<Window>(reinterpret_cast<uintptr_t>(frame->getPlatformFrame()->nativeHandle()));
    }
    void TearDown() override
    {
        // The frame goes before the host window, because XDestroyWindow also destroys child
        // windows and would take the frame's window from under it. After a skip frame is null, and
        // deleting null does nothing.
        delete frame;
        if (display)
        {
            XDestroyWindow(display, host);
            XCloseDisplay(display);
        }
    }
    // Idles the frame (events in, dirty views out) until done() or time runs out.
    template <typename Done> bool idleUntil(Done done)
    {
        return xtest::waitFor(
            display, [&] { frame->idle(); }, done);
    }

    Display* display = nullptr;
    Window host = 0;
    Window child = 0;
    RecordingEditor editor;
    RecordingListener listener;
    CFrame* frame = nullptr;
};

} // namespace

TEST_F(ToolkitX11Test, DraggedFilmstripKnobShowsItsNewFrame)
{
    CBitmap* strip = filmstrip(49, 49, 91);
    CAnimKnob* knob = new CAnimKnob(CRect(20, 120, 69, 169), &listener, 1, 91, 49, strip);
    // Drops the test's own reference; from here on the knob's reference keeps the strip alive.
    strip->forget();
    knob->setValue(0.0f);
    frame->addView(knob);
    ASSERT_TRUE(idleUntil([&] { return xtest::windowPixel(display, child, 44, 144) == rgb(codeColor(0)); }));

    // 100 pixels up in linear mode: half the range, frame 45.
    xtest::pointerTo(display, child, 44, 160);
    // The press lands inside the knob (y 120 to 169), but the drag ends at y = 60, well above it,
    // so the knob must keep following the pointer outside its rectangle.
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int i = 1; i <= 10; ++i)
    {
        xtest::pointerTo(display, child, 44, 160 - 10 * i);
        frame->idle();
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Events arrive asynchronously, so the value is read only once the end of the edit has been
    // seen.
    ASSERT_TRUE(idleUntil([&] { return listener.count("end") == 1; }));
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-5f);
    EXPECT_EQ(listener.count("begin"), 1);
    // Frames run from 0 to 90, so 0.5 * 90 gives frame 45.
    ASSERT_TRUE(idleUntil([&] { return xtest::windowPixel(display, child, 44, 144) == rgb(codeColor(45)); }));
    EXPECT_EQ(xtest::windowPixel(display, child, 21, 121), rgb(codeColor(45)));
    EXPECT_EQ(xtest::windowPixel(display, child, 10, 10), 0u) << "outside the knob the frame stays black";

    // The wheel turns it too.
    xtest::pointerTo(display, child, 44, 144);
    // X reports the wheel as buttons; a press and release of button 4 is one notch up. It adds
    // 0.1, and 0.6 * 90 gives frame 54.
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    ASSERT_TRUE(idleUntil([&] { return knob->getValue() > 0.55f; }));
    EXPECT_NEAR(knob->getValue(), 0.6f, 1e-5f);
    ASSERT_TRUE(idleUntil([&] { return xtest::windowPixel(display, child, 44, 144) == rgb(codeColor(54)); }));
}
