// An X server for window tests: the one DISPLAY names, else an Xvfb started for
// the test program (and stopped at its end). Tests skip when neither works.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

namespace xtest
{

class XServer
{
  public:
    static XServer& instance()
    {
        static XServer server(false);
        return server;
    }
    // An Xvfb of the program's own even where DISPLAY names a server, for tests that
    // change the server's state (its resources); DISPLAY then names it.
    static XServer& privateInstance()
    {
        static XServer server(true);
        return server;
    }
    bool available() const { return m_bAvailable; }
    const std::string& why() const { return m_why; }

    ~XServer()
    {
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }

  private:
    explicit XServer(bool own)
    {
        if (own)
        {
            start();
            return;
        }
        if (const char* d = std::getenv("DISPLAY"); d && *d)
        {
            if (Display* display = XOpenDisplay(d))
            {
                XCloseDisplay(display);
                m_bAvailable = true;
                return;
            }
        }
        start();
    }

    void start()
    {
        int fds[2];
        if (pipe(fds) != 0)
        {
            m_why = "no pipe for Xvfb";
            return;
        }
        m_pid = fork();
        if (m_pid == 0)
        {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // -noreset: a server that resets when its last client leaves refuses
            // connections meanwhile.
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0)
        {
            close(fds[0]);
            m_why = "cannot fork for Xvfb";
            return;
        }
        // Xvfb writes its display number once it accepts connections.
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
        {
            m_why = "Xvfb could not be started (is the xvfb package installed?)";
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
            return;
        }
        const std::string name = ":" + number;
        setenv("DISPLAY", name.c_str(), 1);
        if (Display* display = XOpenDisplay(name.c_str()))
        {
            XCloseDisplay(display);
            m_bAvailable = true;
        }
        else
            m_why = "started Xvfb on " + name + " but cannot connect";
    }

    bool m_bAvailable = false;
    std::string m_why = "no X server";
    pid_t m_pid = 0;
};

// Runs pump() until done() holds or about two seconds have passed.
template <typename Pump, typename Done> bool waitFor(Display* display, Pump pump, Done done)
{
    for (int i = 0; i < 200; ++i)
    {
        XSync(display, False);
        pump();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A mapped top-level window standing in for the host's editor window.
inline Window makeHostWindow(Display* display, unsigned width, unsigned height)
{
    const int screen = DefaultScreen(display);
    Window w = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, width, height, 0,
                                   BlackPixel(display, screen), WhitePixel(display, screen));
    XSelectInput(display, w, StructureNotifyMask);
    XMapWindow(display, w);
    XEvent e;
    do
        XNextEvent(display, &e);
    while (e.type != MapNotify);
    return w;
}

// The pixel at (x, y) of a window as 0xRRGGBB.
inline uint32_t windowPixel(Display* display, Window w, int x, int y)
{
    XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0xFFFFFFFFu;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<uint32_t>(p & 0xFFFFFF);
}

// Moves the pointer to (x, y) of window w through XTest.
inline void pointerTo(Display* display, Window w, int x, int y)
{
    int rx = 0, ry = 0;
    Window child;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XSync(display, False);
}

// For a window test: skips without an X server, else connects display to it.
inline void connect(XServer& server, Display*& display)
{
    if (!server.available())
        GTEST_SKIP() << "X11 tests skipped: " << server.why();
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
}

// A window as the platform frame and effEditOpen take it, and back.
inline void* idOf(Window window)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(window));
}
inline Window windowOf(void* id)
{
    return static_cast<Window>(reinterpret_cast<uintptr_t>(id));
}

// A test with a connection to the X server and a window standing in for the host's.
template <typename Base = ::testing::Test> class HostWindowTest : public Base
{
  protected:
    // Skips without an X server, else connects and maps a host window of the size.
    void openHostWindow(unsigned width, unsigned height)
    {
        connect(XServer::instance(), display);
        if (display)
            host = makeHostWindow(display, width, height);
    }
    // The host window (unless host was cleared) and the connection go.
    void closeHostWindow()
    {
        if (!display)
            return;
        if (host)
            XDestroyWindow(display, host);
        XCloseDisplay(display);
        display = nullptr;
    }

    Display* display = nullptr;
    Window host = 0;
};

} // namespace xtest
