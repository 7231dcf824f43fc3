// The Win32 window back end: the editor window as a child of the host's window, the
// toolkit's software surface shown on WM_PAINT and the window's messages handed to
// the toolkit frame.
#include "Win32Frame.h"

#include <commctrl.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Wide.h"
#include "platform/SystemFrame.h"

namespace platform
{

namespace
{

HINSTANCE ownModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ownModule), &module);
    return module;
}

DWORD nativeStyle(NativeControlKind kind)
{
    switch (kind)
    {
    case NativeControlKind::CheckBox:
        return BS_CHECKBOX;
    case NativeControlKind::RadioButton:
        return BS_RADIOBUTTON;
    case NativeControlKind::Edit:
        return ES_AUTOHSCROLL;
    default:
        return BS_PUSHBUTTON;
    }
}

// What the notification code of a WM_COMMAND says.
NativeEvent nativeEvent(WORD code)
{
    switch (code)
    {
    case BN_CLICKED:
        return NativeEvent::Clicked;
    case EN_SETFOCUS:
        return NativeEvent::FocusGained;
    case EN_KILLFOCUS:
        return NativeEvent::FocusLost;
    case EN_CHANGE:
        return NativeEvent::TextChanged;
    default:
        return NativeEvent::Other;
    }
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

} // namespace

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
    if (!m_hWindow)
        return nullptr;
    const bool edit = desc.kind == NativeControlKind::Edit;
    DWORD style = WS_CHILD | (desc.visible ? WS_VISIBLE : 0) | nativeStyle(desc.kind);
    HWND window = CreateWindowExW(
        0, edit ? L"EDIT" : L"BUTTON", detail::toWide(CP_UTF8, desc.caption).c_str(), style, desc.rect.left,
        desc.rect.top, desc.rect.right - desc.rect.left, desc.rect.bottom - desc.rect.top, m_hWindow,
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
    {
        NativeNotification notification;
        notification.id = LOWORD(wParam);
        notification.event = nativeEvent(HIWORD(wParam));
        notification.control = static_cast<intptr_t>(lParam);
        m_pCallback->platformOnNotify(notification);
        return 0;
    }
    case WM_GETDLGCODE:
        // The editor wants the arrow keys, Tab and Enter itself.
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    default:
        break;
    }
    return DefWindowProcW(m_hWindow, message, wParam, lParam);
}

namespace
{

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
