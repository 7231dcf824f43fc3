// Shared pieces of the Windows tests: the thread's message loop run dry, the
// host's window and its idle, and the windows of a parent or of the thread found
// by class and text.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

#include "hostlib/PluginHost.h"

namespace windows_test
{

// Hands every queued message of this thread to its window.
inline void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The host's own visible top-level window at x, y, width x height; null when the
// system makes none.
inline HWND createHostWindow(int x, int y, int width, int height, const wchar_t* title = L"Zarvex test host")
{
    return CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Idles an open editor as a host does: messages, then effEditIdle, rounds times.
inline void idleEditor(hostlib::PluginHost& host, int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
    {
        pumpMessages();
        host.dispatch(effEditIdle);
    }
    pumpMessages();
}

struct Found
{
    const wchar_t* className; // a prefix, any case; null: any
    const wchar_t* text;      // null: any
    std::vector<HWND> windows;
};

inline BOOL CALLBACK collectWindow(HWND window, LPARAM user)
{
    auto* found = reinterpret_cast<Found*>(user);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (found->className && _wcsnicmp(name, found->className, wcslen(found->className)) != 0)
        return TRUE;
    if (found->text)
    {
        wchar_t text[64] = {};
        GetWindowTextW(window, text, 64);
        if (std::wstring(text) != found->text)
            return TRUE;
    }
    found->windows.push_back(window);
    return TRUE;
}

// The child windows of parent (at any depth) whose class starts with className and
// whose text is text, in the order Windows lists them.
inline std::vector<HWND> children(HWND parent, const wchar_t* className = nullptr,
                                  const wchar_t* text = nullptr)
{
    Found found{className, text, {}};
    EnumChildWindows(parent, collectWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

// The top-level windows of this thread whose class starts with className.
inline std::vector<HWND> threadWindows(const wchar_t* className)
{
    Found found{className, nullptr, {}};
    EnumThreadWindows(GetCurrentThreadId(), collectWindow, reinterpret_cast<LPARAM>(&found));
    return found.windows;
}

} // namespace windows_test
