// Zarvex.dll's editor on a 192 DPI display (run by run-at-dpi.sh in a Wine prefix
// whose LogPixels is 192), in a host that tells Windows it scales itself: the
// editor opens at 200 %, 378 x 500, with its native buttons at their scaled places.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "WindowsTestSupport.h"
#include "hostlib/PluginHost.h"

namespace
{

using windows_test::createHostWindow;
using windows_test::idleEditor;
using windows_test::pumpMessages;

// The first child window (at any depth) whose class starts with classPrefix.
HWND childOf(HWND parent, const wchar_t* classPrefix, const wchar_t* text)
{
    const std::vector<HWND> found = windows_test::children(parent, classPrefix, text);
    return found.empty() ? nullptr : found.front();
}

class EditorAt192Dpi : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A DPI-aware host: Windows neither lies about the DPI nor stretches the window.
        using SetAware = BOOL(WINAPI*)();
        if (auto aware = reinterpret_cast<SetAware>(reinterpret_cast<void*>(
                GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDPIAware"))))
            aware();
        ASSERT_TRUE(m_host.start(ZARVEX_DLL_FILE)) << m_host.error();
        m_host.open();
        m_host.resume();
        m_window = createHostWindow(20, 20, 460, 600);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        m_host.close();
        if (m_window)
            DestroyWindow(m_window);
        pumpMessages();
    }
    void idle() { idleEditor(m_host); }

    hostlib::PluginHost m_host;
    HWND m_window = nullptr;
};

TEST_F(EditorAt192Dpi, OpensAtTwiceTheSizeAndTriTakesAClickAtItsScaledPlace)
{
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 192) << "the prefix's LogPixels is not 192";
    ReleaseDC(nullptr, screen);

    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    idle();
    ERect* rect = nullptr;
    ASSERT_EQ(m_host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right - rect->left, 378);
    EXPECT_EQ(rect->bottom - rect->top, 500);
    HWND frame = childOf(m_window, L"ZarvexFrame", nullptr);
    ASSERT_NE(frame, nullptr);
    RECT client{};
    GetClientRect(frame, &client);
    EXPECT_EQ(client.right, 378);
    EXPECT_EQ(client.bottom, 500);

    // "Tri" stands at (62, 220), 46 x 16, at 100 %.
    HWND tri = childOf(frame, L"BUTTON", L"Tri");
    ASSERT_NE(tri, nullptr);
    RECT place{};
    GetWindowRect(tri, &place);
    MapWindowPoints(HWND_DESKTOP, frame, reinterpret_cast<POINT*>(&place), 2);
    EXPECT_EQ(place.left, 124);
    EXPECT_EQ(place.top, 440);
    EXPECT_EQ(place.right - place.left, 92);
    EXPECT_EQ(place.bottom - place.top, 32);

    // A real click through the input queue, at the middle of the scaled place.
    POINT middle{(62 + 23) * 2, (220 + 8) * 2};
    ClientToScreen(frame, &middle);
    SetCursorPos(middle.x, middle.y);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    EXPECT_EQ(m_host.getParameter(0), 0.0f);
    SendInput(2, inputs, sizeof(INPUT));
    for (int i = 0; i < 20 && m_host.getParameter(0) != 1.0f; ++i)
    {
        idle();
        Sleep(20);
    }
    EXPECT_EQ(m_host.getParameter(0), 1.0f);
    m_host.dispatch(effEditClose);
}

} // namespace
