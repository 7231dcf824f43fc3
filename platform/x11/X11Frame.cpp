// The X11 back end: a child window of the host's window on a display connection
// of its own, drawn with XPutImage from the toolkit's surface. Events are drained
// in processEvents (the editor's idle); there is no thread of our own.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/SystemFrame.h"

namespace platform
{

namespace
{

// Catches the protocol errors of our own connection while it is set (a parent the
// host destroyed makes every call on our window fail), so that they never reach
// the default handler, which ends the process. Errors of other connections (the
// host's) go on to the handler that was set before, and that handler is back in
// place once the last trap ends. Each trap ends with a round trip, so the errors
// of its calls have arrived before it is gone.
class ErrorTrap
{
  public:
    explicit ErrorTrap(Display* display)
        : m_pDisplay(display)
        , m_pOuter(t_pInnermost)
    {
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            if (s_nTraps++ == 0)
                s_previous.store(XSetErrorHandler(&ErrorTrap::handler));
        }
        t_pInnermost = this;
    }
    ~ErrorTrap()
    {
        // No round trip when no request went out since the last check.
        if (m_pDisplay && NextRequest(m_pDisplay) != m_nCheckedRequest)
            XSync(m_pDisplay, False);
        t_pInnermost = m_pOuter;
        std::lock_guard<std::mutex> lock(s_mutex);
        if (--s_nTraps == 0)
        {
            // A handler the host set meanwhile stays; ours goes.
            XErrorHandler current = XSetErrorHandler(s_previous.load());
            if (current != &ErrorTrap::handler)
                XSetErrorHandler(current);
        }
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // True when any call since construction failed.
    bool failed()
    {
        XSync(m_pDisplay, False);
        m_nCheckedRequest = NextRequest(m_pDisplay);
        return m_nErrors != 0;
    }
    // The connection is about to close: nothing is left to wait for at the end.
    void forgetDisplay() { m_pDisplay = nullptr; }

  private:
    // Errors arrive on the thread that reads the connection, inside its trap.
    static int handler(Display* display, XErrorEvent* error)
    {
        for (ErrorTrap* trap = t_pInnermost; trap; trap = trap->m_pOuter)
            if (trap->m_pDisplay == display)
            {
                ++trap->m_nErrors;
                return 0;
            }
        XErrorHandler previous = s_previous.load();
        return previous && previous != &ErrorTrap::handler ? previous(display, error) : 0;
    }

    Display* m_pDisplay;
    ErrorTrap* m_pOuter;
    int m_nErrors = 0;
    unsigned long m_nCheckedRequest = 0;
    static thread_local ErrorTrap* t_pInnermost;
    // Editors of several plug-ins may run on several threads: one handler for all.
    static std::mutex s_mutex;
    static int s_nTraps;
    static std::atomic<XErrorHandler> s_previous;
};
thread_local ErrorTrap* ErrorTrap::t_pInnermost = nullptr;
std::mutex ErrorTrap::s_mutex;
int ErrorTrap::s_nTraps = 0;
std::atomic<XErrorHandler> ErrorTrap::s_previous{nullptr};

class X11Frame : public IPlatformFrame
{
  public:
    X11Frame(Display* display, Window parent, int32_t width, int32_t height,
             IPlatformFrameCallback* callback);
    ~X11Frame() override;
    // Construction reports failure only through this. It must be checked before the frame is used,
    // as createSystemFrame does.
    bool ok() const { return m_window != 0 && m_pImage != nullptr; }

    void* nativeHandle() const override { return reinterpret_cast<void*>(static_cast<uintptr_t>(m_window)); }
    bool isHeadless() const override { return false; }
    bool setSize(int32_t width, int32_t height) override;
    void present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const Rect& area) override;
    void processEvents() override;
    INativeControl* createNativeControl(const NativeControlDesc&, INativeControlOwner*) override
    {
        return nullptr;
    }
    bool showToolTip(const Rect&, const char*) override { return false; }
    bool showToolTipPixels(const Rect& area, const uint32_t* pixels, int32_t width, int32_t height) override;
    void hideToolTip() override;
    // The server grabs the pointer for the pressed window by itself.
    void captureMouse(bool) override {}
    void takeKeyboardFocus() override;

