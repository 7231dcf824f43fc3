// The control base: value bookkeeping, default-value click, edit gestures; and the
// base of dragged controls.
#include "toolkit/Control.h"

#include <cstring>

#include "toolkit/Frame.h"

// Keeps a control's value in range, tracks whether the drawn value is out of date, and brackets
// user changes in edit gestures. CDragControl builds on this: wheel and arrow keys go through
// stepValue as complete gestures, while a drag is opened by beginDrag and closed by onMouseUp.
CControl::CControl(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* background)
    : CView(size_)
    , listener(listener_)
    , tag(tag_)
{
    if (background)
        setBackground(background);
}

CControl::~CControl() = default;

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

bool CControl::checkDefaultValue(int32_t buttons)
{
    // An exact match, so a further modifier or button rules the reset out. The click counts as
    // used even if the value was already the default.
    if (buttons != (kControl | kLButton))
        return false;
    const float before = value;
    setValue(getDefaultValue());
    if (listener && value != before)
        listener->valueChanged(this);
    return true;
}

void CControl::beginEdit()
{
    if (listener)
        listener->controlBeginEdit(this);
    if (pParentFrame)
        pParentFrame->beginEdit(tag);
}

void CControl::endEdit()
{
    // Reverse order of beginEdit, so the frame's gesture nests inside the listener's.
    if (pParentFrame)
        pParentFrame->endEdit(tag);
    if (listener)
        listener->controlEndEdit(this);
}

void CControl::copyBackOffset()
{
    backOffset.h = size.left;
    backOffset.v = size.top;
}

bool CControl::isDirty() const
{
    // Comparing with the last drawn value lets code assign value directly, as stepValue does, and
    // still get a repaint.
    return CView::isDirty() || value != oldValue;
}

void CControl::setDirty(bool state)
{
    CView::setDirty(state);
    if (!state)
        oldValue = value;
}

bool CControl::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CControl") == 0) || CView::isTypeOf(type);
}

// ---- CDragControl ----

void CDragControl::stepValue(float delta)
{
    const float before = value;
    value += delta;
    bounceValue();
    // At a limit nothing is reported: with vmax 1, stepping 0.95 by 0.1 gives 1, and the next step
    // up opens no gesture.
    if (value != before && listener)
    {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
}

float CDragControl::arrowKeyStep(const CKeyCode& keyCode) const
{
    float step = 0.0f;
    if (keyCode.virt == VKEY_UP || keyCode.virt == VKEY_RIGHT)
        step = wheelInc;
    else if (keyCode.virt == VKEY_DOWN || keyCode.virt == VKEY_LEFT)
        step = -wheelInc;
    if (keyCode.modifier & MODIFIER_SHIFT)
        step *= 0.1f;
    return step;
}

CMouseEventResult CDragControl::beginDrag(int32_t buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventNotHandled;
    if (listener && (buttons & (kAlt | kShift | kControl | kApple)) &&
        listener->controlModifierClicked(this, buttons) != 0)
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    // Opened before the default-value check so that a reset is reported inside the gesture. On
    // kMouseEventHandled the gesture stays open, and the caller must set dragging, or onMouseUp
    // will not close it.
    beginEdit();
    if (checkDefaultValue(buttons))
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    return kMouseEventHandled;
}

CMouseEventResult CDragControl::onMouseUp(CPoint&, const int32_t&)
{
    if (!dragging)
        return kMouseEventNotHandled;
    dragging = false;
    endEdit();
    return kMouseEventHandled;
}

bool CDragControl::onWheel(const CPoint&, const float& distance, const int32_t& buttons)
{
    if (!bMouseEnabled)
        return false;
    stepValue(distance * wheelInc * ((buttons & kShift) ? 0.1f : 1.0f));
    return true;
}

int32_t CDragControl::onKeyDown(CKeyCode& keyCode)
{
    const float step = arrowKeyStep(keyCode);
    if (step == 0.0f)
        return -1;
    stepValue(step);
    return 1;
}
