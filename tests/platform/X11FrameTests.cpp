// The X11 window back end in a real X server (Xvfb when DISPLAY is not set): a
// child of the host's window, XPutImage presentation, events through XTest.
#include <gtest/gtest.h>

#include <vector>

#include "XServerForTests.h"
#include "platform/PlatformFrame.h"

namespace
{

// One callback flattened into a record: d press, u release, m move, w wheel, k key down, x pointer
// left. Fields that a kind does not use are 0.
struct Event
{
    char kind; // d u m w k x
    int x, y, buttons;
    float distance;
    // The character of a key, or the negated virtual key code when it has none, so the two cannot
    // be confused.
    int character;
};

// Stores what the frame reports in order of arrival, with exposed areas in a list of their own.
class Recorder : public platform::IPlatformFrameCallback
{
  public:
    void platformDrawRect(const platform::Rect& area) override { exposed.push_back(area); }
    void platformOnMouseDown(int32_t x, int32_t y, int32_t b) override
    {
        events.push_back({'d', x, y, b, 0, 0});
    }
    void platformOnMouseUp(int32_t x, int32_t y, int32_t b) override
    {
        events.push_back({'u', x, y, b, 0, 0});
    }
    void platformOnMouseMoved(int32_t x, int32_t y, int32_t b) override
    {
        events.push_back({'m', x, y, b, 0, 0});
    }
    void platformOnMouseExited() override { events.push_back({'x', 0, 0, 0, 0, 0}); }
    void platformOnMouseWheel(int32_t x, int32_t y, float d, int32_t b) override
    {
        events.push_back({'w', x, y, b, d, 0});
    }
    bool platformOnKeyDown(const platform::KeyEvent& key) override
    {
        events.push_back({'k', 0, 0, 0, 0, key.character ? key.character : -key.virt});
        return true;
    }
    bool platformOnKeyUp(const platform::KeyEvent&) override { return false; }
    intptr_t platformOnNotify(const platform::NativeNotification&) override { return 1; }

    // Gives the oldest event of a kind, or null. The pointer goes into the vector, so use it
    // before more events are pumped: another push_back may move the storage.
    const Event* find(char kind) const
    {
        for (const Event& e : events)
            if (e.kind == kind)
                return &e;
        return nullptr;
    }
    std::vector<platform::Rect> exposed;
    std::vector<Event> events;
};

// Opens a host window and puts a 120 x 80 frame in it for each test. The test's own connection
// acts on the window and looks at it, while processEvents lets the frame handle its side.
class X11FrameTest : public xtest::HostWindowTest<>
{
  protected:
    void SetUp() override
    {
        openHostWindow(300, 200);
        // Without a display no frame is made; frame stays null, and deleting it in TearDown does
        // nothing.
        if (!display)
            return;
        platform::setFrameBackend(platform::FrameBackend::System);
        frame = platform::createPlatformFrame(xtest::idOf(host), 120, 80, &recorder);
        ASSERT_NE(frame, nullptr);
        child = xtest::windowOf(frame->nativeHandle());
        // Wait for the first expose: the child is mapped and viewable.
        ASSERT_TRUE(xtest::waitFor(
            display, [&] { frame->processEvents(); }, [&] { return !recorder.exposed.empty(); }));
    }
    void TearDown() override
    {
        // The frame goes first, because destroying the host window would destroy its child along
        // with it.
        delete frame;
        closeHostWindow();
    }
    // Handles events until one of this kind is recorded, or gives up and answers false. A kind
    // recorded earlier satisfies it at once, so it cannot wait for a second event of the same
    // kind.
    bool pump(char kind)
    {
        return xtest::waitFor(
            display, [&] { frame->processEvents(); }, [&] { return recorder.find(kind) != nullptr; });
    }

    Window child = 0;
    platform::IPlatformFrame* frame = nullptr;
    Recorder recorder;
};

} // namespace

TEST_F(X11FrameTest, IsAChildOfTheHostWindow)
{
    EXPECT_FALSE(frame->isHeadless());
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, child, &root, &parent, &children, &count));
    // Xlib allocates the list of children and the caller must free it; it is null when there are
    // none.
    if (children)
        XFree(children);
    EXPECT_EQ(parent, host);
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(display, child, &a));
    EXPECT_EQ(a.width, 120);
    EXPECT_EQ(a.height, 80);
}

