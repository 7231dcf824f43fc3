// Shared pieces of the editor's X11 tests: the real module with a connection to an
// X server beside it, the windows inside a window, and the controls the module's
// test access reports.
#pragma once

#include <cstdint>
#include <vector>

#include "HostSupport.h"
#include "XServerForTests.h"
#include "editor/HeadlessAccess.h"

namespace editor_x11
{

using xtest::idOf;

// The children of w once the server has handled what was sent; none when w is gone.
inline std::vector<Window> childrenOf(Display* display, Window w)
{
    XSync(display, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, w, &root, &parent, &children, &count))
        out.assign(children, children + count);
    if (children)
        XFree(children);
    return out;
}

// A connection to the X server, then the module started; skips without a server. The
// host's window, when a test makes one, goes at the end with the connection.
class X11PluginTest : public host_support::PluginTest
{
  protected:
    void SetUp() override { connect(xtest::XServer::instance()); }
    void TearDown() override
    {
        if (!display)
            return;
        host.close(); // closes an editor still open
        beforeDisconnect();
        if (window)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }

    void connect(xtest::XServer& server)
    {
        xtest::connect(server, display);
        if (display)
            PluginTest::SetUp();
    }
    // What a test changed in the server, undone after the plug-in has gone.
    virtual void beforeDisconnect() {}

    // Every control record of the open editor.
    std::vector<HeadlessControl> controls()
    {
        std::vector<HeadlessControl> found;
        HeadlessControlCount count{};
        host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessControlCount, &count);
        for (int32_t i = 0; i < count.records; ++i)
        {
            HeadlessControl c{};
            c.index = i;
            if (host.dispatch(effVendorSpecific, kHeadlessCallIndex, kHeadlessControlInfo, &c) == 1)
                found.push_back(c);
        }
        return found;
    }

    Display* display = nullptr;
    Window window = 0;
};

} // namespace editor_x11
