// The Win32 editor window: a child of the host's window that shows the toolkit's
// surface, hands its messages to the frame callback, and hosts native buttons,
// edit fields and tool tips. Runs against a real window (Wine and Xvfb in CI).
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WindowsTestSupport.h"
#include "platform/PlatformFrame.h"

namespace
{

// Drives a real child window with sent messages and checks the outcome twice: in what a recording
// callback received, and in what the Win32 API reports about windows, pixels and focus. The
// recorder is also the painter, so a paint request goes from the window to the recorder, back into
// the frame's present call and on to the screen. The fixture creates the host window, then the
// frame, then links the recorder to it, and takes the frame down before the host. Some tests break
// that order on purpose. The last tests work without the fixture and cover the choice of frame,
// the life of the window class and COM balance.
struct Recorder : platform::IPlatformFrameCallback
{
    // One entry per mouse callback. Fields a callback does not supply stay zero, so "exit" has no
    // position and only "wheel" has a distance.
    struct Event
    {
        std::string kind;
        int32_t x = 0;
        int32_t y = 0;
        int32_t buttons = 0;
        float distance = 0;
    };
    std::vector<Event> events;
    std::vector<platform::KeyEvent> keys;
    std::vector<platform::NativeNotification> commands;
    std::vector<platform::Rect> draws;
    // Not owned. It is null until the fixture links it after creation, and a paint arriving before
    // that is recorded but presents nothing.
    platform::IPlatformFrame* frame = nullptr;
    uint32_t colour = 0xFF2040C0;
    bool takeKeys = true;

