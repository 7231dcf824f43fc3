// Tool tips: when the pointer rests over a view with a tool-tip attribute
// (kCViewTooltipAttribute) for the delay, its text is shown near the pointer, by
// the system when the window back end can; else drawn by the toolkit into a small
// window of its own above the frame where the back end has one (X11), else into
// the frame. Timing runs on the frame's idle and platform::tickCountMs.
#pragma once

#include <cstdint>

#include "toolkit/Types.h"

class CBitmap;
class CDrawContext;
class CFrame;

class CTooltipSupport : public CReferenceCounter
{
  public:
    // Hands itself to frame (setTooltipSupport): the frame keeps and forgets it.
    // delayMs: rest time before a tip shows (the editor uses 500). background: drawn
    // behind the text instead of the plain tool-tip colour, or null.
    CTooltipSupport(CFrame* frame, CBitmap* background = nullptr, uint32_t delayMs = 1000);
    ~CTooltipSupport() override;

    // The frame's reports. target identifies what is under the pointer (a view or a
    // drawn native control), text its tip (null: none); where in frame pixels.
    void onMouseMoved(const void* target, const char* text, const CPoint& where);
    void onMouseDown();
    void onMouseExited();
    // Shows the tip once the delay has passed. From the frame's idle.
    void idle();
    // Forgets a target that goes away.
    void targetRemoved(const void* target);

    bool isVisible() const { return m_bVisible; }
    // Text of the shown or pending tip.
    const char* getText() const { return m_text; }
    uint32_t getDelay() const { return m_nDelay; }
    // Where the drawn tip is (frame pixels); empty when hidden or shown by the system.
    const CRect& getTipRect() const { return m_tipRect; }
    // Draws the tip when the toolkit shows it itself (frame coordinates).
    void draw(CDrawContext* context);

  private:
    void hide();
    void show();
    // The tip's face, text and border in rect.
    void drawTip(CDrawContext* context, const CRect& rect);

    CFrame* m_pFrame;
    CBitmap* m_pBackground;
    uint32_t m_nDelay;
    const void* m_pTarget = nullptr;
    uint32_t m_nStart = 0;
    CPoint m_where;
    bool m_bVisible = false;
    bool m_bSystemTip = false;
    bool m_bSuppressed = false; // a press hides the tip until the pointer moves on
    CRect m_tipRect;
    char m_text[512] = {};
};