  private:
    bool makeImage(int32_t width, int32_t height);
    // An image of the frame's visual, width x height, its pixels unset; null on failure.
    XImage* createImage(int32_t width, int32_t height);
    // Copies rows and columns of area from pixels (stride per row) into image.
    void convertPixels(XImage* image, const uint32_t* pixels, int32_t stride, const Rect& area) const;
    void destroyTip();
    void dispatch(XEvent& event);
    static int32_t flagsOf(unsigned int state);
    static bool keyOf(XKeyEvent& event, KeyEvent& key);

    Display* m_pDisplay;
    Window m_parent;
    Window m_window = 0;
    // The host destroyed its window (and ours with it): nothing is drawn any more.
    bool m_bGone = false;
    GC m_gc = nullptr;
    Visual* m_pVisual = nullptr;
    int m_nDepth = 0;
    bool m_bDirectPixels = false; // the visual takes 0x00RRGGBB words as they are
    XImage* m_pImage = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    IPlatformFrameCallback* m_pCallback;
    Time m_lastPress = 0;
    int m_lastButton = 0;
    // The tool tip's own window on the root, and its picture.
    Window m_tipWindow = 0;
    XImage* m_pTipImage = nullptr;
};

X11Frame::X11Frame(Display* display, Window parent, int32_t width, int32_t height,
                   IPlatformFrameCallback* callback)
    : m_pDisplay(display)
    , m_parent(parent)
    , m_pCallback(callback)
{
    ErrorTrap trap(display);
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(display, parent, &parentAttributes) || trap.failed())
        return;
    m_pVisual = parentAttributes.visual;
    m_nDepth = parentAttributes.depth;
    m_bDirectPixels = (m_nDepth == 24 || m_nDepth == 32) && m_pVisual->red_mask == 0xFF0000 &&
                      m_pVisual->green_mask == 0x00FF00 && m_pVisual->blue_mask == 0x0000FF;

    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    attributes.colormap = parentAttributes.colormap;
    m_window = XCreateWindow(display, parent, 0, 0, static_cast<unsigned>(width > 0 ? width : 1),
                             static_cast<unsigned>(height > 0 ? height : 1), 0, m_nDepth, InputOutput,
                             m_pVisual, CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &attributes);
    if (trap.failed())
        m_window = 0;
    if (!m_window)
        return;
    m_gc = XCreateGC(display, m_window, 0, nullptr);
    if (!makeImage(width, height))
        return;
    // The parent's end tells us that the host destroyed it before closing the editor.
    XSelectInput(display, parent, StructureNotifyMask);
    XMapWindow(display, m_window);
    if (trap.failed())
        m_bGone = true;
}

X11Frame::~X11Frame()
{
    destroyTip();
    if (m_pImage)
        XDestroyImage(m_pImage); // frees the pixel buffer too
    // The host may have destroyed the windows already, without our having seen it.
    ErrorTrap trap(m_pDisplay);
    if (m_gc)
        XFreeGC(m_pDisplay, m_gc);
    if (m_window && !m_bGone)
        XDestroyWindow(m_pDisplay, m_window);
    trap.failed();
    trap.forgetDisplay();
    XCloseDisplay(m_pDisplay);
}

bool X11Frame::makeImage(int32_t width, int32_t height)
{
    if (m_pImage)
    {
        XDestroyImage(m_pImage);
        m_pImage = nullptr;
    }
    m_nWidth = width > 0 ? width : 1;
    m_nHeight = height > 0 ? height : 1;
    m_pImage = createImage(m_nWidth, m_nHeight);
    if (!m_pImage)
        return false;
    // Direct copies need words in this machine's byte order.
    if (m_bDirectPixels && (m_pImage->bits_per_pixel != 32 || m_pImage->byte_order !=
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                                                                  MSBFirst
#else
                                                                  LSBFirst
#endif
                            ))
        m_bDirectPixels = false;
    return true;
}

