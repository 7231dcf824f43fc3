// The Win32 window back end: the editor window as a child of the host's window, the
// toolkit's software surface shown on WM_PAINT, the window's messages handed to the
// toolkit frame, and native BUTTON and EDIT children with their tool tips.
#define NOMINMAX
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shlwapi.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/PlatformFrame.h"
#include "platform/SystemFrame.h"

namespace platform
{

namespace
{

std::wstring widen(const char* utf8)
{
    if (!utf8 || !*utf8)
        return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// UTF-8 of wide into out (outSize bytes with the terminator), never half a character.
void narrowInto(const std::wstring& wide, char* out, size_t outSize)
{
    if (!out || outSize == 0)
        return;
    out[0] = 0;
    if (wide.empty())
        return;
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return;
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &text[0], size, nullptr, nullptr);
    text.resize(static_cast<size_t>(size - 1));
    size_t n = std::min(text.size(), outSize - 1);
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

HINSTANCE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

// comctl32's major version, 0 when it cannot be asked. Version 6 takes the tool
// record with its last member, older versions the record without it.
DWORD commonControlsMajorVersion()
{
    HMODULE comctl = LoadLibraryW(L"comctl32.dll");
    if (!comctl)
        return 0;
    DWORD major = 0;
    auto query =
        reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")));
    if (query)
    {
        DLLVERSIONINFO info{};
        info.cbSize = sizeof(info);
        if (SUCCEEDED(query(&info)))
            major = info.dwMajorVersion;
    }
    FreeLibrary(comctl);
    return major;
}

int32_t pointerButtons(WPARAM keys)
{
    int32_t buttons = 0;
    if (keys & MK_LBUTTON)
        buttons |= kEventLeftButton;
    if (keys & MK_MBUTTON)
        buttons |= kEventMiddleButton;
    if (keys & MK_RBUTTON)
        buttons |= kEventRightButton;
    if (keys & MK_SHIFT)
        buttons |= kEventShift;
    if (keys & MK_CONTROL)
        buttons |= kEventControl;
    if (GetKeyState(VK_MENU) < 0)
        buttons |= kEventAlt;
    return buttons;
}

uint8_t keyModifiers()
{
    uint8_t modifier = 0;
    if (GetKeyState(VK_SHIFT) < 0)
        modifier |= kKeyModShift;
    if (GetKeyState(VK_MENU) < 0)
        modifier |= kKeyModAlt;
    if (GetKeyState(VK_CONTROL) < 0)
        modifier |= kKeyModControl;
    return modifier;
}

// The VST virtual key of a Windows key without a character of its own; kKeyNone
// for keys that come as characters (WM_CHAR).
uint8_t virtualKeyOf(WPARAM key, LPARAM flags)
{
    switch (key)
    {
    case VK_BACK:
        return kKeyBack;
    case VK_TAB:
        return kKeyTab;
    // The keypad's Enter is the extended Return key.
    case VK_RETURN:
        return (flags & (1 << 24)) ? kKeyEnter : kKeyReturn;
    case VK_ESCAPE:
        return kKeyEscape;
    case VK_SPACE:
        return kKeySpace;
    case VK_END:
        return kKeyEnd;
    case VK_HOME:
        return kKeyHome;
    case VK_LEFT:
        return kKeyLeft;
    case VK_UP:
        return kKeyUp;
    case VK_RIGHT:
        return kKeyRight;
    case VK_DOWN:
        return kKeyDown;
    case VK_PRIOR:
        return kKeyPageUp;
    case VK_NEXT:
        return kKeyPageDown;
    case VK_DELETE:
        return kKeyDelete;
    default:
        return kKeyNone;
    }
}

class Win32Frame;

// A native child window ("BUTTON" or "EDIT") of a frame, with its optional tool tip.
class Win32NativeControl : public INativeControl
{
  public:
    Win32NativeControl(Win32Frame* frame, HWND window, INativeControlOwner* owner);
    ~Win32NativeControl() override;
    Win32NativeControl(const Win32NativeControl&) = delete;
    Win32NativeControl& operator=(const Win32NativeControl&) = delete;

    intptr_t handle() const override { return reinterpret_cast<intptr_t>(m_hWindow); }
    void setState(bool pushed) override;
    void setCheck(bool checked) override;
    void setFont(const char* face, int32_t height, int32_t width) override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    void setText(const char* utf8) override;
    void getText(char* out, size_t outSize) const override;
    void focus() override;
    void releaseFocus() override;
    void redraw() override;
    bool setToolTip(const char* utf8) override;
    void setScale(float scale) override { m_fScale = scale; }

    // The frame's window is gone (and this child with it).
    void frameDestroyed();

  private:
    static LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void setScaledToolTipFont(HWND tip);

    Win32Frame* m_pFrame;
    HWND m_hWindow;
    HWND m_hToolTip = nullptr;
    HFONT m_hFont = nullptr;
    HFONT m_hToolTipFont = nullptr; // a scaled editor's tip font, else none
    float m_fScale = 1.0f;
    INativeControlOwner* m_pOwner;
    WNDPROC m_pOriginalProc = nullptr;
};

// One editor window. Window thread.
class Win32Frame : public IPlatformFrame
{
  public:
    Win32Frame(HWND parent, int32_t width, int32_t height, IPlatformFrameCallback* callback);
    ~Win32Frame() override;
    Win32Frame(const Win32Frame&) = delete;
    Win32Frame& operator=(const Win32Frame&) = delete;

    bool isCreated() const { return m_hWindow != nullptr; }
    // The host destroyed its window, and ours with it, before closing the editor.
    void windowDestroyed();

    void* nativeHandle() const override { return m_hWindow; }
    bool isHeadless() const override { return false; }
    bool setSize(int32_t width, int32_t height) override;
    void present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const Rect& area) override;
    void processEvents() override;
    INativeControl* createNativeControl(const NativeControlDesc& desc, INativeControlOwner* owner) override;
    bool showToolTip(const Rect&, const char*) override { return false; }
    void hideToolTip() override {}
    void captureMouse(bool capture) override;
    void takeKeyboardFocus() override;

    HINSTANCE instance() const { return m_hInstance; }
    void forget(Win32NativeControl* control);

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void mouseDown(LPARAM where, int32_t buttons);
    bool key(bool down, WPARAM key, LPARAM flags);
    static bool registerClass(HINSTANCE instance);
    static void unregisterClass(HINSTANCE instance);

    IPlatformFrameCallback* m_pCallback;
    HINSTANCE m_hInstance;
    HWND m_hWindow = nullptr; // null once the window is gone
    bool m_bRegistered = false;
    HDC m_hPaintDC = nullptr;
    bool m_bTrackingLeave = false;
    WCHAR m_highSurrogate = 0;
    std::vector<Win32NativeControl*> m_controls;
};

// The class name carries the module's address: two copies of the plug-in loaded
// from different files must not share one class and its window procedure.
std::wstring className(HINSTANCE instance)
{
    return L"ZarvexFrame" + std::to_wstring(reinterpret_cast<uintptr_t>(instance));
}

// Frames alive in this module; the class is unregistered with the last one so that
// no class outlives the module's code. Hosts may open editors on several threads.
int g_nFrames = 0;
std::mutex g_classMutex;

bool Win32Frame::registerClass(HINSTANCE instance)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    if (g_nFrames++ > 0)
        return true;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    std::wstring name = className(instance);
    wc.lpszClassName = name.c_str();
    if (RegisterClassExW(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS)
        return true;
    --g_nFrames;
    return false;
}

void Win32Frame::unregisterClass(HINSTANCE instance)
{
    std::lock_guard<std::mutex> lock(g_classMutex);
    if (--g_nFrames == 0)
        UnregisterClassW(className(instance).c_str(), instance);
}

Win32Frame::Win32Frame(HWND parent, int32_t width, int32_t height, IPlatformFrameCallback* callback)
    : m_pCallback(callback)
    , m_hInstance(ownModule())
{
    if (!registerClass(m_hInstance))
        return;
    m_hWindow =
        CreateWindowExW(0, className(m_hInstance).c_str(), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                        width, height, parent, nullptr, m_hInstance, this);
    if (m_hWindow)
        m_bRegistered = true;
    else
        unregisterClass(m_hInstance);
}

Win32Frame::~Win32Frame()
{
    if (!m_bRegistered)
        return;
    // Controls the toolkit still holds lose their windows with this one.
    for (Win32NativeControl* control : m_controls)
        control->frameDestroyed();
    m_controls.clear();
    // A window the host destroyed is not ours to destroy again: its handle may
    // name another window by now.
    if (m_hWindow)
    {
        SetWindowLongPtrW(m_hWindow, GWLP_USERDATA, 0);
        if (GetCapture() == m_hWindow)
            ReleaseCapture();
        DestroyWindow(m_hWindow);
        m_hWindow = nullptr;
    }
    unregisterClass(m_hInstance);
}

void Win32Frame::windowDestroyed()
{
    // The children go next; their tool tips, top-level windows, would stay.
    for (Win32NativeControl* control : m_controls)
        control->frameDestroyed();
    m_controls.clear();
    SetWindowLongPtrW(m_hWindow, GWLP_USERDATA, 0);
    m_hWindow = nullptr;
}

bool Win32Frame::setSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || !m_hWindow)
        return false;
    return SetWindowPos(m_hWindow, nullptr, 0, 0, width, height,
                        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

void Win32Frame::present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                         const Rect& area)
{
    if (!pixels || stride < width || width <= 0 || height <= 0 || !m_hWindow)
        return;
    Rect r{std::max(area.left, 0), std::max(area.top, 0), std::min(area.right, width),
           std::min(area.bottom, height)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HDC dc = m_hPaintDC ? m_hPaintDC : GetDC(m_hWindow);
    if (!dc)
        return;
    // 0xAARRGGBB words are the bytes of a 32-bit BI_RGB bitmap. The bitmap handed
    // over starts at the area's first row, top-down, one stride wide.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = stride;
    info.bmiHeader.biHeight = -(r.bottom - r.top);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const uint32_t* firstRow = pixels + static_cast<size_t>(r.top) * static_cast<size_t>(stride);
    SetDIBitsToDevice(dc, r.left, r.top, static_cast<DWORD>(r.right - r.left),
                      static_cast<DWORD>(r.bottom - r.top), r.left, 0, 0, static_cast<UINT>(r.bottom - r.top),
                      firstRow, &info, DIB_RGB_COLORS);
    if (!m_hPaintDC)
        ReleaseDC(m_hWindow, dc);
}

// The host's message loop delivers our messages; from idle only a pending paint is
// dispatched, so a control's redraw shows at once.
void Win32Frame::processEvents()
{
    // Without a window the filter would take any window's paint of this thread.
    MSG message;
    if (m_hWindow && PeekMessageW(&message, m_hWindow, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageW(&message);
}

INativeControl* Win32Frame::createNativeControl(const NativeControlDesc& desc, INativeControlOwner* owner)
{
    // Without a parent it would be a window of its own on the desktop.
    if (!desc.className || !m_hWindow)
        return nullptr;
    std::wstring windowClass = widen(desc.className);
    DWORD style = desc.style | WS_CHILD;
    HWND window = CreateWindowExW(
        0, windowClass.c_str(), widen(desc.caption).c_str(), style, desc.rect.left, desc.rect.top,
        desc.rect.right - desc.rect.left, desc.rect.bottom - desc.rect.top, m_hWindow,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(desc.id & 0xFFFF)), m_hInstance, nullptr);
    if (!window)
        return nullptr;
    auto* control = new Win32NativeControl(this, window, owner);
    m_controls.push_back(control);
    return control;
}

void Win32Frame::forget(Win32NativeControl* control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
}

void Win32Frame::captureMouse(bool capture)
{
    if (!m_hWindow)
        return;
    if (capture)
        SetCapture(m_hWindow);
    else if (GetCapture() == m_hWindow)
        ReleaseCapture();
}

void Win32Frame::takeKeyboardFocus()
{
    // SetFocus(null) would take the keys from the host.
    if (m_hWindow)
        SetFocus(m_hWindow);
}

LRESULT CALLBACK Win32Frame::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* frame = static_cast<Win32Frame*>(create->lpCreateParams);
        frame->m_hWindow = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
    }
    auto* frame = reinterpret_cast<Win32Frame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!frame)
        return DefWindowProcW(window, message, wParam, lParam);
    // Our own destruction clears the link first: this is the host destroying its
    // window (a parent of ours) before it closed the editor.
    if (message == WM_DESTROY)
    {
        frame->windowDestroyed();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return frame->handle(message, wParam, lParam);
}

void Win32Frame::paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWindow, &ps);
    if (!dc)
        return;
    m_hPaintDC = dc;
    Rect area{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom};
    if (area.right > area.left && area.bottom > area.top)
        m_pCallback->platformDrawRect(area);
    m_hPaintDC = nullptr;
    EndPaint(m_hWindow, &ps);
}

