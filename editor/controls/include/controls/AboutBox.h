// A click area that shows the about bitmap over the display area (the whole window)
// as the frame's modal view; a click on the bitmap closes it, and the box can be
// clicked again. The control itself draws nothing. Window thread.
#pragma once

#include <cstdint>

#include "toolkit/SplashScreen.h"

class CAboutBox : public CSplashScreen
{
  public:
    // display: the area the bitmap covers (frame coordinates); offset: source offset.
    CAboutBox(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* bitmap,
              const CRect& display, const CPoint& offset = CPoint(0, 0));
    ~CAboutBox() override;

    // Nothing; clears the dirty mark.
    void draw(CDrawContext* context) override;
    // While shown every point hits; otherwise a left press inside the control.
    bool hitTest(const CPoint& where, const int32_t buttons = -1) override;
    // Value 0, and the bitmap leaves the frame when it is the modal view; the box
    // keeps its rectangle.
    void unSplash() override;
    bool isTypeOf(const char* type) const override;
};
