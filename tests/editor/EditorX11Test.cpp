// The editor of the real module in a real X11 window (Xvfb when no display is
// set): effEditOpen makes it a child of the host's window, XTest drags a knob,
// effEditClose leaves no window behind. Skips without an X server.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "HostSupport.h"
#include "XServerForTests.h"
#include "editor/HeadlessAccess.h"

namespace
{

std::vector<Window> childrenOf(Display* display, Window w)
{
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, w, &root, &parent, &children, &count))
    {
        out.assign(children, children + count);
        if (children)
            XFree(children);
    }
    return out;
}

class EditorX11Test : public host_support::PluginTest
{
  protected:
    void SetUp() override
    {
        xtest::XServer& server = xtest::XServer::instance();
        if (!server.available())
            GTEST_SKIP() << "X11 tests skipped: " << server.why();
        PluginTest::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        window = xtest::makeHostWindow(display, 189, 250);
    }
    void TearDown() override
    {
        if (!display)
            return;
        host.close(); // closes an editor still open
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    HeadlessControl control(const char* name)
    {
        HeadlessControlCount count{};
        host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessControlCount, &count);
        for (int32_t i = 0; i < count.records; ++i)
        {
            HeadlessControl c{};
            c.index = i;
            if (host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessControlInfo, &c) == 1 &&
                std::strcmp(c.name, name) == 0)
                return c;
        }
        ADD_FAILURE() << "no control " << name;
        return HeadlessControl{};
    }
    template <typename Done> bool idleUntil(Done done)
    {
        return xtest::waitFor(
            display, [&] { host.dispatch(effEditIdle); }, done);
    }

    Display* display = nullptr;
    Window window = 0;
};

TEST_F(EditorX11Test, OpensAsChildDragsAndClosesWithoutTrace)
{
    ASSERT_TRUE(childrenOf(display, window).empty());
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window))), 1);
    std::vector<Window> children = childrenOf(display, window);
    ASSERT_EQ(children.size(), 1u);
    const Window editorWindow = children[0];
    // Not the memory frame: the private pixel call refuses.
    HeadlessPixels pixels{};
    EXPECT_EQ(host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessGetPixels, &pixels), 0);
    // Mapped and drawn: the background shows where the window was black.
    ASSERT_TRUE(idleUntil([&] { return xtest::windowPixel(display, editorWindow, 94, 8) != 0; }));

    const float before = host.getParameter(3);
    HeadlessControl knob = control("KnobWet");
    const int x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;
    host.clearCalls();
    xtest::pointerTo(display, editorWindow, x, y);
    host.dispatch(effEditIdle);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    for (int i = 1; i <= 5; ++i)
    {
        xtest::pointerTo(display, editorWindow, x, y - 6 * i);
        host.dispatch(effEditIdle);
    }
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    ASSERT_TRUE(idleUntil([&] { return host.callCount(audioMasterEndEdit) == 1; }));
    // Linear mode: 30 pixels up are 15 % of the range.
    EXPECT_NEAR(host.getParameter(3), before + 0.15f, 0.011f);
    EXPECT_GE(host.callCount(audioMasterAutomate), 1u);

    host.dispatch(effEditClose);
    EXPECT_TRUE(childrenOf(display, window).empty());
}

} // namespace
