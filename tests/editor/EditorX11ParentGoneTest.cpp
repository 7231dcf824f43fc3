// A host that destroys the editor's parent window before effEditClose, or before
// the next effEditIdle, through the real module in a real X server. None of the
// editor's failing calls may reach the host's error handler (Xlib's default one
// would end the host), and the editor opens again in a new window afterwards.
#include <gtest/gtest.h>

#include <string>

#include "HostSupport.h"
#include "XServerForTests.h"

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

void* idOf(Window window)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}

class EditorX11ParentGone : public host_support::PluginTest, public ::testing::WithParamInterface<Then>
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
        g_hostErrors = 0;
        previous = XSetErrorHandler(&hostHandler);
    }
    void TearDown() override
    {
        if (!display)
            return;
        host.close();
        XSetErrorHandler(previous);
        XCloseDisplay(display);
    }
    // The editor's window inside parent, once it shows the background.
    bool drawnIn(Window parent)
    {
        return xtest::waitFor(
            display, [&] { host.dispatch(effEditIdle); },
            [&]
            {
                Window root = 0, up = 0, *children = nullptr;
                unsigned count = 0;
                if (!XQueryTree(display, parent, &root, &up, &children, &count))
                    return false;
                const bool drawn = count == 1 && xtest::windowPixel(display, children[0], 94, 8) != 0;
                if (children)
                    XFree(children);
                return drawn;
            });
    }

    Display* display = nullptr;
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