XImage* X11Frame::createImage(int32_t width, int32_t height)
{
    char* data = static_cast<char*>(std::calloc(static_cast<size_t>(width) * height, 4));
    if (!data)
        return nullptr;
    XImage* image = XCreateImage(m_pDisplay, m_pVisual, static_cast<unsigned>(m_nDepth), ZPixmap, 0, data,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (!image)
        std::free(data);
    return image;
}

bool X11Frame::setSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (!m_bGone)
    {
        ErrorTrap trap(m_pDisplay);
        XResizeWindow(m_pDisplay, m_window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
    return makeImage(width, height);
}

void X11Frame::present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                       const Rect& area)
{
    if (!pixels || !m_pImage || m_bGone)
        return;
    Rect a = area;
    if (a.left < 0)
        a.left = 0;
    if (a.top < 0)
        a.top = 0;
    if (a.right > width)
        a.right = width;
    if (a.bottom > height)
        a.bottom = height;
    if (a.right > m_nWidth)
        a.right = m_nWidth;
    if (a.bottom > m_nHeight)
        a.bottom = m_nHeight;
    if (a.right <= a.left || a.bottom <= a.top)
        return;
    convertPixels(m_pImage, pixels, stride, a);
    ErrorTrap trap(m_pDisplay);
    XPutImage(m_pDisplay, m_window, m_gc, m_pImage, a.left, a.top, a.left, a.top,
              static_cast<unsigned>(a.right - a.left), static_cast<unsigned>(a.bottom - a.top));
    if (trap.failed())
        m_bGone = true;
}

void X11Frame::convertPixels(XImage* image, const uint32_t* pixels, int32_t stride, const Rect& a) const
{
    for (int32_t y = a.top; y < a.bottom; ++y)
    {
        const uint32_t* src = pixels + static_cast<size_t>(y) * stride;
        if (m_bDirectPixels)
        {
            uint32_t* dst =
                reinterpret_cast<uint32_t*>(image->data + static_cast<size_t>(y) * image->bytes_per_line);
            for (int32_t x = a.left; x < a.right; ++x)
                dst[x] = src[x] & 0x00FFFFFFu;
        }
        else
        {
            // Any other TrueColor layout: scale each channel into its mask.
            for (int32_t x = a.left; x < a.right; ++x)
            {
                const uint32_t p = src[x];
                auto place = [](uint32_t value8, unsigned long mask) -> unsigned long
                {
                    if (!mask)
                        return 0;
                    int shift = 0;
                    while (!((mask >> shift) & 1))
                        ++shift;
                    const unsigned long max = mask >> shift;
                    return ((value8 * max + 127) / 255) << shift;
                };
                const unsigned long pixel = place((p >> 16) & 0xFF, m_pVisual->red_mask) |
                                            place((p >> 8) & 0xFF, m_pVisual->green_mask) |
                                            place(p & 0xFF, m_pVisual->blue_mask);
                XPutPixel(image, x, y, pixel);
            }
        }
    }
}

bool X11Frame::showToolTipPixels(const Rect& area, const uint32_t* pixels, int32_t width, int32_t height)
{
    destroyTip();
    if (m_bGone || !pixels || width <= 0 || height <= 0)
        return false;
    ErrorTrap trap(m_pDisplay);
    // On the root, so that no edge of the host's window cuts it; placed by us, not
    // by the window manager.
    const Window root = DefaultRootWindow(m_pDisplay);
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_pDisplay, m_window, root, area.left, area.top, &x, &y, &child))
        return false;
    XWindowAttributes parentAttributes;
    if (!XGetWindowAttributes(m_pDisplay, m_window, &parentAttributes))
        return false;
    XSetWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof(attributes));
    attributes.override_redirect = True;
    attributes.save_under = True;
    attributes.event_mask = ExposureMask;
    attributes.colormap = parentAttributes.colormap;
    m_tipWindow = XCreateWindow(m_pDisplay, root, x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, m_nDepth, InputOutput, m_pVisual,
                                CWOverrideRedirect | CWSaveUnder | CWEventMask | CWColormap | CWBorderPixel,
                                &attributes);
    m_pTipImage = m_tipWindow ? createImage(width, height) : nullptr;
    if (trap.failed() || !m_pTipImage)
    {
        destroyTip();
        return false;
    }
    convertPixels(m_pTipImage, pixels, width, Rect{0, 0, width, height});
    XMapRaised(m_pDisplay, m_tipWindow);
    XPutImage(m_pDisplay, m_tipWindow, m_gc, m_pTipImage, 0, 0, 0, 0, static_cast<unsigned>(width),
              static_cast<unsigned>(height));
    XFlush(m_pDisplay);
    if (trap.failed())
    {
        destroyTip();
        return false;
    }
    return true;
}

void X11Frame::hideToolTip()
{
    destroyTip();
}

void X11Frame::destroyTip()
{
    if (m_pTipImage)
    {
        XDestroyImage(m_pTipImage);
        m_pTipImage = nullptr;
    }
    if (m_tipWindow)
    {
        ErrorTrap trap(m_pDisplay);
        XDestroyWindow(m_pDisplay, m_tipWindow);
        XFlush(m_pDisplay);
        trap.failed();
        m_tipWindow = 0;
    }
}

