// The editor of the real module in a real X11 window (Xvfb when no display is
// set): effEditOpen makes it a child of the host's window, XTest drags a knob,
// effEditClose leaves no window behind. Skips without an X server.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "EditorX11Support.h"

namespace
{

using editor_x11::childrenOf;
using editor_x11::idOf;

class EditorX11Test : public editor_x11::X11PluginTest
{
  protected:
    void SetUp() override
    {
        X11PluginTest::SetUp();
        if (display)
            window = xtest::makeHostWindow(display, 189, 250);
    }

    HeadlessControl control(const char* name)
    {
        for (const HeadlessControl& c : controls())
            if (std::strcmp(c.name, name) == 0)
                return c;
        ADD_FAILURE() << "no control " << name;
        return HeadlessControl{};
    }
    template <typename Done> bool idleUntil(Done done)
    {
        return xtest::waitFor(
            display, [&] { host.dispatch(effEditIdle); }, done);
    }
};

TEST_F(EditorX11Test, OpensAsChildDragsAndClosesWithoutTrace)
{
    ASSERT_TRUE(childrenOf(display, window).empty());
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, idOf(window)), 1);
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
