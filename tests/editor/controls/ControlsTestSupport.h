// Shared pieces of the control tests: a listener and an editor that record what
// reaches them, solid bitmaps, a headless frame with event injection, and a clock
// the test moves by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/HeadlessFrame.h"
#include "toolkit/Bitmap.h"
#include "toolkit/Control.h"
#include "toolkit/Frame.h"

#include "../../toolkit/RecordingListener.h"

namespace controls_test
{

using ::RecordingListener;

// The editor side of a frame: knob mode and the edit gestures that reach it.
class RecordingEditor : public VSTGUIEditorInterface
{
  public:
    int32_t getKnobMode() const override { return knobMode; }
    void beginEdit(int32_t index) override { begins.push_back(index); }
    void endEdit(int32_t index) override { ends.push_back(index); }

    int32_t knobMode = kCircularMode;
    std::vector<int32_t> begins;
    std::vector<int32_t> ends;
};

inline uint32_t argb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
}

// An opaque bitmap of one colour (0xAARRGGBB); the caller forgets it.
inline CBitmap* solidBitmap(int32_t width, int32_t height, uint32_t pixel)
{
    CBitmap* bitmap = new CBitmap(width, height);
    uint32_t* p = bitmap->getPixels();
    for (int32_t i = 0; i < width * height; ++i)
        p[i] = pixel;
    return bitmap;
}

// A headless frame of width x height pixels with the editor, and mouse helpers in
// frame pixels.
class TestFrame
{
  public:
    TestFrame(int32_t width, int32_t height, VSTGUIEditorInterface* editor = nullptr)
        : frame(new CFrame(CRect(0, 0, width, height), nullptr, editor))
    {
    }
    ~TestFrame() { frame->forget(); }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    platform::HeadlessFrame* headless() const
    {
        return static_cast<platform::HeadlessFrame*>(frame->getPlatformFrame());
    }
    void down(int32_t x, int32_t y, int32_t buttons = kLButton)
    {
        headless()->injectMouseDown(x, y, buttons);
    }
    void move(int32_t x, int32_t y, int32_t buttons = kLButton)
    {
        headless()->injectMouseMoved(x, y, buttons);
    }
    void up(int32_t x, int32_t y, int32_t buttons = kLButton) { headless()->injectMouseUp(x, y, buttons); }
    void click(int32_t x, int32_t y)
    {
        down(x, y);
        up(x, y);
    }
    void key(int32_t character, uint8_t virt = platform::kKeyNone)
    {
        platform::KeyEvent k;
        k.character = character;
        k.virt = virt;
        headless()->injectKeyDown(k);
    }
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            key(static_cast<unsigned char>(*c));
    }
    // The drawn surface, 0xAARRGGBB.
    uint32_t pixel(int32_t x, int32_t y) { return frame->getBackBuffer()->getPixel(x, y); }
    // The pixels of area, row by row.
    std::vector<uint32_t> pixels(const CRect& area)
    {
        std::vector<uint32_t> out;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                out.push_back(pixel(x, y));
        return out;
    }

    CFrame* frame;
};

// Replaces the platform clock while alive; now is in milliseconds.
class ManualClock
{
  public:
    ManualClock()
    {
        s_now = 0;
        platform::setClockSource(&ManualClock::read);
    }
    ~ManualClock() { platform::setClockSource(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advance(uint32_t ms) { s_now += ms; }
    void set(uint32_t ms) { s_now = ms; }

  private:
    static uint32_t read() { return s_now; }
    static inline uint32_t s_now = 0;
};

} // namespace controls_test