void Win32Frame::mouseDown(LPARAM where, int32_t buttons)
{
    // A click in the editor takes the keys from the host's window.
    if (GetFocus() != m_hWindow)
        SetFocus(m_hWindow);
    m_pCallback->platformOnMouseDown(GET_X_LPARAM(where), GET_Y_LPARAM(where), buttons);
}

bool Win32Frame::key(bool down, WPARAM code, LPARAM flags)
{
    KeyEvent event;
    event.virt = virtualKeyOf(code, flags);
    if (event.virt == kKeyNone)
        return false;
    event.modifier = keyModifiers();
    if (event.virt == kKeySpace)
        event.character = ' ';
    return down ? m_pCallback->platformOnKeyDown(event) : m_pCallback->platformOnKeyUp(event);
}

LRESULT Win32Frame::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
        // The surface covers the whole window.
        return 1;
    case WM_PAINT:
        paint();
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
        mouseDown(lParam, pointerButtons(wParam));
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        mouseDown(lParam, pointerButtons(wParam) | kEventDoubleClick);
        return 0;
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
    {
        // The button that went up, with the modifiers still held.
        int32_t released = message == WM_LBUTTONUP   ? kEventLeftButton
                           : message == WM_MBUTTONUP ? kEventMiddleButton
                                                     : kEventRightButton;
        int32_t buttons =
            (pointerButtons(wParam) & ~(kEventLeftButton | kEventMiddleButton | kEventRightButton)) |
            released;
        m_pCallback->platformOnMouseUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), buttons);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (!m_bTrackingLeave)
        {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = m_hWindow;
            m_bTrackingLeave = TrackMouseEvent(&track) != 0;
        }
        m_pCallback->platformOnMouseMoved(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), pointerButtons(wParam));
        return 0;
    case WM_MOUSELEAVE:
        m_bTrackingLeave = false;
        m_pCallback->platformOnMouseExited();
        return 0;
    case WM_MOUSEWHEEL:
    {
        // Wheel positions come in screen coordinates.
        POINT where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(m_hWindow, &where);
        float distance = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        m_pCallback->platformOnMouseWheel(where.x, where.y, distance,
                                          pointerButtons(GET_KEYSTATE_WPARAM(wParam)));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (key(message == WM_KEYDOWN, wParam, lParam))
            return 0;
        break;
    case WM_CHAR:
    {
        // Characters arrive as UTF-16 units; a pair makes one code point.
        auto unit = static_cast<WCHAR>(wParam);
        if (unit >= 0xD800 && unit < 0xDC00)
        {
            m_highSurrogate = unit;
            return 0;
        }
        int32_t character = unit;
        if (unit >= 0xDC00 && unit < 0xE000)
        {
            if (!m_highSurrogate)
                return 0;
            character = 0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00);
        }
        m_highSurrogate = 0;
        // Control characters came as virtual keys already.
        if (character < 0x20 || character == 0x7F)
            return 0;
        KeyEvent event;
        event.character = character;
        event.modifier = keyModifiers();
        if (character == ' ')
            event.virt = kKeySpace;
        if (character != ' ' && m_pCallback->platformOnKeyDown(event))
            return 0;
        break;
    }
    case WM_COMMAND:
        m_pCallback->platformOnCommand(static_cast<intptr_t>(wParam), static_cast<intptr_t>(lParam));
        return 0;
    case WM_GETDLGCODE:
        // The editor wants the arrow keys, Tab and Enter itself.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    default:
        break;
    }
    return DefWindowProcW(m_hWindow, message, wParam, lParam);
}