    // The surface stays 64 x 48 even after a test resizes the window to 80 x 50, so the area asked
    // for can reach past it and present has to cut it.
    void platformDrawRect(const platform::Rect& area) override
    {
        draws.push_back(area);
        // A surface of one colour, presented where the system asks.
        std::vector<uint32_t> pixels(64 * 48, colour);
        if (frame)
            frame->present(pixels.data(), 64, 64, 48, area);
    }
    void platformOnMouseDown(int32_t x, int32_t y, int32_t buttons) override
    {
        events.push_back({"down", x, y, buttons});
    }
    void platformOnMouseUp(int32_t x, int32_t y, int32_t buttons) override
    {
        events.push_back({"up", x, y, buttons});
    }
    void platformOnMouseMoved(int32_t x, int32_t y, int32_t buttons) override
    {
        events.push_back({"move", x, y, buttons});
    }
    void platformOnMouseExited() override { events.push_back({"exit"}); }
    void platformOnMouseWheel(int32_t x, int32_t y, float distance, int32_t buttons) override
    {
        events.push_back({"wheel", x, y, buttons, distance});
    }
    bool platformOnKeyDown(const platform::KeyEvent& key) override
    {
        keys.push_back(key);
        return takeKeys;
    }
    bool platformOnKeyUp(const platform::KeyEvent&) override { return false; }
    intptr_t platformOnNotify(const platform::NativeNotification& notification) override
    {
        commands.push_back(notification);
        return 0;
    }
};

// Keeps the notifications of an edit field in order of arrival, so a test can check their sequence
// as well as their number. It lives in the test's own scope and outlasts the field that reports to
// it.
struct EditOwner : platform::INativeControlOwner
{
    std::vector<std::string> calls;
    // Deletes the field from inside its own notification, as a text control does.
    std::unique_ptr<platform::INativeControl>* deleteOnCommit = nullptr;
    void nativeEditCommit(platform::INativeControl*) override
    {
        // Recorded before the reset below, which destroys the very control whose notification is
        // still running. After that the control pointer passed in must not be used.
        calls.push_back("commit");
        if (deleteOnCommit)
            deleteOnCommit->reset();
    }
    void nativeEditCancel(platform::INativeControl*) override { calls.push_back("cancel"); }
    void nativeEditFocusLost(platform::INativeControl*) override { calls.push_back("focus"); }
};

// Returning TRUE keeps the enumeration going; FALSE would end it at the first child.
BOOL CALLBACK countChild(HWND, LPARAM user)
{
    ++*reinterpret_cast<int*>(user);
    return TRUE;
}

// EnumChildWindows also visits children of children, so for a host this counts the frame's window
// and the native controls inside it.
int childCount(HWND parent)
{
    int n = 0;
    EnumChildWindows(parent, countChild, reinterpret_cast<LPARAM>(&n));
    return n;
}

// Carries the class name into the enumeration and the result out of it. With several matches,
// found is the last one, so it names a definite window only when count is 1.
struct ClassSearch
{
    const wchar_t* className;
    HWND found = nullptr;
    int count = 0;
};

// Compared without regard to case, as Windows treats class names: the system may report "Button"
// where a test asks for "BUTTON".
BOOL CALLBACK findByClass(HWND window, LPARAM user)
{
    auto* search = reinterpret_cast<ClassSearch*>(user);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (_wcsicmp(name, search->className) == 0)
    {
        search->found = window;
        ++search->count;
    }
    return TRUE;
}

// EnumThreadWindows lists the windows of this thread that are not children. Tool tips are found
// this way, while a button inside the frame is not; a BUTTON or EDIT counted here would be one
// left standing on its own.
ClassSearch threadWindows(const wchar_t* className)
{
    ClassSearch search{className};
    EnumThreadWindows(GetCurrentThreadId(), findByClass, reinterpret_cast<LPARAM>(&search));
    return search;
}

using windows_test::pumpMessages;

// The recorder is declared before the frame, so it is destroyed after it and the frame's callback
// pointer stays valid for the frame's whole life.
class Win32FrameTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The backend choice is global, so it is set for each test instead of relying on what an
        // earlier one left.
        platform::setFrameBackend(platform::FrameBackend::System);
        // The host's window: a plain top-level window.
        m_host = CreateWindowExW(0, L"STATIC", L"Test host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200,
                                 160, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(m_host, nullptr);
        m_frame.reset(platform::createPlatformFrame(m_host, 64, 48, &m_recorder));
        ASSERT_NE(m_frame, nullptr);
        m_recorder.frame = m_frame.get();
        // A plain copy of the handle, kept so that tests can still ask IsWindow about it after the
        // window has died.
        m_window = static_cast<HWND>(m_frame->nativeHandle());
        // Handles the messages left over from creation, with the recorder already linked, so that
        // the first paint can present its surface.
        pumpMessages();
    }
    void TearDown() override
    {
        // The frame goes first because its window is a child of the host's and would otherwise be
        // destroyed from under it. The host is checked for null since TearDown also runs after a
        // failed SetUp, and one test destroys the host itself.
        m_frame.reset();
        if (m_host)
            DestroyWindow(m_host);
        pumpMessages();
    }

    Recorder m_recorder;
    HWND m_host = nullptr;
    std::unique_ptr<platform::IPlatformFrame> m_frame;
    HWND m_window = nullptr;
};

TEST_F(Win32FrameTest, IsAVisibleChildOfTheHostWindow)
{
    EXPECT_FALSE(m_frame->isHeadless());
    ASSERT_TRUE(IsWindow(m_window));
    EXPECT_EQ(GetParent(m_window), m_host);
    EXPECT_TRUE(GetWindowLongPtrW(m_window, GWL_STYLE) & WS_CHILD);
    RECT client{};
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 48);
    EXPECT_TRUE(m_frame->setSize(80, 50));
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 80);
    EXPECT_EQ(client.bottom, 50);
    // A side of zero is refused, and the window keeps its 80 x 50.
    EXPECT_FALSE(m_frame->setSize(0, 50));
    GetClientRect(m_window, &client);
    EXPECT_EQ(client.right, 80);
}

