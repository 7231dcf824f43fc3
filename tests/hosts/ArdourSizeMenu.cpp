// Drives the Zarvex editor inside Ardour's plug-in window as a user would: waits
// for the window, right-clicks the panel's background, chooses "200 %" from the
// size menu with XTest and checks what the X server then shows: the editor's own
// window at 378 x 500, Ardour's windows around it grown to hold it, the panel drawn
// at its new size.
// Usage: zarvex-ardour-size-menu --pid ARDOUR_PID [--timeout SECONDS]
// Exit: 0 passed, 1 failed (each failure on one line).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The editor at 100 % and at 200 %.
constexpr int kPlainWidth = 189;
constexpr int kPlainHeight = 250;
constexpr int kDoubleWidth = 378;
constexpr int kDoubleHeight = 500;

// The size menu at 100 %: it opens at the pointer, one-pixel border, rows of 16
// pixels in the order 100, 125, 150, 175, 200 %.
constexpr int kMenuX = 20; // on the title band, away from every control
constexpr int kMenuY = 10;
constexpr int kRowOfDouble = 4;
int rowMiddle(int row)
{
    return kMenuY + 1 + row * 16 + 8;
}

// Ardour makes and destroys windows of its own while the driver walks the tree:
// a window gone between the listing and the query is no fault of the editor's,
// and Xlib's default handler would end the driver. Each call below that meets
// such an error reports failure instead, so a vanished editor still fails.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

struct Geometry
{
    int x = 0; // on the root window
    int y = 0;
    int width = 0;
    int height = 0;
};

bool geometry(Display* display, Window window, Geometry& out)
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, window, &attributes))
        return false;
    Window child = 0;
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &out.x, &out.y, &child))
        return false;
    out.width = attributes.width;
    out.height = attributes.height;
    return attributes.map_state == IsViewable;
}

std::vector<Window> children(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    std::vector<Window> out;
    if (XQueryTree(display, window, &root, &parent, &list, &count) && list)
    {
        out.assign(list, list + count);
        XFree(list);
    }
    return out;
}

Window parentOf(Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &list, &count))
        return 0;
    if (list)
        XFree(list);
    return parent;
}

std::string title(Display* display, Window window)
{
    char* name = nullptr;
    std::string out;
    if (XFetchName(display, window, &name) && name)
    {
        out = name;
        XFree(name);
    }
    return out;
}

// A viewable window without children of the given size under window.
Window findLeaf(Display* display, Window window, int width, int height)
{
    const std::vector<Window> below = children(display, window);
    Geometry g;
    if (below.empty())
        return geometry(display, window, g) && g.width == width && g.height == height ? window : 0;
    for (Window child : below)
        if (Window found = findLeaf(display, child, width, height))
            return found;
    return 0;
}

// Ardour's plug-in window ("Flanged: Zarvex (by ...)") and the editor in it.
struct Found
{
    Window plugin = 0;
    Window editor = 0;
};

Found findEditor(Display* display)
{
    Found found;
    for (Window top : children(display, DefaultRootWindow(display)))
    {
        Geometry g;
        if (!geometry(display, top, g) || title(display, top).find("Zarvex") == std::string::npos)
            continue;
        if (Window editor = findLeaf(display, top, kPlainWidth, kPlainHeight))
            return Found{top, editor};
    }
    return found;
}

bool waitFor(double seconds, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

void click(Display* display, Window window, int x, int y, unsigned button)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

// The window's pixels as the server shows them, 0xRRGGBB each; empty if unreadable.
std::vector<unsigned long> pixels(Display* display, Window window, int width, int height)
{
    std::vector<unsigned long> out;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] = XGetPixel(image, x, y) & 0xFFFFFF;
    XDestroyImage(image);
    return out;
}

bool alive(long pid)
{
    return kill(static_cast<pid_t>(pid), 0) == 0;
}

int failures = 0;
void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok)
        ++failures;
}

std::string size(const Geometry& g)
{
    return std::to_string(g.width) + "x" + std::to_string(g.height);
}

} // namespace

