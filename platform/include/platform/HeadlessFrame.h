// The memory-only frame: what the toolkit presents lands in a pixel buffer that
// tests, screenshots and integration hosts read, and events are injected by hand.
// Same thread as the frame's owner.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/PlatformFrame.h"

namespace platform
{

class HeadlessFrame : public IPlatformFrame
{
  public:
    HeadlessFrame(int32_t width, int32_t height, IPlatformFrameCallback* callback);
    ~HeadlessFrame() override;
    HeadlessFrame(const HeadlessFrame&) = delete;
    HeadlessFrame& operator=(const HeadlessFrame&) = delete;

    // IPlatformFrame
    void* nativeHandle() const override { return nullptr; }
    bool isHeadless() const override { return true; }
    bool setSize(int32_t width, int32_t height) override;
    void present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const Rect& area) override;
    void processEvents() override {}
    INativeControl* createNativeControl(const NativeControlDesc&, INativeControlOwner*) override
    {
        return nullptr;
    }
    bool showToolTip(const Rect&, const char*) override { return false; }
    void hideToolTip() override {}
    void captureMouse(bool) override {}
    void takeKeyboardFocus() override {}

    int32_t width() const { return m_nWidth; }
    int32_t height() const { return m_nHeight; }
    // The shown pixels (0xAARRGGBB, alpha 255), width() per row; black before the
    // first present.
    const uint32_t* pixels() const { return m_pPixels; }
    // One shown pixel; 0 outside the frame.
    uint32_t pixel(int32_t x, int32_t y) const;

    // Injected events, delivered at once to the owner. buttons: EventFlags.
    void injectMouseDown(int32_t x, int32_t y, int32_t buttons);
    void injectMouseUp(int32_t x, int32_t y, int32_t buttons);
    void injectMouseMoved(int32_t x, int32_t y, int32_t buttons);
    void injectMouseExited();
    void injectWheel(int32_t x, int32_t y, float distance, int32_t buttons);
    bool injectKeyDown(const KeyEvent& key);
    bool injectKeyUp(const KeyEvent& key);
    intptr_t injectNotify(const NativeNotification& notification);
    // Asks the owner to draw and present the whole frame (as an expose would).
    void injectExpose();

    // Areas presented since the last clearPresented (at most 64 kept; later areas are
    // counted but not stored).
    size_t presentedCount() const { return m_nPresented; }
    Rect presentedArea(size_t i) const;
    void clearPresented() { m_nPresented = 0; }

    // Writes the shown pixels as an 8-bit RGB PNG; false when the file cannot be written.
    bool writePng(const char* path) const;

  private:
    IPlatformFrameCallback* m_pCallback;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint32_t* m_pPixels = nullptr;
    static constexpr size_t kMaxAreas = 64;
    Rect m_areas[kMaxAreas];
    size_t m_nPresented = 0;
};

namespace headless
{
// The most recently created headless frame that is still open, or null. A module
// built with the toolkit answers screenshot and event requests through this.
HeadlessFrame* activeFrame();
} // namespace headless

} // namespace platform