Win32NativeControl::Win32NativeControl(Win32Frame* frame, HWND window, INativeControlOwner* owner)
    : m_pFrame(frame)
    , m_hWindow(window)
    , m_pOwner(owner)
{
    wchar_t windowClass[16] = {};
    GetClassNameW(window, windowClass, 16);
    // Edit fields report Enter, Escape and the loss of the focus to their owner.
    if (_wcsicmp(windowClass, L"EDIT") == 0)
    {
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_pOriginalProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
            window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32NativeControl::editProc)));
    }
}

Win32NativeControl::~Win32NativeControl()
{
    // Destroying the window takes its focus away: the owner, being deleted itself,
    // must not hear of it.
    m_pOwner = nullptr;
    // The tip first: it has subclassed the button.
    if (m_hToolTip)
        DestroyWindow(m_hToolTip);
    if (m_hToolTipFont)
        DeleteObject(m_hToolTipFont);
    if (m_hWindow)
    {
        if (m_pOriginalProc)
        {
            SetWindowLongPtrW(m_hWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOriginalProc));
            SetWindowLongPtrW(m_hWindow, GWLP_USERDATA, 0);
        }
        // A closing edit field hands the keys back to the editor, not to nobody.
        if (GetFocus() == m_hWindow)
            SetFocus(GetParent(m_hWindow));
        DestroyWindow(m_hWindow);
    }
    if (m_hFont)
        DeleteObject(m_hFont);
    if (m_pFrame)
        m_pFrame->forget(this);
}

