// Sliders: a handle bitmap that travels over a background between two positions.
#pragma once

#include <cstdint>

#include "toolkit/Control.h"

enum CSliderStyle : int32_t
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kLeft = 1 << 2,   // horizontal: minimum at the left
    kRight = 1 << 3,  // horizontal: minimum at the right
    kTop = 1 << 4,    // vertical: minimum at the top
    kBottom = 1 << 5, // vertical: minimum at the bottom
};

class CSlider : public CDragControl
{
  public:
    // minPos, maxPos: the handle's left (horizontal) or top (vertical) edge at the two
    // ends of its travel, in container coordinates. offset: source offset into the
    // background bitmap.
    CSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos,
            CBitmap* handle, CBitmap* background, const CPoint& offset, int32_t style);
    ~CSlider() override;

    void draw(CDrawContext* context) override;
    // A press on the handle drags it; elsewhere the handle jumps there first
    // (free click). Control+left resets to the default.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    void setDrawTransparentHandle(bool val) { bDrawTransparentEnabled = val; }
    bool getDrawTransparentHandle() const { return bDrawTransparentEnabled; }
    void setFreeClick(bool val) { bFreeClick = val; }
    void setHandle(CBitmap* handle);
    CBitmap* getHandle() const { return pHandle; }
    // Shift slows dragging by this factor (10).
    void setZoomFactor(float val) { zoomFactor = val; }
    int32_t getStyle() const { return style; }
    // The handle's left/top edge for the current value (container coordinates).
    CCoord handlePosition() const;

  protected:
    float valueAt(CCoord pos) const;

    CPoint offset;
    CBitmap* pHandle = nullptr;
    int32_t style;
    CCoord minPos;
    CCoord maxPos;
    CCoord widthOfHandle = 0;
    CCoord heightOfHandle = 0;
    float zoomFactor = 10.0f;
    bool bDrawTransparentEnabled = true;
    bool bFreeClick = true;

    // Drag state.
    CCoord grabOffset = 0;
    CCoord lastPos = 0;
};

class CHorizontalSlider : public CSlider
{
  public:
    CHorizontalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos,
                      CCoord maxPos, CBitmap* handle, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0), int32_t style = kLeft);
    bool isTypeOf(const char* type) const override;
};

class CVerticalSlider : public CSlider
{
  public:
    CVerticalSlider(const CRect& size, CControlListener* listener, int32_t tag, CCoord minPos, CCoord maxPos,
                    CBitmap* handle, CBitmap* background, const CPoint& offset = CPoint(0, 0),
                    int32_t style = kBottom);
    bool isTypeOf(const char* type) const override;
};