void X11Frame::takeKeyboardFocus()
{
    if (m_bGone)
        return;
    // Focusing an unmapped window is a protocol error.
    ErrorTrap trap(m_pDisplay);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_pDisplay, m_window, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(m_pDisplay, m_window, RevertToParent, CurrentTime);
}

// X reports the state as it was just before the event, so a press does not include its own button
// and a release still does. dispatch corrects for this.
int32_t X11Frame::flagsOf(unsigned int state)
{
    int32_t flags = 0;
    if (state & Button1Mask)
        flags |= kEventLeftButton;
    if (state & Button2Mask)
        flags |= kEventMiddleButton;
    if (state & Button3Mask)
        flags |= kEventRightButton;
    if (state & ShiftMask)
        flags |= kEventShift;
    if (state & ControlMask)
        flags |= kEventControl;
    if (state & Mod1Mask)
        flags |= kEventAlt;
    return flags;
}

// Fills the key from the event and returns false when it has neither a virtual code nor a
// character, for example Shift alone; dispatch then sends nothing.
bool X11Frame::keyOf(XKeyEvent& event, KeyEvent& key)
{
    char buffer[16];
    KeySym sym = 0;
    // The keysym already reflects Shift, so Shift and A yield the capital letter, while the
    // modifier bits are reported separately.
    XLookupString(&event, buffer, sizeof(buffer), &sym, nullptr);
    key = KeyEvent{};
    if (event.state & ShiftMask)
        key.modifier |= kKeyModShift;
    if (event.state & ControlMask)
        key.modifier |= kKeyModControl;
    if (event.state & Mod1Mask)
        key.modifier |= kKeyModAlt;
    switch (sym)
    {
    case XK_BackSpace:
        key.virt = kKeyBack;
        return true;
    case XK_Tab:
        key.virt = kKeyTab;
        return true;
    case XK_Return:
        key.virt = kKeyReturn;
        return true;
    case XK_KP_Enter:
        key.virt = kKeyEnter;
        return true;
    case XK_Escape:
        key.virt = kKeyEscape;
        return true;
    case XK_End:
        key.virt = kKeyEnd;
        return true;
    case XK_Home:
        key.virt = kKeyHome;
        return true;
    case XK_Left:
        key.virt = kKeyLeft;
        return true;
    case XK_Up:
        key.virt = kKeyUp;
        return true;
    case XK_Right:
        key.virt = kKeyRight;
        return true;
    case XK_Down:
        key.virt = kKeyDown;
        return true;
    case XK_Page_Up:
        key.virt = kKeyPageUp;
        return true;
    case XK_Page_Down:
        key.virt = kKeyPageDown;
        return true;
    case XK_Delete:
        key.virt = kKeyDelete;
        return true;
    default:
        break;
    }
    // Handled ahead of the Latin-1 range, which would also match it, because space carries both a
    // virtual code and a character.
    if (sym == XK_space)
    {
        key.virt = kKeySpace;
        key.character = ' ';
        return true;
    }
    // Latin-1 keysyms are their code points; Unicode keysyms carry 0x01000000.
    if (sym >= 0x20 && sym <= 0xFF)
        key.character = static_cast<int32_t>(sym);
    else if ((sym & 0xFF000000) == 0x01000000)
        key.character = static_cast<int32_t>(sym & 0x00FFFFFF);
    else if (sym >= XK_KP_0 && sym <= XK_KP_9)
        key.character = static_cast<int32_t>('0' + (sym - XK_KP_0));
    else if (sym == XK_KP_Decimal)
        key.character = '.';
    else
        return false;
    // Only the character is set here. The Unicode keysym 0x010020AC, for example, gives 0x20AC.
    return true;
}

