// A host that destroys the editor's parent window before effEditClose, or before
// the next effEditIdle, through the real module in a real X server. None of the
// editor's failing calls may reach the host's error handler (Xlib's default one
// would end the host), and the editor opens again in a new window afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorX11Support.h"

namespace
{

int g_hostErrors = 0;
int hostHandler(Display*, XErrorEvent*)
{
    ++g_hostErrors;
    return 0;
}

// What the host does after destroying its window.
enum class Then
{
    Close,             // effEditClose at once
    IdleThenClose,     // idles, with parameter changes to draw, then effEditClose
    CloseThePlugIn,    // effClose with the editor still open
    IdleThenPlugInGoes // idles, then effClose
};

std::string nameOf(const ::testing::TestParamInfo<Then>& info)
{
    static const char* const kNames[] = {"Close", "IdleThenClose", "CloseThePlugIn", "IdleThenPlugInGoes"};
    return kNames[static_cast<int>(info.param)];
}

using editor_x11::idOf;

class EditorX11ParentGone : public editor_x11::X11PluginTest, public ::testing::WithParamInterface<Then>
{
  protected:
    void SetUp() override
    {
        X11PluginTest::SetUp();
        if (!display)
            return;
        g_hostErrors = 0;
        previous = XSetErrorHandler(&hostHandler);
    }
    void beforeDisconnect() override { XSetErrorHandler(previous); }
    // The editor's window inside parent, once it shows the background.
    bool drawnIn(Window parent)
    {
        return xtest::waitFor(
            display, [&] { host.dispatch(effEditIdle); },
            [&]
            {
                const std::vector<Window> children = editor_x11::childrenOf(display, parent);
                return children.size() == 1 && xtest::windowPixel(display, children[0], 94, 8) != 0;
            });
    }

    XErrorHandler previous = nullptr;
};

TEST_P(EditorX11ParentGone, TheHostLivesAndTheEditorOpensAgain)
{
    Window first = xtest::makeHostWindow(display, 189, 250);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, idOf(first)), 1);
    ASSERT_TRUE(drawnIn(first));

    XDestroyWindow(display, first);
    XSync(display, False);
    const Then then = GetParam();
    if (then == Then::IdleThenClose || then == Then::IdleThenPlugInGoes)
        for (int i = 0; i < 10; ++i)
        {
            host.setParameter(i % 6, (i % 3) / 2.0f);
            host.dispatch(effEditIdle);
        }
    if (then == Then::CloseThePlugIn || then == Then::IdleThenPlugInGoes)
    {
        host.close();
        EXPECT_EQ(g_hostErrors, 0) << "the editor's errors reached the host's handler";
        ASSERT_TRUE(host.start(host_support::modulePath())) << host.error();
    }
    else
        host.dispatch(effEditClose);
    EXPECT_EQ(g_hostErrors, 0) << "the editor's errors reached the host's handler";
    EXPECT_EQ(XSetErrorHandler(&hostHandler), &hostHandler) << "the host's handler was not restored";

    Window second = xtest::makeHostWindow(display, 189, 250);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, idOf(second)), 1);
    EXPECT_TRUE(drawnIn(second));
    host.dispatch(effEditClose);
    XDestroyWindow(display, second);
    XSync(display, False);
    EXPECT_EQ(g_hostErrors, 0);
}

INSTANTIATE_TEST_SUITE_P(Orders, EditorX11ParentGone,
                         ::testing::Values(Then::Close, Then::IdleThenClose, Then::CloseThePlugIn,
                                           Then::IdleThenPlugInGoes),
                         nameOf);

} // namespace
