// Zarvex.dll's editor in a real host window: opened with effEditOpen, drawn, its
// native radio buttons clicked, closed without leaving a window behind.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "WindowsTestSupport.h"
#include "hostlib/PluginHost.h"

namespace
{

#if defined(ZARVEX_DLL_FILE)

using windows_test::children;
using windows_test::createHostWindow;
using windows_test::idleEditor;
using windows_test::pumpMessages;
using windows_test::threadWindows;

// Closes every message box of this process and counts it: a box left open would
// block the test under Xvfb for ever.
class BoxWatcher
{
  public:
    BoxWatcher()
        : m_thread([this] { run(); })
    {
    }
    // The thread uses this object's members, so it must have ended before they are destroyed. It
    // sees the flag after its current pass and sleep of 50 ms.
    ~BoxWatcher()
    {
        m_stop = true;
        m_thread.join();
    }
    int boxes() const { return m_nBoxes.load(); }

  private:
    static BOOL CALLBACK closeBox(HWND window, LPARAM user)
    {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // EnumWindows reports the windows of the whole desktop; the process check keeps dialogs of
        // other programs untouched. #32770 is the system's dialog class, which message boxes use.
        if (process == GetCurrentProcessId() && std::wstring(name) == L"#32770" && IsWindowVisible(window))
        {
            wchar_t caption[128] = {};
            GetWindowTextW(window, caption, 128);
            std::fwprintf(stderr, L"closing an unexpected message box: %ls\n", caption);
            // Posted, not sent, so the watcher does not wait for the thread that shows the box.
            PostMessageW(window, WM_COMMAND, IDOK, 0);
            ++reinterpret_cast<BoxWatcher*>(user)->m_nBoxes;
        }
        return TRUE;
    }
    void run()
    {
        while (!m_stop)
        {
            EnumWindows(closeBox, reinterpret_cast<LPARAM>(this));
            Sleep(50);
        }
    }

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_nBoxes{0};
    // Declared last: members are initialised in this order, and the thread reads m_stop and
    // m_nBoxes as soon as it starts.
    std::thread m_thread;
};

// Distinct colours of the window's pixels on the screen; written as a BMP beside
// the test for a human to look at.
size_t screenshotColours(HWND window, int width, int height, const char* bmpPath)
{
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory, as on the screen.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may batch the copy, so it is flushed before the bits are read directly through the
    // pointer.
    GdiFlush();
    std::set<uint32_t> colours;
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Rows of 32-bit pixels need no padding, so the bitmap is one run of width * height values.
    // The mask drops the top byte, which carries no colour in BI_RGB.
    for (int i = 0; i < width * height; ++i)
        colours.insert(pixels[i] & 0xFFFFFF);
    if (std::FILE* file = std::fopen(bmpPath, "wb"))
    {
        BITMAPFILEHEADER header{};
        header.bfType = 0x4D42;
        header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
        // For 189 x 250 that is 54 bytes of headers plus 189000 of pixels, 189054 in all.
        header.bfSize = header.bfOffBits + static_cast<DWORD>(width * height * 4);
        std::fwrite(&header, sizeof(header), 1, file);
        std::fwrite(&info.bmiHeader, sizeof(info.bmiHeader), 1, file);
        std::fwrite(bits, 4, static_cast<size_t>(width * height), file);
        std::fclose(file);
    }
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return colours.size();
}

// Moves the pointer to a screen point and clicks the left button there.
void clickAt(int x, int y)
{
    // The button events below carry no movement and take effect where the pointer is, so it has to
    // be moved first. The click arrives once the messages are pumped.
    SetCursorPos(x, y);
    INPUT inputs[2] = {};
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    inputs[1].type = INPUT_MOUSE;
    inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, inputs, sizeof(INPUT));
}

class EditorWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_host.start(ZARVEX_DLL_FILE)) << m_host.error();
        m_host.open();
        m_host.setSampleRate(44100.0f);
        m_host.setBlockSize(512);
        m_host.resume();
        m_window = createHostWindow(40, 40, 320, 320);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        m_host.close();
        if (m_window)
            DestroyWindow(m_window);
        pumpMessages();
        EXPECT_EQ(m_watcher.boxes(), 0);
    }

    // Idle as a host does: messages, then effEditIdle.
    void idle(int rounds = 3) { idleEditor(m_host, rounds); }

    // Declared before the host and so destroyed after it: a box that appears while the host is
    // torn down is still closed.
    BoxWatcher m_watcher;
    hostlib::PluginHost m_host;
    HWND m_window = nullptr;
};