void Win32NativeControl::frameDestroyed()
{
    // The tip is a top-level window: it does not go with the frame by itself.
    if (m_hToolTip)
    {
        DestroyWindow(m_hToolTip);
        m_hToolTip = nullptr;
    }
    if (m_hWindow && m_pOriginalProc)
    {
        SetWindowLongPtrW(m_hWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOriginalProc));
        SetWindowLongPtrW(m_hWindow, GWLP_USERDATA, 0);
    }
    m_pOwner = nullptr;
    m_pFrame = nullptr;
    m_hWindow = nullptr;
}

void Win32NativeControl::setState(bool pushed)
{
    if (m_hWindow)
        SendMessageW(m_hWindow, BM_SETSTATE, pushed ? TRUE : FALSE, 0);
}

void Win32NativeControl::setCheck(bool checked)
{
    if (m_hWindow)
        SendMessageW(m_hWindow, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32NativeControl::setFont(const char* face, int32_t height, int32_t width)
{
    if (!m_hWindow)
        return;
    LOGFONTW font{};
    font.lfHeight = height;
    font.lfWidth = width;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring name = widen(face);
    wcsncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
    HFONT created = CreateFontIndirectW(&font);
    if (!created)
        return;
    SendMessageW(m_hWindow, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
    // The window does not own the font: release the one it used before.
    if (m_hFont)
        DeleteObject(m_hFont);
    m_hFont = created;
}

void Win32NativeControl::setEnabled(bool enabled)
{
    if (m_hWindow)
        EnableWindow(m_hWindow, enabled ? TRUE : FALSE);
}

void Win32NativeControl::setVisible(bool visible)
{
    if (m_hWindow)
        ShowWindow(m_hWindow, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32NativeControl::setText(const char* utf8)
{
    if (m_hWindow)
        SetWindowTextW(m_hWindow, widen(utf8).c_str());
}

void Win32NativeControl::getText(char* out, size_t outSize) const
{
    if (!out || outSize == 0)
        return;
    out[0] = 0;
    if (!m_hWindow)
        return;
    int length = GetWindowTextLengthW(m_hWindow);
    if (length <= 0)
        return;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(m_hWindow, &text[0], length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    narrowInto(text, out, outSize);
}

void Win32NativeControl::focus()
{
    if (!m_hWindow)
        return;
    SetFocus(m_hWindow);
    SendMessageW(m_hWindow, EM_SETSEL, 0, -1);
}

void Win32NativeControl::releaseFocus()
{
    if (m_hWindow && GetFocus() == m_hWindow)
        SetFocus(nullptr);
}

void Win32NativeControl::redraw()
{
    if (!m_hWindow)
        return;
    InvalidateRect(m_hWindow, nullptr, TRUE);
    UpdateWindow(m_hWindow);
}

// The system's tip font as at 96 DPI (the metrics come at the system's DPI), at
// the editor's scale.
void Win32NativeControl::setScaledToolTipFont(HWND tip)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return;
    int systemDpi = 96;
    if (HDC screen = GetDC(nullptr))
    {
        systemDpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    LOGFONTW font = metrics.lfStatusFont;
    const int height96 = MulDiv(font.lfHeight, 96, systemDpi > 0 ? systemDpi : 96);
    font.lfHeight = static_cast<LONG>(height96 * m_fScale);
    font.lfWidth = 0;
    HFONT created = CreateFontIndirectW(&font);
    if (!created)
        return;
    SendMessageW(tip, WM_SETFONT, reinterpret_cast<WPARAM>(created), FALSE);
    if (m_hToolTipFont)
        DeleteObject(m_hToolTipFont);
    m_hToolTipFont = created;
}

bool Win32NativeControl::setToolTip(const char* utf8)
{
    if (!m_hWindow || !m_pFrame)
        return false;
    if (m_hToolTip)
    {
        DestroyWindow(m_hToolTip);
        m_hToolTip = nullptr;
    }
    // The text in a buffer of 512 units, as the tool record points at it; a longer
    // text is cut, never inside a surrogate pair.
    wchar_t text[512] = {};
    std::wstring wide = widen(utf8);
    size_t length = std::min(wide.size(), static_cast<size_t>(511));
    if (length > 0 && length < wide.size() && wide[length - 1] >= 0xD800 && wide[length - 1] < 0xDC00)
        --length;
    std::copy(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(length), text);
    HINSTANCE instance = m_pFrame->instance();
    HWND tip = CreateWindowExW(0, L"tooltips_class32", L"", WS_POPUP, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!tip)
        return false;
    DWORD major = commonControlsMajorVersion();
    TOOLINFOW tool{};
    // Before version 6 the record ends before its last member.
    tool.cbSize = major >= 6 ? sizeof(TOOLINFOW) : TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_SUBCLASS;
    tool.hwnd = m_hWindow;
    tool.uId = 0;
    tool.rect = RECT{0, 0, 100, 100};
    tool.hinst = instance;
    tool.lpszText = text;
    if (major == 0 || !SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)))
    {
        DestroyWindow(tip);
        return false;
    }
    // With a width limit the tip breaks its lines at the text's line breaks.
    SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, static_cast<LPARAM>(400 * m_fScale));
    if (m_fScale != 1.0f)
        setScaledToolTipFont(tip);
    m_hToolTip = tip;
    return true;
}

LRESULT CALLBACK Win32NativeControl::editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32NativeControl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    WNDPROC original = self->m_pOriginalProc;
    INativeControlOwner* owner = self->m_pOwner;
    switch (message)
    {
    case WM_GETDLGCODE:
        return CallWindowProcW(original, window, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        // The owner may delete this control: nothing of it is touched afterwards.
        if (owner && wParam == VK_RETURN)
        {
            owner->nativeEditCommit(self);
            return 0;
        }
        if (owner && wParam == VK_ESCAPE)
        {
            owner->nativeEditCancel(self);
            return 0;
        }
        break;
    case WM_CHAR:
        // No beep for the Enter and Escape handled above.
        if (wParam == '\r' || wParam == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS:
    {
        LRESULT result = CallWindowProcW(original, window, message, wParam, lParam);
        if (owner)
            owner->nativeEditFocusLost(self);
        return result;
    }
    default:
        break;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

// OLE for the editor's life on each thread. Only a successful (or repeated)
// initialisation is balanced, never one that failed for a thread in another
// apartment mode.
thread_local std::vector<bool> t_oleSessions;

} // namespace

namespace detail
{

IPlatformFrame* createSystemFrame(void* parent, int32_t width, int32_t height,
                                  IPlatformFrameCallback* callback)
{
    if (!parent || !callback || width <= 0 || height <= 0)
        return nullptr;
    auto* frame = new Win32Frame(static_cast<HWND>(parent), width, height, callback);
    if (!frame->isCreated())
    {
        delete frame;
        return nullptr;
    }
    return frame;
}

// GetDpiForWindow exists from Windows 10 1607 on; older systems have the one
// system DPI. Looked up at run time so that the module loads everywhere.
int32_t systemDisplayDpi(void* parent)
{
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (dpiForWindow && parent)
        if (UINT dpi = dpiForWindow(static_cast<HWND>(parent)))
            return static_cast<int32_t>(dpi);
    HDC screen = GetDC(nullptr);
    if (!screen)
        return 96;
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

void beginSystemGuiSession()
{
    HRESULT result = OleInitialize(nullptr);
    t_oleSessions.push_back(SUCCEEDED(result));
    // The native buttons and their tool tips need the common control classes.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_WIN95_CLASSES;
    if (!InitCommonControlsEx(&controls))
        InitCommonControls();
}

void endSystemGuiSession()
{
    if (t_oleSessions.empty())
        return;
    bool initialised = t_oleSessions.back();
    t_oleSessions.pop_back();
    if (initialised)
        OleUninitialize();
}

} // namespace detail

} // namespace platform