void X11Frame::dispatch(XEvent& event)
{
    if (m_tipWindow && event.xany.window == m_tipWindow)
    {
        if (event.type == Expose && m_pTipImage)
        {
            ErrorTrap trap(m_pDisplay);
            XPutImage(m_pDisplay, m_tipWindow, m_gc, m_pTipImage, 0, 0, 0, 0,
                      static_cast<unsigned>(m_pTipImage->width), static_cast<unsigned>(m_pTipImage->height));
            trap.failed();
        }
        return;
    }
    if (event.type == DestroyNotify &&
        (event.xdestroywindow.window == m_window || event.xdestroywindow.window == m_parent))
        m_bGone = true;
    // Nothing is delivered for a window that is gone.
    if (m_bGone)
        return;
    switch (event.type)
    {
    case Expose:
    {
        Rect r{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
               event.xexpose.y + event.xexpose.height};
        m_pCallback->platformDrawRect(r);
        break;
    }
    case ButtonPress:
    {
        const XButtonEvent& b = event.xbutton;
        if (b.button == Button4 || b.button == Button5)
        {
            m_pCallback->platformOnMouseWheel(b.x, b.y, b.button == Button4 ? 1.0f : -1.0f, flagsOf(b.state));
            break;
        }
        if (b.button > Button3)
            break;
        takeKeyboardFocus();
        int32_t flags = flagsOf(b.state) & ~(kEventLeftButton | kEventMiddleButton | kEventRightButton);
        flags |= b.button == Button1   ? kEventLeftButton
                 : b.button == Button2 ? kEventMiddleButton
                                       : kEventRightButton;
        if (static_cast<int>(b.button) == m_lastButton && b.time - m_lastPress < 300)
            flags |= kEventDoubleClick;
        m_lastButton = static_cast<int>(b.button);
        m_lastPress = b.time;
        m_pCallback->platformOnMouseDown(b.x, b.y, flags);
        break;
    }
    case ButtonRelease:
    {
        const XButtonEvent& b = event.xbutton;
        if (b.button > Button3)
            break;
        // The state still holds the released button: report it as the button let go.
        int32_t flags = flagsOf(b.state) & ~(kEventLeftButton | kEventMiddleButton | kEventRightButton);
        flags |= b.button == Button1   ? kEventLeftButton
                 : b.button == Button2 ? kEventMiddleButton
                                       : kEventRightButton;
        m_pCallback->platformOnMouseUp(b.x, b.y, flags);
        break;
    }
    case MotionNotify:
        m_pCallback->platformOnMouseMoved(event.xmotion.x, event.xmotion.y, flagsOf(event.xmotion.state));
        break;
    case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal)
            m_pCallback->platformOnMouseExited();
        break;
    case KeyPress:
    {
        KeyEvent key;
        if (keyOf(event.xkey, key))
            m_pCallback->platformOnKeyDown(key);
        break;
    }
    case KeyRelease:
    {
        KeyEvent key;
        if (keyOf(event.xkey, key))
            m_pCallback->platformOnKeyUp(key);
        break;
    }
    default:
        break;
    }
}

void X11Frame::processEvents()
{
    ErrorTrap trap(m_pDisplay);
    // Bounded, so a flood of motion events cannot hold the host's idle forever.
    for (int i = 0; i < 256 && XPending(m_pDisplay) > 0; ++i)
    {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        // Motion: only the latest position counts.
        if (event.type == MotionNotify)
            while (XCheckTypedWindowEvent(m_pDisplay, m_window, MotionNotify, &event))
            {
            }
        dispatch(event);
    }
}

} // namespace

namespace detail
{

IPlatformFrame* createSystemFrame(void* parent, int32_t width, int32_t height,
                                  IPlatformFrameCallback* callback)
{
    // A null name selects the display from the DISPLAY environment variable.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    X11Frame* frame = new X11Frame(display, static_cast<Window>(reinterpret_cast<uintptr_t>(parent)), width,
                                   height, callback);
    if (!frame->ok())
    {
        // The destructor also closes the display, so it must not be closed again here.
        delete frame;
        return nullptr;
    }
    return frame;
}

// X11 has no DPI of its own that desktops keep true; they publish the one their
// fonts use as the resource Xft.dpi ("Xft.dpi:\t144") on the root window.
int32_t systemDisplayDpi(void*)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 96;
    int32_t dpi = 96;
    if (const char* resources = XResourceManagerString(display))
        for (const char* line = resources; line && *line;)
        {
            const char* end = std::strchr(line, '\n');
            if (std::strncmp(line, "Xft.dpi:", 8) == 0)
            {
                const double value = std::strtod(line + 8, nullptr);
                if (value >= 24.0 && value <= 960.0)
                    dpi = static_cast<int32_t>(value);
                break;
            }
            line = end ? end + 1 : nullptr;
        }
    XCloseDisplay(display);
    return dpi;
}

// Nothing is shared between frames that would need setting up, as each one opens its own
// connection.
void beginSystemGuiSession() {}
void endSystemGuiSession() {}

} // namespace detail

} // namespace platform
