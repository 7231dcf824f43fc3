// Rotary knobs: CKnob draws a handle (bitmap or line) on a background at an angle
// that follows the value; CAnimKnob shows one frame of a vertical filmstrip.
#pragma once

#include <cstdint>

#include "toolkit/Control.h"

class CKnob : public CDragControl
{
  public:
    // offset: source offset into the background bitmap.
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint(0, 0));
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    // Left press: begins an edit; Control+left resets to the default (one change,
    // then the edit ends). Linear or circular drag by the frame's knob mode, Alt
    // switching between linear and circular. Circular takes the pointer's angle at
    // once; relative circular turns the value by as much as the pointer turns.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    void setMin(float val) override;
    void setMax(float val) override;

    // Angle of the value's minimum, radians counter-clockwise from 3 o'clock (5*pi/4).
    virtual void setStartAngle(float val);
    float getStartAngle() const { return startAngle; }
    // Angle swept from minimum to maximum; negative turns clockwise (-3*pi/2).
    virtual void setRangeAngle(float val);
    float getRangeAngle() const { return rangeAngle; }
    // Recomputes aCoef, bCoef and halfAngle from the angles and the range.
    virtual void compute();
    // The handle's point for the current value, relative to the control's top left.
    virtual void valueToPoint(CPoint& point) const;
    // The value a pointer at point (relative to the top left) stands for; points in
    // the gap count as the nearer end.
    virtual float valueFromPoint(CPoint& point) const;

    // Shift divides the drag speed by this (1.5).
    void setZoomFactor(float val) { zoomFactor = val; }
    float getZoomFactor() const { return zoomFactor; }
    // Distance of the line handle's end from the edge, pixels.
    void setInsetValue(CCoord val) { inset = val; }
    CCoord getInsetValue() const { return inset; }
    void setHandleBitmap(CBitmap* bitmap);
    CBitmap* getHandleBitmap() const { return pHandle; }
    void setColorHandle(const CColor& color) { colorHandle = color; }
    void setColorShadowHandle(const CColor& color) { colorShadowHandle = color; }

    // Pixels of a full-range linear drag (200).
    static constexpr float kLinearRange = 200.0f;

  protected:
    virtual void drawHandle(CDrawContext* context);

    CPoint offset;
    CBitmap* pHandle = nullptr;
    float startAngle;
    float rangeAngle;
    float halfAngle = 0.0f;
    float aCoef = 0.0f;
    float bCoef = 0.0f;
    float zoomFactor = 1.5f;
    CCoord inset = 3;
    CColor colorHandle = kWhiteCColor;
    CColor colorShadowHandle = kGreyCColor;

    // Drag state.
    CPoint firstPoint;
    CPoint lastPoint;
    float startValue = 0.0f;
    float entryValue = 0.0f;
    float dragCoef = 0.0f;
    int32_t dragButtons = 0;
    bool modeLinear = false;
    bool modeRelative = false; // circular, moving by the pointer's turn instead of jumping
};

class CAnimKnob : public CKnob
{
  public:
    // A filmstrip of subPixmaps frames, each heightOfOneImage pixels high.
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    ~CAnimKnob() override;

    // Frame round(value * (subPixmaps - 1)) of the normalised value, drawn
    // transparently when transparency is on.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    void setNumSubPixmaps(int32_t val) { subPixmaps = val; }
    int32_t getNumSubPixmaps() const { return subPixmaps; }
    void setHeightOfOneImage(CCoord val) { heightOfOneImage = val; }
    CCoord getHeightOfOneImage() const { return heightOfOneImage; }
    // Frames run from the bottom of the strip up.
    void setInverseBitmap(bool val) { bInverseBitmap = val; }
    // The frame shown for the current value.
    int32_t currentFrame() const;

  protected:
    int32_t subPixmaps;
    CCoord heightOfOneImage;
    bool bInverseBitmap = false;
};