TEST_F(EditorWindowTest, OpensDrawsTakesAClickAndClosesClean)
{
    ASSERT_TRUE(m_host.effect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    // The plug-in stores a pointer to its own rectangle here, so there is nothing to free.
    ASSERT_EQ(m_host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    EXPECT_EQ(width, 189);
    EXPECT_EQ(height, 250);

    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    idle();
    std::vector<HWND> frames = children(m_window, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    HWND frame = frames[0];
    RECT client{};
    GetClientRect(frame, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its size.
    EXPECT_EQ(client.right, width);
    EXPECT_EQ(client.bottom, height);

    // The background bitmap and the knobs make far more than a handful of colours.
    RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    idle();
    EXPECT_GT(screenshotColours(frame, width, height, "editor-screenshot.bmp"), 50u);

    std::vector<HWND> tri = children(frame, L"BUTTON", L"Tri");
    std::vector<HWND> sine = children(frame, L"BUTTON", L"Sin");
    ASSERT_EQ(tri.size(), 1u);
    ASSERT_EQ(sine.size(), 1u);
    // Windows does not move the check mark of a plain BS_RADIOBUTTON by itself, so the marks
    // checked after the clicks were set by the plug-in.
    EXPECT_EQ(GetWindowLongPtrW(tri[0], GWL_STYLE) & BS_TYPEMASK, BS_RADIOBUTTON);
    // Each native button has its own tool tip.
    EXPECT_GE(threadWindows(L"tooltips_class32").size(), 2u);

    // LfoShape starts on the sine (program 0).
    EXPECT_EQ(m_host.getParameter(0), 0.0f);
    // Drops the calls made while opening, so an audioMasterAutomate found below comes from the
    // click.
    m_host.clearCalls();
    SendMessageW(tri[0], BM_CLICK, 0, 0);
    idle();
    EXPECT_EQ(m_host.getParameter(0), 1.0f);
    bool automated = false;
    for (const hostlib::HostCall& call : m_host.calls())
        if (call.opcode == audioMasterAutomate && call.index == 0 && call.opt == 1.0f)
            automated = true;
    EXPECT_TRUE(automated);
    EXPECT_EQ(SendMessageW(tri[0], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(sine[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);

    // A real click of the mouse, through the system's input queue, on "Sin".
    RECT sineArea{};
    // Gives screen coordinates, which clickAt expects.
    GetWindowRect(sine[0], &sineArea);
    clickAt((sineArea.left + sineArea.right) / 2, (sineArea.top + sineArea.bottom) / 2);
    idle();
    EXPECT_EQ(m_host.getParameter(0), 0.0f);
    EXPECT_EQ(SendMessageW(sine[0], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(tri[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);

    m_host.dispatch(effEditClose);
    pumpMessages();
    EXPECT_TRUE(children(m_window).empty());
    EXPECT_TRUE(threadWindows(L"tooltips_class32").empty());

    // Reopened, the window shows the current value again; closed, nothing is left.
    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    idle();
    // The earlier handles went away with the closed editor, so frame and button are looked up
    // again.
    frames = children(m_window, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    sine = children(frames[0], L"BUTTON", L"Sin");
    ASSERT_EQ(sine.size(), 1u);
    EXPECT_EQ(SendMessageW(sine[0], BM_GETCHECK, 0, 0), BST_CHECKED);
    m_host.dispatch(effEditClose);
    pumpMessages();
    EXPECT_TRUE(children(m_window).empty());
    EXPECT_TRUE(threadWindows(L"tooltips_class32").empty());
    // The check on m_window's children cannot see a frame that lost its parent; this one can.
    EXPECT_TRUE(threadWindows(L"ZarvexFrame").empty());
}

// Two instances of the plug-in with their editors open at once: closing one leaves
// the other's window working.
TEST_F(EditorWindowTest, TwoEditorsOpenAtOnceCloseIndependently)
{
    hostlib::PluginHost second;
    ASSERT_TRUE(second.start(ZARVEX_DLL_FILE)) << second.error();
    second.open();
    second.resume();
    HWND secondWindow = createHostWindow(380, 40, 320, 320, L"Second host");
    ASSERT_NE(secondWindow, nullptr);
    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    ASSERT_EQ(second.dispatch(effEditOpen, 0, 0, secondWindow), 1);
    idle();
    m_host.dispatch(effEditClose);
    pumpMessages();
    EXPECT_TRUE(children(m_window).empty());

    std::vector<HWND> frames = children(secondWindow, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    std::vector<HWND> tri = children(frames[0], L"BUTTON", L"Tri");
    ASSERT_EQ(tri.size(), 1u);
    SendMessageW(tri[0], BM_CLICK, 0, 0);
    pumpMessages();
    second.dispatch(effEditIdle);
    EXPECT_EQ(second.getParameter(0), 1.0f);
    EXPECT_EQ(m_host.getParameter(0), 0.0f);
    // The frame still paints after the other one went away.
    RedrawWindow(frames[0], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GT(screenshotColours(frames[0], 189, 250, "editor-second.bmp"), 50u);

    second.dispatch(effEditClose);
    pumpMessages();
    EXPECT_TRUE(children(secondWindow).empty());
    second.close();
    DestroyWindow(secondWindow);
}

// A host that destroys its window before effEditClose, or before the next
// effEditIdle: the module neither crashes nor leaves a window behind, and its
// editor opens again in another window.
TEST_F(EditorWindowTest, TheHostDestroyingItsWindowFirstIsSurvived)
{
    for (bool idleFirst : {false, true})
    {
        SCOPED_TRACE(idleFirst ? "idles after the window is gone" : "closes at once");
        HWND doomed = createHostWindow(60, 60, 320, 320, L"Doomed host");
        ASSERT_NE(doomed, nullptr);
        ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, doomed), 1);
        idle();
        ASSERT_EQ(children(doomed, L"ZarvexFrame").size(), 1u);
        ASSERT_TRUE(DestroyWindow(doomed));
        pumpMessages();
        if (idleFirst)
            for (int i = 0; i < 6; ++i)
            {
                m_host.setParameter(i, 1.0f);
                m_host.dispatch(effEditIdle);
                pumpMessages();
            }
        m_host.dispatch(effEditClose);
        pumpMessages();
        EXPECT_TRUE(threadWindows(L"ZarvexFrame").empty());
        EXPECT_TRUE(threadWindows(L"tooltips_class32").empty());
        EXPECT_TRUE(threadWindows(L"BUTTON").empty());
    }
    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    idle();
    std::vector<HWND> frames = children(m_window, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    RedrawWindow(frames[0], nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    idle();
    EXPECT_GT(screenshotColours(frames[0], 189, 250, "editor-after-lost-window.bmp"), 50u);
    m_host.dispatch(effEditClose);
}

// Automation of the shape on a host thread while the window thread is busy and
// pumps no messages: the host thread never waits for the window thread. (It did:
// it sent the native buttons their state across threads while holding the
// editor's lock, and a window thread closing the editor waited for that lock.)
// Its values reach the native buttons at the window thread's next idle.
TEST_F(EditorWindowTest, AutomationOnAnotherThreadNeverWaitsForTheWindowThread)
{
    ASSERT_EQ(m_host.dispatch(effEditOpen, 0, 0, m_window), 1);
    idle();
    std::vector<HWND> frames = children(m_window, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    std::vector<HWND> tri = children(frames[0], L"BUTTON", L"Tri");
    ASSERT_EQ(tri.size(), 1u);
    ASSERT_EQ(SendMessageW(tri[0], BM_GETCHECK, 0, 0), BST_UNCHECKED);

    std::atomic<bool> done{false};
    std::thread automation(
        [&]
        {
            m_host.setParameter(0, 1.0f);
            done.store(true);
        });
    // The window thread is busy elsewhere (Sleep handles no sent message).
    for (int wait = 0; wait < 100 && !done.load(); ++wait)
        Sleep(10);
    const bool returned = done.load();
    EXPECT_TRUE(returned) << "setParameter on a host thread waited for the window thread";
    if (!returned)
        while (!done.load())
            idle(1); // lets the waiting thread go, so that the test ends
    automation.join();
    EXPECT_EQ(m_host.getParameter(0), 1.0f);
    EXPECT_EQ(SendMessageW(tri[0], BM_GETCHECK, 0, 0), BST_UNCHECKED) << "a host thread changed the button";
    idle();
    EXPECT_EQ(SendMessageW(tri[0], BM_GETCHECK, 0, 0), BST_CHECKED);

    // Many changes while the window thread closes and reopens the editor.
    done.store(false);
    std::thread storm(
        [&]
        {
            for (int i = 0; i < 4000; ++i)
                m_host.setParameter(i % 2 == 0 ? 0 : 1 + i % 5, static_cast<float>(i % 2));
            m_host.setParameter(0, 0.0f);
            done.store(true);
        });
    for (int round = 0; round < 100000 && !done.load(); ++round)
    {
        m_host.dispatch(effEditClose);
        if (m_host.dispatch(effEditOpen, 0, 0, m_window) != 1)
        {
            ADD_FAILURE() << "effEditOpen failed in round " << round;
            break;
        }
    }
    for (int wait = 0; wait < 3000 && !done.load(); ++wait)
        Sleep(10);
    if (!done.load())
    {
        ADD_FAILURE() << "the automation thread is still waiting after 30 s";
        std::fflush(stdout);
        std::_Exit(1);
    }
    storm.join();
    idle();
    frames = children(m_window, L"ZarvexFrame");
    ASSERT_EQ(frames.size(), 1u);
    std::vector<HWND> sine = children(frames[0], L"BUTTON", L"Sin");
    ASSERT_EQ(sine.size(), 1u);
    EXPECT_EQ(SendMessageW(sine[0], BM_GETCHECK, 0, 0), BST_CHECKED);
    m_host.dispatch(effEditClose);
}

#endif

} // namespace
