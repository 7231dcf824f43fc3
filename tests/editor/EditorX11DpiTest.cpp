// The X11 editor's scale from the display's Xft.dpi resource (as xrdb sets it on
// the root window), in an Xvfb of this program's own so that no other window test
// sees the changed resources. Skips without Xvfb.
#include <X11/Xatom.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "EditorX11Support.h"

namespace
{

// One case: the text put on the root window and the editor size expected from it, which is 189 x
// 250 times the scale with each side rounded.
struct Dpi
{
    const char* name;
    const char* resources; // the root window's RESOURCE_MANAGER text
    int width;             // the editor's window
    int height;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages instead
// of the struct's raw bytes.
void PrintTo(const Dpi& dpi, std::ostream* out)
{
    *out << dpi.name;
}

class EditorX11Dpi : public editor_x11::X11PluginTest, public ::testing::WithParamInterface<Dpi>
{
  protected:
    // Replaces the base SetUp, which would connect to the shared server; connect() also starts the
    // module once there is a display.
    void SetUp() override
    {
        connect(xtest::XServer::privateInstance());
        if (!display)
            return;
        const std::string text = GetParam().resources;
        XChangeProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(text.c_str()),
                        static_cast<int>(text.size()));
        // Waits until the server holds the property, so that a read over another connection sees
        // it.
        XSync(display, False);
        window = xtest::makeHostWindow(display, 400, 520);
    }
    // The base TearDown calls this after closing the module and while the display is still open,
    // so no case starts its module under another's resources.
    void beforeDisconnect() override
    {
        XDeleteProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER);
    }
};

TEST_P(EditorX11Dpi, OpensAtTheScaleOfTheDisplaysDpi)
{
    ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, GetParam().width);
    EXPECT_EQ(rect->bottom - rect->top, GetParam().height);

    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, editor_x11::idOf(window)), 1);
    const std::vector<Window> children = editor_x11::childrenOf(display, window);
    ASSERT_EQ(children.size(), 1u);
    // Zeroed, so a failed query shows up as a wrong size.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, children[0], &attributes);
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
