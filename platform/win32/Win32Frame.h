// The Win32 back end's two window classes: the editor window and the native
// child controls in it. Private to this folder.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>

#include "platform/PlatformFrame.h"

namespace platform
{

class Win32Frame;

// A native child window ("BUTTON" or "EDIT") of a frame, with its optional tool tip.
class Win32NativeControl : public INativeControl
{
  public:
    Win32NativeControl(Win32Frame* frame, HWND window, INativeControlOwner* owner);
    ~Win32NativeControl() override;
    Win32NativeControl(const Win32NativeControl&) = delete;
    Win32NativeControl& operator=(const Win32NativeControl&) = delete;

    intptr_t handle() const override { return reinterpret_cast<intptr_t>(m_hWindow); }
    void setState(bool pushed) override;
    void setCheck(bool checked) override;
    void setFont(const char* face, int32_t height, int32_t width) override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    void setText(const char* utf8) override;
    void getText(char* out, size_t outSize) const override;
    void focus() override;
    void releaseFocus() override;
    void redraw() override;
    bool setToolTip(const char* utf8) override;
    void setScale(float scale) override { m_fScale = scale; }

    // The frame's window is gone (and this child with it).
    void frameDestroyed();

  private:
    static LRESULT CALLBACK editProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void setScaledToolTipFont(HWND tip);

    Win32Frame* m_pFrame;
    HWND m_hWindow;
    HWND m_hToolTip = nullptr;
    HFONT m_hFont = nullptr;
    HFONT m_hToolTipFont = nullptr; // a scaled editor's tip font, else none
    float m_fScale = 1.0f;
    INativeControlOwner* m_pOwner;
    WNDPROC m_pOriginalProc = nullptr;
};

// One editor window. Window thread.
class Win32Frame : public IPlatformFrame
{
  public:
    Win32Frame(HWND parent, int32_t width, int32_t height, IPlatformFrameCallback* callback);
    ~Win32Frame() override;
    Win32Frame(const Win32Frame&) = delete;
    Win32Frame& operator=(const Win32Frame&) = delete;

    bool isCreated() const { return m_hWindow != nullptr; }
    // The host destroyed its window, and ours with it, before closing the editor.
    void windowDestroyed();

    void* nativeHandle() const override { return m_hWindow; }
    bool isHeadless() const override { return false; }
    bool setSize(int32_t width, int32_t height) override;
    void present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                 const Rect& area) override;
    void processEvents() override;
    INativeControl* createNativeControl(const NativeControlDesc& desc, INativeControlOwner* owner) override;
    bool showToolTip(const Rect&, const char*) override { return false; }
    void hideToolTip() override {}
    void captureMouse(bool capture) override;
    void takeKeyboardFocus() override;

    HINSTANCE instance() const { return m_hInstance; }
    void forget(Win32NativeControl* control);

  private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void paint();
    void mouseDown(LPARAM where, int32_t buttons);
    bool key(bool down, WPARAM key, LPARAM flags);
    static bool registerClass(HINSTANCE instance);
    static void unregisterClass(HINSTANCE instance);

    IPlatformFrameCallback* m_pCallback;
    HINSTANCE m_hInstance;
    HWND m_hWindow = nullptr; // null once the window is gone
    bool m_bRegistered = false;
    HDC m_hPaintDC = nullptr;
    bool m_bTrackingLeave = false;
    WCHAR m_highSurrogate = 0;
    std::vector<Win32NativeControl*> m_controls;
};

} // namespace platform
