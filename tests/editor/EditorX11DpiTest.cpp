// The X11 editor's scale from the display's Xft.dpi resource (as xrdb sets it on
// the root window), in an Xvfb of this program's own so that no other window test
// sees the changed resources. Skips without Xvfb.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "HostSupport.h"
#include "XServerForTests.h"

namespace
{

struct Dpi
{
    const char* name;
    const char* resources; // the root window's RESOURCE_MANAGER text
    int width;             // the editor's window
    int height;
};

void PrintTo(const Dpi& dpi, std::ostream* out)
{
    *out << dpi.name;
}

class EditorX11Dpi : public host_support::PluginTest, public ::testing::WithParamInterface<Dpi>
{
  protected:
    void SetUp() override
    {
        xtest::XServer& server = xtest::XServer::privateInstance();
        if (!server.available())
            GTEST_SKIP() << "X11 tests skipped: " << server.why();
        PluginTest::SetUp();
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        const std::string text = GetParam().resources;
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.c_str()),
                        static_cast<int>(text.size()));
        XSync(display, False);
        window = xtest::makeHostWindow(display, 400, 520);
    }
    void TearDown() override
    {
        if (!display)
            return;
        host.close();
        XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    Display* display = nullptr;
    Window window = 0;
};

TEST_P(EditorX11Dpi, OpensAtTheScaleOfTheDisplaysDpi)
{
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, GetParam().width);
    EXPECT_EQ(rect->bottom - rect->top, GetParam().height);

    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(window))), 1);
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, window, &root, &parent, &children, &count));
    ASSERT_EQ(count, 1u);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, children[0], &attributes);
    XFree(children);
    EXPECT_EQ(attributes.width, GetParam().width);
    EXPECT_EQ(attributes.height, GetParam().height);
    host.dispatch(effEditClose);
}

INSTANTIATE_TEST_SUITE_P(Resources, EditorX11Dpi,
                         ::testing::Values(Dpi{"None", "", 189, 250},
                                           Dpi{"Dpi144", "Xft.antialias:\t1\nXft.dpi:\t144\n", 284, 375},
                                           Dpi{"Dpi120", "Xft.dpi:\t120\nXft.hinting:\t1\n", 236, 313},
                                           Dpi{"Dpi192", "Xft.dpi:\t192\n", 378, 500},
                                           Dpi{"Dpi170", "Xft.dpi:\t170\n", 331, 438}),
                         [](const ::testing::TestParamInfo<Dpi>& info)
                         { return std::string(info.param.name); });

} // namespace