TEST_F(Win32FrameTest, PaintAsksForTheAreaAndShowsTheSurface)
{
    m_recorder.draws.clear();
    RECT area{4, 6, 20, 30};
    InvalidateRect(m_window, &area, FALSE);
    // UpdateWindow sends the paint straight to the window procedure, so the draw has been recorded
    // when it returns.
    UpdateWindow(m_window);
    ASSERT_FALSE(m_recorder.draws.empty());
    // The system may join other invalid parts to the area, so the request has to contain the
    // rectangle but need not equal it.
    const platform::Rect& asked = m_recorder.draws.back();
    EXPECT_LE(asked.left, 4);
    EXPECT_LE(asked.top, 6);
    EXPECT_GE(asked.right, 20);
    EXPECT_GE(asked.bottom, 30);
    // The colour 0xFF2040C0 (red 0x20, green 0x40, blue 0xC0) is on the screen.
    HDC dc = GetDC(m_window);
    // The point (10, 10) lies inside the invalidated area, which runs from 4 to 20 across and 6 to
    // 30 down.
    COLORREF shown = GetPixel(dc, 10, 10);
    ReleaseDC(m_window, dc);
    EXPECT_EQ(shown, RGB(0x20, 0x40, 0xC0));
}

// From the editor's idle a pending paint is carried out at once, without the host's
// message loop.
TEST_F(Win32FrameTest, ProcessEventsDispatchesAPendingPaint)
{
    // Clears paints still waiting from the setup; one left over could blur the check that exactly
    // one invalidation gives exactly one draw.
    pumpMessages();
    m_recorder.draws.clear();
    InvalidateRect(m_window, nullptr, FALSE);
    m_frame->processEvents();
    ASSERT_EQ(m_recorder.draws.size(), 1u);
    EXPECT_EQ(m_recorder.draws[0].right, 64);
    EXPECT_EQ(m_recorder.draws[0].bottom, 48);
    // Nothing pending: nothing drawn, and the call does not wait.
    m_frame->processEvents();
    EXPECT_EQ(m_recorder.draws.size(), 1u);
}

TEST_F(Win32FrameTest, PresentOutsideThePaintShowsOnlyTheArea)
{
    std::vector<uint32_t> pixels(64 * 48, 0xFF000000);
    for (int y = 10; y < 20; ++y)
        for (int x = 30; x < 40; ++x)
            pixels[static_cast<size_t>(y) * 64 + static_cast<size_t>(x)] = 0xFFFF8000;
    // First all black, then only the square's area from the new surface.
    m_frame->present(pixels.data(), 64, 64, 48, platform::Rect{0, 0, 64, 48});
    // Turns the black pixels green in memory only. The next call presents just the orange square,
    // so green at (5, 5) on the screen would mean that present had copied more than its area.
    for (auto& p : pixels)
        if (p == 0xFF000000)
            p = 0xFF00FF00;
    m_frame->present(pixels.data(), 64, 64, 48, platform::Rect{30, 10, 40, 20});
    HDC dc = GetDC(m_window);
    EXPECT_EQ(GetPixel(dc, 35, 15), RGB(0xFF, 0x80, 0x00));
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
    ReleaseDC(m_window, dc);
    // An area reaching outside the surface is cut to it; null pixels change nothing.
    m_frame->present(pixels.data(), 64, 64, 48, platform::Rect{-10, -10, 500, 500});
    m_frame->present(nullptr, 64, 64, 48, platform::Rect{0, 0, 64, 48});
    dc = GetDC(m_window);
    // The oversized area brought the green to the screen up to the last pixel, (63, 47), and the
    // call with null pixels after it did not wipe it out.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0xFF, 0));
    EXPECT_EQ(GetPixel(dc, 63, 47), RGB(0, 0xFF, 0));
    EXPECT_EQ(GetPixel(dc, 35, 15), RGB(0xFF, 0x80, 0x00));
    ReleaseDC(m_window, dc);
}

