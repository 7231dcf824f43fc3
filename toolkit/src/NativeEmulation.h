// Native controls the toolkit draws itself (where the window back end has none):
// buttons, check boxes, radio buttons and edit fields in the look of plain desktop
// controls. They live above the views, as child windows would.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/PlatformFrame.h"
#include "toolkit/Types.h"

class CDrawContext;
class CFrame;
class CNativeEmulation;

// A native control of a scaled editor: the fonts it is given in 100 % pixels
// reach the control at the scale. Owns the control it wraps.
class CScaledNativeControl : public platform::INativeControl
{
  public:
    CScaledNativeControl(platform::INativeControl* control, float scale)
        : m_pControl(control)
        , m_fScale(scale)
    {
        m_pControl->setScale(scale);
    }
    ~CScaledNativeControl() override { delete m_pControl; }
    CScaledNativeControl(const CScaledNativeControl&) = delete;
    CScaledNativeControl& operator=(const CScaledNativeControl&) = delete;

    intptr_t handle() const override { return m_pControl->handle(); }
    void setState(bool pushed) override { m_pControl->setState(pushed); }
    void setCheck(bool checked) override { m_pControl->setCheck(checked); }
    void setFont(const char* face, int32_t height, int32_t width) override
    {
        m_pControl->setFont(face, scaled(height), scaled(width));
    }
    void setEnabled(bool enabled) override { m_pControl->setEnabled(enabled); }
    void setVisible(bool visible) override { m_pControl->setVisible(visible); }
    void setText(const char* utf8) override { m_pControl->setText(utf8); }
    void getText(char* out, size_t outSize) const override { m_pControl->getText(out, outSize); }
    void focus() override { m_pControl->focus(); }
    void releaseFocus() override { m_pControl->releaseFocus(); }
    void redraw() override { m_pControl->redraw(); }
    bool setToolTip(const char* utf8) override { return m_pControl->setToolTip(utf8); }

  private:
    int32_t scaled(int32_t pixels) const
    {
        return pixels > 0 ? static_cast<int32_t>(pixels * m_fScale + 0.5f) : pixels;
    }

    platform::INativeControl* m_pControl;
    float m_fScale;
};

class CEmulatedControl : public platform::INativeControl
{
  public:
    CEmulatedControl(CNativeEmulation* owner, const platform::NativeControlDesc& desc,
                     platform::INativeControlOwner* listener);
    ~CEmulatedControl() override;

    intptr_t handle() const override { return reinterpret_cast<intptr_t>(this); }
    void setState(bool pushed) override;
    void setCheck(bool checked) override;
    void setFont(const char* face, int32_t height, int32_t width) override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;
    void setText(const char* utf8) override;
    void getText(char* out, size_t outSize) const override;
    void focus() override;
    // Marks the control for the next idle: it may come from a non-window thread.
    void redraw() override;
    bool setToolTip(const char* utf8) override;

    bool isEdit() const { return m_bEdit; }
    bool isVisible() const { return m_bVisible; }
    bool isEnabled() const { return m_bEnabled; }
    bool getState() const { return m_bState; }
    bool getCheck() const { return m_bCheck; }
    bool isPressed() const { return m_bPressed; }
    const CRect& rect() const { return m_rect; }
    const char* toolTip() const { return m_toolTip[0] ? m_toolTip : nullptr; }
    const char* text() const { return m_text; }
    int32_t caret() const { return m_nCaret; }
    int32_t id() const { return m_nId; }

    void draw(CDrawContext* context, bool focused);
    // Pointer events in frame pixels; true when used.
    bool mouseDown(const CPoint& where, int32_t buttons);
    void mouseMoved(const CPoint& where);
    void mouseUp(const CPoint& where);
    bool keyDown(const platform::KeyEvent& key);
    void notifyFocusLost();
    void ownerGone() { m_pOwner = nullptr; }
    // True once after the look changed (the frame redraws the rectangle).
    bool takeDirty() { return m_bDirty.exchange(false); }

  private:
    void invalidate();
    int32_t fontSize() const;
    int32_t textOffset(CDrawContext* context) const;

    CNativeEmulation* m_pOwner;
    platform::INativeControlOwner* m_pListener;
    CRect m_rect;
    int32_t m_nId;
    platform::NativeControlKind m_kind;
    bool m_bEdit;
    std::atomic<bool> m_bDirty{true};
    bool m_bState = false;
    bool m_bCheck = false;
    bool m_bEnabled = true;
    bool m_bVisible = true;
    bool m_bPressed = false;
    bool m_bTracking = false;
    int32_t m_nFontHeight = 12;
    int32_t m_nCaret = 0; // byte offset into the text
    char m_text[256] = {};
    char m_toolTip[512] = {};
};

class CNativeEmulation
{
  public:
    explicit CNativeEmulation(CFrame* frame);
    ~CNativeEmulation();

    CFrame* frame() const { return m_pFrame; }
    void add(CEmulatedControl* control);
    void remove(CEmulatedControl* control);
    // The visible control at where (frame pixels), topmost first.
    CEmulatedControl* controlAt(const CPoint& where) const;

    // Routed by the frame. mouseDown answers true when a control took the press.
    bool mouseDown(const CPoint& where, int32_t buttons);
    bool mouseMoved(const CPoint& where);
    bool mouseUp(const CPoint& where);
    bool keyDown(const platform::KeyEvent& key);
    // The focused edit field loses the focus (its owner is told).
    void dropFocus();
    void setFocus(CEmulatedControl* control);
    CEmulatedControl* focus() const { return m_pFocus; }

    // Draws the controls that overlap area (frame coordinates).
    void draw(CDrawContext* context, const CRect& area);
    // Hands the rectangles of changed controls to the frame.
    void collectDirty();
    size_t count() const { return m_controls.size(); }

  private:
    CFrame* m_pFrame;
    std::vector<CEmulatedControl*> m_controls;
    CEmulatedControl* m_pFocus = nullptr;
    CEmulatedControl* m_pTracking = nullptr;
};
