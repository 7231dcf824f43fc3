// Bitmap buttons: the bitmap holds two images of the control's height one above the
// other, the upper one for value 0, the lower one for value 1.
#pragma once

#include <cstdint>

#include "toolkit/Control.h"

// Toggles between 0 and 1 with every left click.
class COnOffButton : public CControl
{
  public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 const CPoint& offset = CPoint(0, 0));

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;

  protected:
    CPoint offset;
};

// 1 while the left button is held on it, 0 again when it is let go.
class CKickButton : public COnOffButton
{
  public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                const CPoint& offset = CPoint(0, 0));

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;

  private:
    // The value changed and the listener heard of it.
    void change(float to);
};