int main(int argc, char** argv)
{
    long pid = 0;
    double timeout = 120;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::strcmp(argv[i], "--pid") == 0)
            pid = std::atol(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeout = std::atof(argv[i + 1]);
    }
    if (pid <= 0)
    {
        std::fprintf(stderr, "usage: zarvex-ardour-size-menu --pid ARDOUR_PID [--timeout SECONDS]\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::printf("FAILED: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        std::printf("FAILED: the X server has no XTest\n");
        return 1;
    }

    // Ardour opens the plug-in's window once its session has loaded.
    Found found;
    waitFor(timeout,
            [&]
            {
                found = findEditor(display);
                return found.editor != 0 || !alive(pid);
            });
    if (!found.editor)
    {
        std::printf("FAILED: %s\n", alive(pid) ? "Ardour showed no Zarvex editor of 189x250 in time"
                                               : "Ardour ended before it showed the Zarvex editor");
        return 1;
    }
    Geometry plugin0, editor0;
    geometry(display, found.plugin, plugin0);
    geometry(display, found.editor, editor0);
    std::printf("plug-in window \"%s\" %s, editor %s\n", title(display, found.plugin).c_str(),
                size(plugin0).c_str(), size(editor0).c_str());

    // Drawn once the host's idle has run: the panel is not the window's black.
    check(waitFor(10,
                  [&]
                  {
                      const std::vector<unsigned long> p = pixels(display, found.editor, 189, 250);
                      return !p.empty() && p[size_t(125 * 189 + 94)] != 0;
                  }),
          "the editor drew its panel at 100 %");
    const std::vector<unsigned long> plain = pixels(display, found.editor, kPlainWidth, kPlainHeight);

    click(display, found.editor, kMenuX, kMenuY, Button3);
    // Inside the menu's rows, below the pointer.
    const size_t inMenu = size_t(40 * kPlainWidth + 50);
    const bool menuShown = waitFor(5,
                                   [&]
                                   {
                                       const std::vector<unsigned long> p =
                                           pixels(display, found.editor, kPlainWidth, kPlainHeight);
                                       return !p.empty() && !plain.empty() && p[inMenu] != plain[inMenu];
                                   });
    check(menuShown, "a right click on the panel's background opened the size menu");
    if (!menuShown)
        return 1;

    click(display, found.editor, 50, rowMiddle(kRowOfDouble), Button1);
    Geometry editor1;
    const bool grew = waitFor(10,
                              [&]
                              {
                                  return geometry(display, found.editor, editor1) &&
                                         editor1.width == kDoubleWidth && editor1.height == kDoubleHeight;
                              });
    // Let the host's windows settle around it.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    geometry(display, found.editor, editor1);
    check(grew, "choosing 200 % made the editor's window 378x500 (it is " + size(editor1) + ")");
    if (!grew)
        return 1;

    Geometry holder, plugin1;
    geometry(display, parentOf(display, found.editor), holder);
    geometry(display, found.plugin, plugin1);
    check(holder.width >= kDoubleWidth && holder.height >= kDoubleHeight,
          "Ardour's window holding the editor grew to hold it (" + size(holder) + ")");
    check(plugin1.height - plugin0.height >= kDoubleHeight - kPlainHeight && plugin1.width >= kDoubleWidth,
          "Ardour's plug-in window grew by the editor's growth (" + size(plugin0) + " to " + size(plugin1) +
              ")");
    check(editor1.x >= plugin1.x && editor1.y >= plugin1.y &&
              editor1.x + editor1.width <= plugin1.x + plugin1.width &&
              editor1.y + editor1.height <= plugin1.y + plugin1.height,
          "the whole editor lies inside Ardour's plug-in window");

    // Redrawn at the new size: the panel reaches the window's far corner.
    const bool redrawn = waitFor(5,
                                 [&]
                                 {
                                     const std::vector<unsigned long> p =
                                         pixels(display, found.editor, kDoubleWidth, kDoubleHeight);
                                     return !p.empty() && p[size_t(490 * kDoubleWidth + 370)] != 0 &&
                                            p[size_t(250 * kDoubleWidth + 188)] != 0;
                                 });
    check(redrawn, "the editor drew its panel at 200 %");

    XCloseDisplay(display);
    return failures == 0 ? 0 : 1;
}
