// Shared pieces of the toolkit tests: a headless frame, recording listener and
// editor, bitmaps painted in code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/HeadlessFrame.h"
#include "toolkit/vstgui.h"

#include "RecordingListener.h"

namespace tktest
{

using ::RecordingListener;

class RecordingEditor : public VSTGUIEditorInterface
{
  public:
    int32_t getKnobMode() const override { return knobMode; }
    void beginEdit(int32_t index) override { edits.push_back("begin " + std::to_string(index)); }
    void endEdit(int32_t index) override { edits.push_back("end " + std::to_string(index)); }
    bool getUpdateArea(CRect& area) override
    {
        if (!hasUpdateArea)
            return false;
        area = updateArea;
        return true;
    }
    int32_t knobMode = kCircularMode;
    std::vector<std::string> edits;
    bool hasUpdateArea = false;
    CRect updateArea;
};

// A bitmap of one colour (0xAARRGGBB).
inline CBitmap* solidBitmap(int32_t w, int32_t h, uint32_t argb)
{
    CBitmap* b = new CBitmap(w, h);
    for (int32_t i = 0; i < w * h; ++i)
        b->getPixels()[i] = argb;
    return b;
}

// Opaque colour whose red/green bytes encode n (distinct for every frame of a strip).
inline uint32_t codeColor(int32_t n)
{
    return 0xFF000000u | (static_cast<uint32_t>(n & 0xFF) << 16) |
           (static_cast<uint32_t>(255 - (n & 0xFF)) << 8) | 0x40u;
}

// A filmstrip of frames frames of w x h pixels, frame i painted codeColor(i).
inline CBitmap* filmstrip(int32_t w, int32_t h, int32_t frames)
{
    CBitmap* b = new CBitmap(w, h * frames);
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t i = 0; i < w * h; ++i)
            b->getPixels()[f * w * h + i] = codeColor(f);
    return b;
}

inline uint32_t rgb(uint32_t pixel)
{
    return pixel & 0x00FFFFFFu;
}

// A frame of the given size on the headless back end.
class HeadlessTest : public ::testing::Test
{
  protected:
    void openFrame(int32_t w, int32_t h)
    {
        platform::setFrameBackend(platform::FrameBackend::Headless);
        frame = new CFrame(CRect(0, 0, w, h), nullptr, &editor);
        ASSERT_TRUE(frame->isOpen());
        screen = static_cast<platform::HeadlessFrame*>(frame->getPlatformFrame());
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        platform::setClockSource(nullptr);
        platform::setFrameBackend(platform::FrameBackend::System);
    }
    // Press, move in steps to (x2, y2), release.
    void drag(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t buttons = kLButton, int steps = 10)
    {
        screen->injectMouseDown(x1, y1, buttons);
        for (int i = 1; i <= steps; ++i)
            screen->injectMouseMoved(x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, buttons);
        screen->injectMouseUp(x2, y2, buttons);
    }
    void click(int32_t x, int32_t y, int32_t buttons = kLButton)
    {
        screen->injectMouseDown(x, y, buttons);
        screen->injectMouseUp(x, y, buttons);
    }
    void type(const char* text)
    {
        for (const char* p = text; *p; ++p)
        {
            platform::KeyEvent key;
            key.character = static_cast<unsigned char>(*p);
            screen->injectKeyDown(key);
        }
    }
    void press(uint8_t virt)
    {
        platform::KeyEvent key;
        key.virt = virt;
        screen->injectKeyDown(key);
    }

    RecordingEditor editor;
    CFrame* frame = nullptr;
    platform::HeadlessFrame* screen = nullptr;
};

} // namespace tktest
