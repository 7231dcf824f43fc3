// Controls: views with a value in [min, max] that report changes to a listener.
#pragma once

#include <cstdint>

#include "toolkit/View.h"

class CControl;

// Receives what the user does with a control. Window thread.
class CControlListener
{
  public:
    virtual ~CControlListener() = default;
    // The control's value changed through the user.
    virtual void valueChanged(CControl* control) = 0;
    // A press with modifiers; non-zero: the listener used it and the control does nothing.
    virtual int32_t controlModifierClicked(CControl* /*control*/, int32_t /*buttons*/) { return 0; }
    // An edit gesture (drag, click) starts and ends.
    virtual void controlBeginEdit(CControl* /*control*/) {}
    virtual void controlEndEdit(CControl* /*control*/) {}
};

class CControl : public CView
{
  public:
    CControl(const CRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    // Value, minimum 0 and maximum 1 unless set; setValue stores as given.
    virtual void setValue(float val) { value = val; }
    virtual float getValue() const { return value; }
    virtual void setMin(float val) { vmin = val; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float val) { vmax = val; }
    virtual float getMax() const { return vmax; }
    // The value at the last draw; a control is dirty while the two differ.
    virtual void setOldValue(float val) { oldValue = val; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float val) { defaultValue = val; }
    virtual float getDefaultValue() const { return defaultValue; }
    // Keeps the value inside [min, max].
    virtual void bounceValue();
    // Control plus left button alone: value = default, the listener is told when that
    // changed it. True when it was such a click.
    virtual bool checkDefaultValue(int32_t buttons);

    virtual void setTag(int32_t val) { tag = val; }
    int32_t getTag() const { return tag; }
    virtual void setListener(CControlListener* val) { listener = val; }
    CControlListener* getListener() const { return listener; }

    // An edit gesture: the listener's controlBeginEdit/controlEndEdit and the frame's
    // beginEdit/endEdit with the tag.
    virtual void beginEdit();
    virtual void endEdit();

    // Source offset of the background bitmap.
    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }
    void copyBackOffset();

    // Value step of one wheel notch (default 0.1 of the range).
    void setWheelInc(float val) { wheelInc = val; }
    float getWheelInc() const { return wheelInc; }

    // Dirty: its own mark set, or value and old value differ.
    bool isDirty() const override;
    // true: force a redraw; false: the current value counts as drawn.
    void setDirty(bool state = true) override;
    bool isTypeOf(const char* type) const override;

  protected:
    CControlListener* listener = nullptr;
    int32_t tag = 0;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    float wheelInc = 0.1f;
    CPoint backOffset;
};

// A control the pointer drags (knobs, sliders): the press that begins an edit, the
// release that ends it, wheel notches and arrow keys that step the value.
class CDragControl : public CControl
{
  public:
    using CControl::CControl;

    // Ends the edit a press began.
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    // One notch moves the value by the wheel step (a tenth of it with Shift).
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;
    // Arrow keys step like the wheel.
    int32_t onKeyDown(CKeyCode& keyCode) override;

  protected:
    // The start of onMouseDown: a left press the listener does not take with its
    // modifiers begins an edit, and Control+left resets to the default and ends it
    // again. kMouseEventHandled when a drag starts (the edit is open), else what
    // onMouseDown answers.
    CMouseEventResult beginDrag(int32_t buttons);
    // Moves the value by delta, kept in range; a change reaches the listener inside
    // one edit gesture. For wheel notches and arrow keys.
    void stepValue(float delta);
    // The step an arrow key asks for: one wheel notch, a tenth of it with Shift;
    // 0 for any other key.
    float arrowKeyStep(const CKeyCode& keyCode) const;

    bool dragging = false;
};
