// Knobs whose pointer follows the logarithm of the value, so that the lower part of
// the range gets more travel. CLogKnob draws like the toolkit knob; CAnimLogKnob
// shows one frame of a vertical filmstrip.
//
// The knob stores its position (what the angle follows linearly) in the toolkit's
// value field; setValue/getValue and the old and default values speak the external
// value (for the editor: a normalised parameter value). Both lie in [min, max]:
//   position p = log_b(b^min + (x - min) (b^max - b^min) / (max - min))
//   value    x = (b^p - b^min) (max - min) / (b^max - b^min) + min
// Window thread, except setValue, which only stores (any thread).
#pragma once

#include <cstdint>

#include "toolkit/Knob.h"

class CLogKnob : public CKnob
{
  public:
    // base: logarithm base b; 1 or less (or not a number) becomes 2.
    CLogKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
             const CPoint& offset = CPoint(0, 0), float base = 2.0f);
    ~CLogKnob() override;

    // Press: begins an edit gesture; Control plus left button alone moves to the
    // default (the listener hears of it when that changed the knob).
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // Ends the edit gesture.
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    // Drag: linear (200 pixels full range, 200 x zoom factor with Shift) or circular
    // (the pointer's angle, without jumping through the gap), by the frame's knob
    // mode with Alt switching to the other.
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    // External value, clamped to [min, max].
    void setValue(float val) override;
    float getValue() const override;
    // New range; the mapping and the angle coefficients follow.
    void setMin(float val) override;
    void setMax(float val) override;
    void setOldValue(float val) override;
    float getOldValue() const override;
    void setDefaultValue(float val) override;
    float getDefaultValue() const override;

    // New base (1 or less becomes 2), keeping the external value and default.
    virtual void setBase(float base);
    float getBase() const { return m_fBase; }
    // External value to knob position and back.
    virtual float toPosition(float val) const;
    virtual float toValue(float position) const;

    // Pixels of a full-range linear drag without Shift.
    static constexpr float kFullScaleDrag = 200.0f;

  protected:
    // b^min, the scale k and 1/k from base and range.
    void computeMapping();
    // Range, values, angles, look and drag state into a fresh copy.
    void copyStateTo(CLogKnob* copy) const;

    // Drag state: the previous event and the press that started the drag.
    CPoint lastPoint;
    CPoint firstPoint;
    float m_fBase = 2.0f;
    float m_fInvLogBase = 0.0f; // 1 / log10(b)
    float m_fScale = 0.0f;      // k = (max - min) / (b^max - b^min)
    float m_fInvScale = 0.0f;   // 1 / k
    float m_fBaseMin = 1.0f;    // b^min
};

class CAnimLogKnob : public CLogKnob
{
  public:
    // A filmstrip of frameCount frames, each frameHeight pixels high, top to bottom.
    CAnimLogKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t frameCount,
                 CCoord frameHeight, CBitmap* filmstrip, const CPoint& offset = CPoint(0, 0),
                 float base = 2.0f);
    ~CAnimLogKnob() override;

    // The frame of the position (0 at min, the last at max), transparently when the
    // control's transparency is on; clears the dirty mark.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    int32_t getFrameCount() const { return m_nFrames; }
    CCoord getFrameHeight() const { return m_nFrameHeight; }
    // Source row of the frame drawn for the current position, pixels.
    CCoord frameOffset() const;

  protected:
    int32_t m_nFrames;
    CCoord m_nFrameHeight;
};
