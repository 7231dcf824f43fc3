// The native child controls of the Win32 back end: BUTTON and EDIT windows in the
// editor window, with their tool tips.
#include "Win32Frame.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <string>

#include "Wide.h"
#include "standardLib/Text.h"

namespace platform
{

namespace
{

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

} // namespace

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
    std::wstring name = detail::toWide(CP_UTF8, face);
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
        SetWindowTextW(m_hWindow, detail::toWide(CP_UTF8, utf8).c_str());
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
    standardLib::copyUtf8(out, outSize, detail::fromWide(CP_UTF8, text.c_str()).c_str());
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
    std::wstring wide = detail::toWide(CP_UTF8, utf8);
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

} // namespace platform