TEST_F(X11FrameTest, PresentShowsTheSurfaceArea)
{
    // The frame draws on its own connection: the server may serve our reads first.
    auto settlesTo = [&](int x, int y, uint32_t rgb)
    {
        return xtest::waitFor(
            display, [] {}, [&] { return xtest::windowPixel(display, child, x, y) == rgb; });
    };
    // Two halves that meet at x = 60, so the probes at x = 10 and x = 100 also show that columns
    // land where they should. The alpha byte is left out of the expected values.
    std::vector<uint32_t> pixels(120 * 80, 0xFF102030u);
    for (int y = 0; y < 80; ++y)
        for (int x = 60; x < 120; ++x)
            pixels[y * 120 + x] = 0xFFC08040u;
    platform::Rect all{0, 0, 120, 80};
    frame->present(pixels.data(), 120, 120, 80, all);
    EXPECT_TRUE(settlesTo(10, 10, 0x102030u));
    EXPECT_TRUE(settlesTo(100, 70, 0xC08040u));

    // Only the given area changes.
    std::fill(pixels.begin(), pixels.end(), 0xFFFFFFFFu);
    platform::Rect part{0, 0, 20, 20};
    frame->present(pixels.data(), 120, 120, 80, part);
    EXPECT_TRUE(settlesTo(5, 5, 0xFFFFFFu));
    // Read only after (5, 5) has turned white. Any earlier, the old colour could just mean that
    // the second present had not arrived yet.
    EXPECT_EQ(xtest::windowPixel(display, child, 30, 30), 0x102030u);
}

TEST_F(X11FrameTest, DeliversPointerWheelAndKeys)
{
    xtest::pointerTo(display, child, 10, 12);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    xtest::pointerTo(display, child, 30, 40);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    // Makes the server work through the faked input before the frame is asked for its events.
    XSync(display, False);
    // The release is last in the sequence, so once it is there the press and the drag have been
    // recorded too.
    ASSERT_TRUE(pump('u'));
    const Event* down = recorder.find('d');
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->x, 10);
    EXPECT_EQ(down->y, 12);
    EXPECT_EQ(down->buttons & platform::kEventLeftButton, platform::kEventLeftButton);
    const Event* moved = nullptr;
    // Moving to the start point may be reported as well, so the drag is picked out by its end
    // position.
    for (const Event& e : recorder.events)
        if (e.kind == 'm' && e.x == 30 && e.y == 40)
            moved = &e;
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->buttons & platform::kEventLeftButton) << "dragging with the button held";
    const Event* up = recorder.find('u');
    EXPECT_EQ(up->x, 30);
    EXPECT_EQ(up->y, 40);

    // X11 reports the wheel as buttons: a press and release of button 4 is one notch up, expected
    // as +1.
    XTestFakeButtonEvent(display, 4, True, CurrentTime);
    XTestFakeButtonEvent(display, 4, False, CurrentTime);
    ASSERT_TRUE(pump('w'));
    EXPECT_FLOAT_EQ(recorder.find('w')->distance, 1.0f);

    // The press gave the frame the keyboard focus.
    const KeyCode a = XKeysymToKeycode(display, XK_a);
    XTestFakeKeyEvent(display, a, True, CurrentTime);
    XTestFakeKeyEvent(display, a, False, CurrentTime);
    const KeyCode ret = XKeysymToKeycode(display, XK_Return);
    XTestFakeKeyEvent(display, ret, True, CurrentTime);
    XTestFakeKeyEvent(display, ret, False, CurrentTime);
    // Counts the keys rather than calling pump('k'), which would be content with the first of the
    // two.
    ASSERT_TRUE(xtest::waitFor(
        display, [&] { frame->processEvents(); },
        [&]
        {
            int keys = 0;
            for (const Event& e : recorder.events)
                keys += e.kind == 'k';
            return keys >= 2;
        }));
    std::vector<int> keys;
    for (const Event& e : recorder.events)
        if (e.kind == 'k')
            keys.push_back(e.character);
    EXPECT_EQ(keys[0], 'a');
    // Return is expected to arrive without a character, hence the negated key code.
    EXPECT_EQ(keys[1], -platform::kKeyReturn);
}

TEST_F(X11FrameTest, ExposeAsksForTheArea)
{
    // SetUp has already waited for a first expose; without clearing, that one would be checked
    // instead.
    recorder.exposed.clear();
    // The True asks the server for an Expose event. Right and bottom lie just past the area: 5 +
    // 20 = 25 and 6 + 10 = 16.
    XClearArea(display, child, 5, 6, 20, 10, True);
    ASSERT_TRUE(xtest::waitFor(
        display, [&] { frame->processEvents(); }, [&] { return !recorder.exposed.empty(); }));
    EXPECT_EQ(recorder.exposed[0].left, 5);
    EXPECT_EQ(recorder.exposed[0].top, 6);
    EXPECT_EQ(recorder.exposed[0].right, 25);
    EXPECT_EQ(recorder.exposed[0].bottom, 16);
}

TEST(X11FrameFactory, AStaleParentGivesNoFrameInsteadOfEndingTheProcess)
{
    xtest::XServer& server = xtest::XServer::instance();
    if (!server.available())
        GTEST_SKIP() << "X11 tests skipped: " << server.why();
    Recorder recorder;
    platform::setFrameBackend(platform::FrameBackend::System);
    // The id is meant to belong to no window. Xlib's default error handler exits the program on
    // such an error, so the factory has to catch it and return null.
    platform::IPlatformFrame* frame =
        platform::createPlatformFrame(xtest::idOf(0x7FFFFFF), 10, 10, &recorder);
    EXPECT_EQ(frame, nullptr);
    delete frame;
}
