// The real module's editor in a real X11 window with three threads as a host runs
// them: the window thread opens, idles, drags knobs with XTest and reopens the
// editor; a control thread automates, switches programs and loads chunks; the
// audio thread processes. Nothing may hang or crash (ThreadSanitizer runs this
// too), and afterwards the window shows the parameters as a freshly opened editor
// shows them.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "EditorX11Support.h"

namespace
{

using editor_x11::idOf;

// The only child of parent (the editor's window), or 0.
Window editorWindowIn(Display* display, Window parent)
{
    const std::vector<Window> children = editor_x11::childrenOf(display, parent);
    return children.size() == 1 ? children[0] : 0;
}

// Every pixel of the window as 0xRRGGBB, row by row.
std::vector<uint32_t> windowPixels(Display* display, Window window, int width, int height)
{
    std::vector<uint32_t> pixels;
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image)
        return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    XDestroyImage(image);
    return pixels;
}

class EditorX11Threads : public editor_x11::X11PluginTest
{
  protected:
    void SetUp() override
    {
        X11PluginTest::SetUp();
        if (!display)
            return;
        window = xtest::makeHostWindow(display, 189, 250);
        host.setSampleRate(48000.0f);
        host.setBlockSize(256);
        host.resume();
    }

    // Knob rectangles of the open editor (window thread).
    std::vector<HeadlessControl> knobs()
    {
        std::vector<HeadlessControl> found;
        for (const HeadlessControl& c : controls())
            if (c.built && std::strstr(c.kind, "Knob"))
                found.push_back(c);
        return found;
    }
    // Drags the knob up or down with the pointer, idling between the steps.
    void drag(Window editor, const HeadlessControl& knob, int step)
    {
        const int x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;
        xtest::pointerTo(display, editor, x, y);
        host.dispatch(effEditIdle);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        for (int i = 1; i <= 4; ++i)
        {
            xtest::pointerTo(display, editor, x, y + step * i);
            host.dispatch(effEditIdle);
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        host.dispatch(effEditIdle);
    }
    // Idles until the editor shows the background, then takes its pixels.
    std::vector<uint32_t> shown()
    {
        Window editor = 0;
        xtest::waitFor(
            display, [&] { host.dispatch(effEditIdle); },
            [&]
            {
                editor = editorWindowIn(display, window);
                return editor && xtest::windowPixel(display, editor, 94, 8) != 0;
            });
        for (int i = 0; i < 5; ++i)
        {
            XSync(display, False);
            host.dispatch(effEditIdle);
        }
        return editor ? windowPixels(display, editor, 189, 250) : std::vector<uint32_t>{};
    }
};

TEST_F(EditorX11Threads, WindowControlAndAudioThreadsLeaveTheEditorShowingTheTable)
{
    std::atomic<bool> stop{false};
    std::atomic<int> drags{0};
    std::promise<bool> opened;
    // The host's display belongs to the window thread until it is joined.
    std::thread windowThread(
        [&]
        {
            const bool open = host.dispatch(effEditOpen, 0, 0, idOf(window)) == 1;
            opened.set_value(open);
            if (!open)
                return;
            for (int round = 0; round < 4; ++round)
            {
                Window editor = editorWindowIn(display, window);
                for (const HeadlessControl& knob : knobs())
                {
                    drag(editor, knob, round % 2 ? 5 : -5);
                    drags.fetch_add(1);
                }
                if (round % 2)
                {
                    host.dispatch(effEditClose);
                    host.dispatch(effEditOpen, 0, 0, idOf(window));
                }
            }
            // Away from the window: no tool tip, no pointer over a control.
            XTestFakeMotionEvent(display, DefaultScreen(display), 400, 400, CurrentTime);
            XSync(display, False);
            stop.store(true);
        });
    ASSERT_TRUE(opened.get_future().get());

    std::thread audio(
        [&]
        {
            host_support::Audio block(256, false);
            for (int i = 0; i < 1000000 && !stop.load(); ++i)
            {
                block.in[0][static_cast<size_t>(i % 256)] = 0.5f;
                host.process(block.inPtr, block.outPtr, 256);
            }
        });
    std::mt19937 random(1224);
    int operations = 0;
    while (!stop.load())
    {
        const int kind = static_cast<int>(random() % 8);
        if (kind < 5)
            host.setParameter(static_cast<int32_t>(random() % 6),
                              static_cast<float>(random() % 1001) / 1000.0f);
        else if (kind < 7)
            host.setProgram(static_cast<int32_t>(random() % 10));
        else
        {
            std::vector<unsigned char> bank = host.getChunk(false);
            host.setChunk(bank.data(), bank.size(), false);
        }
        ++operations;
        std::this_thread::yield();
    }
    windowThread.join();
    audio.join();
    EXPECT_GE(drags.load(), 8);
    EXPECT_GT(operations, 0);

    // The control thread's last values reach the controls at the window thread's
    // next idle; the picture equals the one a new opening builds from the table.
    const float last[6] = {0.0f, 0.8f, 0.35f, 0.6f, 0.2f, 0.45f};
    for (int32_t p = 0; p < 6; ++p)
        host.setParameter(p, last[p]);
    for (int32_t p = 0; p < 6; ++p)
        EXPECT_TRUE(host.getParameter(p) >= 0.0f && host.getParameter(p) <= 1.0f) << "parameter " << p;
    const std::vector<uint32_t> afterStorm = shown();
    host.dispatch(effEditClose);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, idOf(window)), 1);
    const std::vector<uint32_t> reopened = shown();
    ASSERT_EQ(afterStorm.size(), 189u * 250u);
    ASSERT_EQ(reopened.size(), afterStorm.size());
    size_t differing = 0;
    for (size_t i = 0; i < afterStorm.size(); ++i)
        differing += afterStorm[i] != reopened[i];
    EXPECT_EQ(differing, 0u);
    host.dispatch(effEditClose);
}

} // namespace
