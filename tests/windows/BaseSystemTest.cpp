// The system message box and the clock of the Windows back end.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/Clock.h"
#include "platform/MessageBox.h"

namespace
{

bool runsUnderWine()
{
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct BoxSearch
{
    const wchar_t* text;
    bool found = false;
    bool icon = false;
};

BOOL CALLBACK inspectChild(HWND child, LPARAM user)
{
    auto* search = reinterpret_cast<BoxSearch*>(user);
    wchar_t text[128] = {};
    GetWindowTextW(child, text, 128);
    if (std::wstring(text) == search->text)
        search->found = true;
    wchar_t windowClass[32] = {};
    GetClassNameW(child, windowClass, 32);
    if (_wcsicmp(windowClass, L"Static") == 0 &&
        (GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
        search->icon = true;
    return TRUE;
}

// The box is modal and blocks: it is shown from a second thread and closed from
// here once inspected.
TEST(WindowsMessageBox, TopMostWithoutOwnerWithErrorIcon)
{
    platform::setMessageSink(nullptr, nullptr);
    std::atomic<bool> returned{false};
    std::thread shower(
        [&]
        {
            platform::showErrorBox("Error 21", "Zarvex66 \xC3\xBC"); // caption with u umlaut
            returned = true;
        });
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box; ++i)
    {
        // Inspected once shown: the box is set up before it becomes visible.
        box = FindWindowW(L"#32770", L"Zarvex66 \u00FC");
        if (box && !IsWindowVisible(box))
            box = nullptr;
        if (!box)
            Sleep(10);
    }
    if (!box)
    {
        shower.detach();
        FAIL() << "no message box appeared";
    }
    // Wine does not carry MB_TOPMOST over to the box's window; Windows does.
    if (!runsUnderWine())
    {
        EXPECT_TRUE(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr);
    BoxSearch search{L"Error 21"};
    EnumChildWindows(box, inspectChild, reinterpret_cast<LPARAM>(&search));
    EXPECT_TRUE(search.found);
    EXPECT_TRUE(search.icon);
    EXPECT_FALSE(returned.load());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    shower.join();
    EXPECT_TRUE(returned.load());
}

TEST(WindowsClock, CountsMillisecondsFinerThanTheSystemTick)
{
    platform::setClockSource(nullptr);
    // Over 40 ms the count follows the performance counter closely.
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    uint32_t first = platform::tickCountMs();
    platform::sleepMs(40);
    uint32_t last = platform::tickCountMs();
    QueryPerformanceCounter(&end);
    double elapsed =
        static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
    EXPECT_GE(last - first, 39u);
    EXPECT_LE(static_cast<double>(last - first), elapsed + 1.0);
    // Two readings 2 ms apart differ: no 10 to 16 ms steps.
    uint32_t a = platform::tickCountMs();
    platform::sleepMs(2);
    EXPECT_GE(platform::tickCountMs() - a, 1u);
}

} // namespace
