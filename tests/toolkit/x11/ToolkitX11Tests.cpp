// The toolkit in a real X11 child window: a filmstrip knob dragged with XTest
// shows the frame of its new value on the screen.
#include "../TestSupport.h"
#include "XServerForTests.h"

using namespace tktest;

namespace
{

class ToolkitX11Test : public xtest::HostWindowTest<>
{
  protected:
    void SetUp() override
    {
        openHostWindow(189, 250);
        if (!display)
            return;
        platform::setFrameBackend(platform::FrameBackend::System);
        editor.knobMode = kLinearMode;
        frame = new CFrame(CRect(0, 0, 189, 250), xtest::idOf(host), &editor);
        ASSERT_TRUE(frame->isOpen());
        ASSERT_FALSE(frame->getPlatformFrame()->isHeadless());
        child = xtest::windowOf(frame->getPlatformFrame()->nativeHandle());
    }
    void TearDown() override
    {
        delete frame;
        closeHostWindow();
    }
    // Idles the frame (events in, dirty views out) until done() or time runs out.
    template <typename Done> bool idleUntil(Done done)
    {
        return xtest::waitFor(
            display, [&] { frame->idle(); }, done);
    }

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

namespace
{

// Mapped windows directly on the root that are not the host's.
std::vector<Window> tipWindows(Display* display, Window host)
{
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes a{};
        if (children[i] != host && XGetWindowAttributes(display, children[i], &a) &&
            a.map_state == IsViewable && a.override_redirect)
            out.push_back(children[i]);
    }
    if (children)
        XFree(children);
    return out;
}

} // namespace

// A tip near the frame's lower edge goes into a window of its own, below the
// pointer and past that edge, uncut; the frame's own pixels stay as they were.
TEST_F(ToolkitX11Test, ToolTipIsAWindowOfItsOwnReachingPastTheFrame)
{
    CView* view = new CView(CRect(20, 200, 120, 245));
    const char tip[] = "A tip longer than the view is wide";
    view->setAttribute(kCViewTooltipAttribute, sizeof(tip), tip);
    frame->addView(view);
    new CTooltipSupport(frame, nullptr, 0);
    frame->redrawAll();
    const uint32_t before = xtest::windowPixel(display, child, 60, 240);

    xtest::pointerTo(display, child, 60, 240);
    ASSERT_TRUE(idleUntil([&] { return frame->getTooltipSupport()->isVisible(); }));
    std::vector<Window> tips;
    ASSERT_TRUE(idleUntil(
        [&]
        {
            tips = tipWindows(display, host);
            return tips.size() == 1;
        }));
    EXPECT_TRUE(frame->getTooltipSupport()->getTipRect().isEmpty()) << "not drawn inside the frame";

    int frameX = 0, frameY = 0, tipX = 0, tipY = 0;
    Window ignored = 0;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), 0, 0, &frameX, &frameY, &ignored);
    XTranslateCoordinates(display, tips[0], DefaultRootWindow(display), 0, 0, &tipX, &tipY, &ignored);
    EXPECT_EQ(tipX - frameX, 60);
    EXPECT_EQ(tipY - frameY, 260);
    XWindowAttributes a{};
    XGetWindowAttributes(display, tips[0], &a);
    EXPECT_EQ(a.width, CDrawContext::measureString(tip, 11) + 8);
    EXPECT_EQ(a.height, 11 + 8);
    // Drawn in the tip's face colour.
    EXPECT_EQ(xtest::windowPixel(display, tips[0], 2, 2), 0xFFFFE1u);
    EXPECT_EQ(xtest::windowPixel(display, child, 60, 240), before);

    // Moving away hides it.
    xtest::pointerTo(display, child, 150, 20);
    ASSERT_TRUE(idleUntil([&] { return tipWindows(display, host).empty(); }));
}
