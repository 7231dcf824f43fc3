// Bitmap on/off and kick buttons.
#include "toolkit/Button.h"

#include <cstring>

#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"

// Buttons that flip or pulse a control value and report it to the listener inside an edit gesture.
// COnOffButton finishes its whole gesture within the press, while CKickButton holds 1 from press
// to release, so its gesture spans two events. Both share one draw method, which picks the picture
// by value.
COnOffButton::COnOffButton(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* background,
                           const CPoint& offset_)
    : CControl(size_, listener_, tag_, background)
    , offset(offset_)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    // The two pictures are stacked in one bitmap: a button 20 high reads rows from offset.v when
    // off and from offset.v + 20 when on.
    drawBackgroundBitmap(context, size, CPoint(offset.h, offset.v + (value >= 0.5f ? size.height() : 0)));
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const int32_t& buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventNotHandled;
    value = value >= 0.5f ? 0.0f : 1.0f;
    setDirty();
    beginEdit();
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool COnOffButton::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "COnOffButton") == 0) || CControl::isTypeOf(type);
}

CKickButton::CKickButton(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* background,
                         const CPoint& offset_)
    : COnOffButton(size_, listener_, tag_, background, offset_)
{
}

CMouseEventResult CKickButton::onMouseDown(CPoint&, const int32_t& buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    change(1.0f);
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const int32_t&)
{
    // A zero value means no press is being held, so a stray release cannot end a gesture that was
    // not begun.
    if (value == 0.0f)
        return kMouseEventNotHandled;
    change(0.0f);
    endEdit();
    return kMouseEventHandled;
}

void CKickButton::change(float to)
{
    value = to;
    setDirty();
    if (listener)
        listener->valueChanged(this);
}

bool CKickButton::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CKickButton") == 0) || COnOffButton::isTypeOf(type);
}
