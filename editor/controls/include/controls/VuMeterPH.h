// A bitmap level meter with release ballistics and a held peak marker. The lit part
// comes from the on bitmap, the rest from the off bitmap (both the size of the
// control); the level is quantised to nbLed steps. Time comes from the platform's
// millisecond clock (platform::tickCountMs), read at every draw.
// Drawing on the window thread; setValue only stores (any thread).
#pragma once

#include <cstdint>

#include "toolkit/Control.h"

class CVuMeterPH : public CControl
{
  public:
    // Meter styles; any other value is vertical, rising from the bottom. The toolkit's
    // kHorizontal (1) is thus the meter from the left, its kVertical (2) vertical.
    static constexpr int32_t kStyleFromLeft = 1;
    static constexpr int32_t kStyleFromRight = 16;

    // No listener, tag 0, range 0..1. The bitmaps are remembered (null: none).
    CVuMeterPH(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed, int32_t style);
    ~CVuMeterPH() override;
    CVuMeterPH(const CVuMeterPH&) = delete;
    CVuMeterPH& operator=(const CVuMeterPH&) = delete;

    // Applies the ballistics for the time since the previous draw, then draws the
    // unlit part, the lit part and the peak marker. Nothing without an on bitmap.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // The level (0..1), through the map table when one is set.
    void setValue(float val) override;

    // count (output, input) pairs, inputs falling; ignored when count is not in
    // 1..nbLed. Turns mapping on.
    virtual void setMap(const float* pairs, int32_t count);
    // Factors per second by which the shown level (release) and a held peak after the
    // hold time (peakRelease) may fall, and the hold time in seconds. A value that is
    // not above 0 gives its default: 0.5, 0.707, 1.0.
    virtual void setBallistics(float release, float peakRelease, float holdTime);
    // A level through the map table, interpolating linearly on the inputs.
    virtual float mapValue(float val) const;
    // Value, shown level, peak, clock reading and peak age back to 0.
    virtual void resetMeter();
    // Peak marker on or off; clears the peak.
    virtual void setPeakHold(bool on);
    // Draws now.
    virtual void redraw(CDrawContext* context);
    using CView::redraw;
    // Seconds since the previous call (by the platform clock); stores the reading.
    virtual float elapsedSeconds();

    float getPeak() const { return m_fPeak; }
    // The level shown by the previous draw.
    float getShownLevel() const { return oldValue; }
    CBitmap* getOnBitmap() const { return onBitmap; }
    CBitmap* getOffBitmap() const { return offBitmap; }
    int32_t getNbLed() const { return nbLed; }
    int32_t getStyle() const { return style; }

  protected:
    // Pixels lit for level u along an extent of that many pixels.
    CCoord quantize(float u, CCoord extent) const;

    CBitmap* onBitmap = nullptr;
    CBitmap* offBitmap = nullptr;
    int32_t m_nLastClock = 0;
    int32_t nbLed;
    int32_t m_nMapCount;
    int32_t style;
    float m_fPeak = 0.0f;
    float m_fPeakAge = 0.0f;
    bool m_bPeakHold = true;
    bool m_bUseMap = false;
    float m_fHoldTime = 1.0f;
    float m_fRelease = 0.5f;
    float m_fPeakRelease = 0.707f;
    // nbLed + 1 (output, input) pairs.
    float* m_pMap = nullptr;
    CRect rectOn;
    CRect rectOff;
    CRect rectPeak;
};