TEST_F(Win32FrameTest, MouseMessagesReachTheCallback)
{
    m_recorder.events.clear();
    // SendMessageW calls the window procedure directly, so each event is recorded before the next
    // message is sent and no pumping is needed.
    SendMessageW(m_window, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(10, 20));
    SendMessageW(m_window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(12, 22));
    SendMessageW(m_window, WM_LBUTTONUP, 0, MAKELPARAM(12, 23));
    SendMessageW(m_window, WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(3, 4));
    ASSERT_EQ(m_recorder.events.size(), 4u);
    EXPECT_EQ(m_recorder.events[0].kind, "down");
    EXPECT_EQ(m_recorder.events[0].x, 10);
    EXPECT_EQ(m_recorder.events[0].y, 20);
    EXPECT_EQ(m_recorder.events[0].buttons, platform::kEventLeftButton | platform::kEventShift);
    EXPECT_EQ(m_recorder.events[1].kind, "move");
    EXPECT_EQ(m_recorder.events[1].buttons, platform::kEventLeftButton);
    EXPECT_EQ(m_recorder.events[2].kind, "up");
    EXPECT_EQ(m_recorder.events[2].y, 23);
    // The message for a released button no longer lists that button, and 0 is sent here
    // accordingly. The frame has to add the left button from the kind of message.
    EXPECT_EQ(m_recorder.events[2].buttons, platform::kEventLeftButton);
    EXPECT_EQ(m_recorder.events[3].buttons, platform::kEventRightButton | platform::kEventDoubleClick);
}

TEST_F(Win32FrameTest, WheelComesInNotchesAtFramePixels)
{
    // Wheel messages carry screen coordinates, unlike the other mouse messages. The window's
    // origin is added when sending, and the frame has to take it off again to arrive at (7, 9).
    POINT origin{0, 0};
    ClientToScreen(m_window, &origin);
    m_recorder.events.clear();
    // Two notches towards the user are -240, which travels in a 16-bit word as 65296. It has to be
    // read back as signed before the division by 120 gives -2.
    SendMessageW(m_window, WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-2 * WHEEL_DELTA)),
                 MAKELPARAM(origin.x + 7, origin.y + 9));
    ASSERT_EQ(m_recorder.events.size(), 1u);
    EXPECT_EQ(m_recorder.events[0].kind, "wheel");
    EXPECT_EQ(m_recorder.events[0].x, 7);
    EXPECT_EQ(m_recorder.events[0].y, 9);
    EXPECT_FLOAT_EQ(m_recorder.events[0].distance, -2.0f);
    EXPECT_EQ(m_recorder.events[0].buttons, platform::kEventControl);
}

TEST_F(Win32FrameTest, KeysComeAsVirtualKeysOrCharacters)
{
    m_recorder.keys.clear();
    SendMessageW(m_window, WM_KEYDOWN, VK_LEFT, 0);
    // Bit 24 marks an extended key. It is all that tells this Enter from the main one, since both
    // arrive as VK_RETURN.
    SendMessageW(m_window, WM_KEYDOWN, VK_RETURN, 1 << 24); // the keypad's Enter
    SendMessageW(m_window, WM_CHAR, L'a', 0);
    // A character outside the first plane arrives as two UTF-16 units.
    SendMessageW(m_window, WM_CHAR, 0xD83D, 0);
    SendMessageW(m_window, WM_CHAR, 0xDE00, 0);
    // Five messages make four keys, because the first half of the surrogate pair reports nothing
    // by itself.
    ASSERT_EQ(m_recorder.keys.size(), 4u);
    EXPECT_EQ(m_recorder.keys[0].virt, platform::kKeyLeft);
    EXPECT_EQ(m_recorder.keys[1].virt, platform::kKeyEnter);
    EXPECT_EQ(m_recorder.keys[2].character, 'a');
    EXPECT_EQ(m_recorder.keys[2].virt, platform::kKeyNone);
    // The halves join as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    EXPECT_EQ(m_recorder.keys[3].character, 0x1F600);
}

TEST_F(Win32FrameTest, NativeButtonClickComesAsCommand)
{
    platform::NativeControlDesc desc;
    desc.kind = platform::NativeControlKind::RadioButton;
    desc.caption = "Tri \xC3\xBC";
    // The id becomes the window's control id and comes back in the notification, which is how a
    // command is matched to its button.
    desc.id = 7;
    desc.rect = platform::Rect{2, 2, 40, 16};
    std::unique_ptr<platform::INativeControl> button(m_frame->createNativeControl(desc, nullptr));
    ASSERT_NE(button, nullptr);
    HWND handle = reinterpret_cast<HWND>(button->handle());
    EXPECT_EQ(GetParent(handle), m_window);
    EXPECT_EQ(GetDlgCtrlID(handle), 7);
    wchar_t caption[16] = {};
    GetWindowTextW(handle, caption, 16);
    EXPECT_EQ(std::wstring(caption), L"Tri \u00FC");
    char text[16];
    button->getText(text, sizeof(text));
    EXPECT_EQ(std::string(text), "Tri \xC3\xBC");

    m_recorder.commands.clear();
    // BM_CLICK makes the button act as if clicked, so the notice takes the usual way through the
    // parent window to the recorder. Exactly one command may result.
    SendMessageW(handle, BM_CLICK, 0, 0);
    pumpMessages();
    ASSERT_EQ(m_recorder.commands.size(), 1u);
    EXPECT_EQ(m_recorder.commands[0].id, 7);
    EXPECT_EQ(m_recorder.commands[0].event, platform::NativeEvent::Clicked);
    EXPECT_EQ(m_recorder.commands[0].control, button->handle());

    // A clicked button gives the keyboard focus back; one without it leaves it alone.
    SetFocus(handle);
    // If the button never got the focus, the check after releaseFocus would prove nothing, so the
    // test stops here.
    ASSERT_EQ(GetFocus(), handle);
    button->releaseFocus();
    // The focus ends at no window of this thread; it does not pass to the frame.
    EXPECT_EQ(GetFocus(), nullptr);
    SetFocus(m_window);
    button->releaseFocus();
    EXPECT_EQ(GetFocus(), m_window);

    // Not automatic: the check mark is the owner's to set.
    EXPECT_EQ(SendMessageW(handle, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    button->setCheck(true);
    EXPECT_EQ(SendMessageW(handle, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The pushed look is separate from the check mark and is read through BM_GETSTATE.
    button->setState(true);
    EXPECT_TRUE(SendMessageW(handle, BM_GETSTATE, 0, 0) & BST_PUSHED);
    button->setEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(handle));
    button->setVisible(false);
    EXPECT_FALSE(IsWindowVisible(handle));
    button->setFont("Tahoma", 13, 0);
    // WM_GETFONT answers 0 while a control uses the system font, so any other value shows that a
    // font was handed to it.
    EXPECT_NE(SendMessageW(handle, WM_GETFONT, 0, 0), 0);

    button.reset();
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(Win32FrameTest, ToolTipIsRegisteredAndGoesWithItsButton)
{
    platform::NativeControlDesc desc;
    desc.caption = "Sine";
    desc.id = 3;
    desc.rect = platform::Rect{0, 0, 30, 14};
    std::unique_ptr<platform::INativeControl> button(m_frame->createNativeControl(desc, nullptr));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->setToolTip("Sine wave \xE2\x80\x93 smooth"));
    ClassSearch tips = threadWindows(L"tooltips_class32");
    ASSERT_EQ(tips.count, 1);
    EXPECT_EQ(SendMessageW(tips.found, TTM_GETTOOLCOUNT, 0, 0), 1);
    // For a popup window GetParent returns the owner. Null means the tip has none, so the system
    // will not destroy it along with another window and its button has to.
    EXPECT_EQ(GetParent(tips.found), nullptr);
    wchar_t text[80] = {};
    TOOLINFOW tool{};
    // The structure's size without its last field. Common controls before version 6 reject the
    // full size.
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.lpszText = text;
    ASSERT_TRUE(SendMessageW(tips.found, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    EXPECT_EQ(std::wstring(text), L"Sine wave \u2013 smooth");
    EXPECT_EQ(tool.hwnd, reinterpret_cast<HWND>(button->handle()));
    // With this flag the tip watches the button's mouse messages itself, and nobody has to relay
    // them.
    EXPECT_TRUE(tool.uFlags & TTF_SUBCLASS);
    // A second tip replaces the first; a long one is cut to 511 units.
    ASSERT_TRUE(button->setToolTip(std::string(600, 'x').c_str()));
    tips = threadWindows(L"tooltips_class32");
    EXPECT_EQ(tips.count, 1);
    std::wstring longText(600, L'\0');
    tool.lpszText = &longText[0];
    ASSERT_TRUE(SendMessageW(tips.found, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&tool)));
    // The receiving buffer has 600 units, so the cut to 511 is not the test's own. Going through
    // c_str() measures up to the terminator, as longText keeps its size of 600.
    EXPECT_EQ(std::wstring(longText.c_str()).size(), 511u);
    button.reset();
    EXPECT_EQ(threadWindows(L"tooltips_class32").count, 0);
}

TEST_F(Win32FrameTest, EditFieldReportsEnterEscapeAndFocusLoss)
{
    EditOwner owner;
    platform::NativeControlDesc desc;
    desc.kind = platform::NativeControlKind::Edit;
    desc.caption = "12.5";
    desc.id = 9;
    desc.rect = platform::Rect{0, 20, 60, 36};
    std::unique_ptr<platform::INativeControl> edit(m_frame->createNativeControl(desc, &owner));
    ASSERT_NE(edit, nullptr);
    HWND handle = reinterpret_cast<HWND>(edit->handle());

    edit->setText("7,5 ms \xC2\xB5");
    char text[32];
    edit->getText(text, sizeof(text));
    EXPECT_EQ(std::string(text), "7,5 ms \xC2\xB5");
    // A small buffer gets whole characters only.
    char small[9];
    // The text is 7 plain bytes and a two-byte micro sign. Nine bytes leave room for 8 and the
    // terminator, which would split the sign, so it is dropped whole and 7 bytes remain.
    edit->getText(small, sizeof(small));
    EXPECT_EQ(std::string(small), "7,5 ms ");

    edit->focus();
    EXPECT_EQ(GetFocus(), handle);
    // Escape only reports "cancel"; the field stays and still has the focus. That is why moving
    // the focus away next is reported as a second call.
    SendMessageW(handle, WM_KEYDOWN, VK_ESCAPE, 0);
    SetFocus(m_window);
    ASSERT_EQ(owner.calls.size(), 2u);
    EXPECT_EQ(owner.calls[0], "cancel");
    EXPECT_EQ(owner.calls[1], "focus");

    // The owner deletes the field while it reports Enter; nothing touches it after.
    owner.calls.clear();
    // Points at this test's own unique_ptr, so the field is deleted during the WM_KEYDOWN sent
    // below and edit is null when that call returns.
    owner.deleteOnCommit = &edit;
    edit->focus();
    SendMessageW(handle, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(edit, nullptr);
    EXPECT_FALSE(IsWindow(handle));
    // The focus goes from the deleted field to the frame's window, not to nowhere.
    EXPECT_EQ(GetFocus(), m_window);
    // The field had the focus when it was destroyed, yet only "commit" may arrive: losing the
    // focus through its own deletion is not reported to the owner.
    ASSERT_EQ(owner.calls.size(), 1u);
    EXPECT_EQ(owner.calls[0], "commit");
}

TEST_F(Win32FrameTest, ClosingLeavesNoWindowBehind)
{
    platform::NativeControlDesc desc;
    desc.rect = platform::Rect{0, 0, 30, 14};
    // One control deleted before the frame, one after it.
    std::unique_ptr<platform::INativeControl> first(m_frame->createNativeControl(desc, nullptr));
    std::unique_ptr<platform::INativeControl> second(m_frame->createNativeControl(desc, nullptr));
    ASSERT_TRUE(first && second);
    first->setToolTip("tip");
    second->setToolTip("tip");
    // The frame's window and two buttons make 3. The tool tips are not children and do not count.
    EXPECT_EQ(childCount(m_host), 3);
    first.reset();
    // Takes the second button's window with it while the control object lives on. The object has
    // to notice this, as its calls below and its own deletion come later.
    m_frame.reset();
    EXPECT_EQ(childCount(m_host), 0);
    EXPECT_EQ(threadWindows(L"tooltips_class32").count, 0);
    second->setText("harmless");
    char text[8];
    // The buffer starts uninitialised, so the empty string shows that getText writes a terminator
    // even when there is no window to read from.
    second->getText(text, sizeof(text));
    EXPECT_EQ(std::string(text), "");
    second.reset();
    EXPECT_EQ(threadWindows(L"tooltips_class32").count, 0);
    EXPECT_EQ(threadWindows(L"BUTTON").count, 0);
}

// A host that destroys its window before it closes the editor takes our window and
// its children with it: the frame then draws nothing, makes no window of its own,
// touches no handle of the dead windows (they may name others by now) and leaves
// no tool tip and no window class behind.
TEST_F(Win32FrameTest, TheHostDestroyingItsWindowFirstLeavesNothingBehind)
{
    EditOwner owner;
    platform::NativeControlDesc desc;
    desc.caption = "Tri";
    desc.id = 3;
    desc.rect = platform::Rect{0, 0, 30, 14};
    std::unique_ptr<platform::INativeControl> button(m_frame->createNativeControl(desc, nullptr));
    desc.kind = platform::NativeControlKind::Edit;
    desc.caption = "5.0";
    desc.id = 4;
    desc.rect = platform::Rect{0, 20, 60, 36};
    std::unique_ptr<platform::INativeControl> edit(m_frame->createNativeControl(desc, &owner));
    ASSERT_TRUE(button && edit);
    ASSERT_TRUE(button->setToolTip("tip"));
    ASSERT_TRUE(edit->setToolTip("tip"));
    // The field has the focus when its window dies, so the focus change during destruction is
    // covered too.
    edit->focus();
    // Class name and instance are read while the window still exists; the check at the end of the
    // test needs them.
    wchar_t className[64] = {};
    GetClassNameW(m_window, className, 64);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(m_window, GWLP_HINSTANCE));

    ASSERT_TRUE(DestroyWindow(m_host));
    // Keeps TearDown from destroying the same handle again.
    m_host = nullptr;
    pumpMessages();
    EXPECT_FALSE(IsWindow(m_window));
    // The frame has noticed the end of its window and gives out no stale handle, which Windows
    // could meanwhile have reused.
    EXPECT_EQ(m_frame->nativeHandle(), nullptr);
    EXPECT_EQ(threadWindows(L"tooltips_class32").count, 0);

    // Everything an editor still does before its close is harmless now.
    std::vector<uint32_t> pixels(64 * 48, 0xFF00FF00u);
    m_frame->present(pixels.data(), 64, 64, 48, platform::Rect{0, 0, 64, 48});
    m_frame->processEvents();
    EXPECT_FALSE(m_frame->setSize(80, 60));
    m_frame->takeKeyboardFocus();
    m_frame->captureMouse(true);
    // A capture taken for a dead window would show up here.
    EXPECT_EQ(GetCapture(), nullptr);
    m_frame->captureMouse(false);
    EXPECT_EQ(m_frame->createNativeControl(desc, &owner), nullptr);
    EXPECT_EQ(threadWindows(L"EDIT").count + threadWindows(L"BUTTON").count, 0);
    // Destroying the focused field may already have reported something, so the count so far is
    // kept and only new calls are ruled out.
    const size_t ownerCalls = owner.calls.size();
    button->setState(true);
    button->setCheck(true);
    button->setText("gone");
    edit->setText("gone");
    // Starts as "x", so an empty result proves that getText wrote to it.
    char text[8] = "x";
    edit->getText(text, sizeof(text));
    EXPECT_STREQ(text, "");
    edit->focus();
    edit->redraw();
    EXPECT_FALSE(button->setToolTip("again"));
    EXPECT_EQ(owner.calls.size(), ownerCalls);

    // The close: controls first (as the toolkit deletes them), then the frame.
    button.reset();
    edit.reset();
    m_frame.reset();
    pumpMessages();
    EXPECT_EQ(threadWindows(L"tooltips_class32").count, 0);
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    // The lookup fails once the class is unregistered, even though the frame's window was
    // destroyed by the host and not by the frame.
    EXPECT_FALSE(GetClassInfoExW(instance, className, &info));
}

TEST(Win32FrameFactory, NullParentOrHeadlessChoiceGivesAMemoryFrame)
{
    Recorder recorder;
    // Without a parent there is nothing to be a child of, so the frame is headless although no
    // backend was chosen here.
    std::unique_ptr<platform::IPlatformFrame> frame(
        platform::createPlatformFrame(nullptr, 10, 10, &recorder));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isHeadless());
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    platform::setFrameBackend(platform::FrameBackend::Headless);
    frame.reset(platform::createPlatformFrame(host, 10, 10, &recorder));
    // Set back before the assertion below, because a failed ASSERT leaves the test at once and
    // later tests would then get headless frames.
    platform::setFrameBackend(platform::FrameBackend::System);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isHeadless());
    // The host is a real window, but the headless frame puts no child into it.
    EXPECT_EQ(childCount(host), 0);
    frame.reset();
    DestroyWindow(host);
}

// The window class lives exactly as long as a frame does, so an unloaded module
// leaves no class with its window procedure behind.
TEST(Win32FrameFactory, WindowClassEndsWithTheLastFrame)
{
    Recorder recorder;
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr, nullptr);
    std::unique_ptr<platform::IPlatformFrame> a(platform::createPlatformFrame(host, 10, 10, &recorder));
    std::unique_ptr<platform::IPlatformFrame> b(platform::createPlatformFrame(host, 10, 10, &recorder));
    ASSERT_TRUE(a && b);
    wchar_t className[64] = {};
    // Read while the first frame lives; after its reset there is no window left to ask.
    GetClassNameW(static_cast<HWND>(a->nativeHandle()), className, 64);
    HINSTANCE instance =
        reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(static_cast<HWND>(a->nativeHandle()), GWLP_HINSTANCE));
    WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    a.reset();
    // The second frame still needs the class, so deleting the first must not unregister it.
    EXPECT_TRUE(GetClassInfoExW(instance, className, &info));
    b.reset();
    EXPECT_FALSE(GetClassInfoExW(instance, className, &info));
    DestroyWindow(host);
}

// Nested GUI sessions leave the thread's COM state as they found it.
TEST(Win32GuiSession, NestedSessionsAreBalanced)
{
    // Starts as a failure, so S_OK can only come from the worker.
    HRESULT after = E_FAIL;
    // COM is initialised per thread. A new thread starts without it, so nothing done earlier on
    // the test's thread can affect the result.
    std::thread worker(
        [&]
        {
            platform::beginGuiSession();
            platform::beginGuiSession();
            platform::endGuiSession();
            platform::endGuiSession();
            // Had OLE stayed initialised (single-threaded), this would fail.
            after = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // Only a successful CoInitializeEx has to be paired with CoUninitialize.
            if (SUCCEEDED(after))
                CoUninitialize();
        });
    worker.join();
    // S_FALSE would also count as success but would mean that COM was still initialised on the
    // thread, so the exact value is compared.
    EXPECT_EQ(after, S_OK);
}

} // namespace
