// A level meter drawn from an "on" and an "off" bitmap, quantised to nbLed steps.
#pragma once

#include <cstdint>

#include "toolkit/Control.h"
#include "toolkit/Slider.h"

class CVuMeter : public CControl
{
  public:
    // style: kVertical (rising from the bottom) or kHorizontal (from the left).
    CVuMeter(const CRect& size, CBitmap* onBitmap, CBitmap* offBitmap, int32_t nbLed,
             int32_t style = kVertical);
    ~CVuMeter() override;

    // The value falls by at most the decrease step per draw (0.1); rises at once.
    void setDecreaseStepValue(float val) { decreaseValue = val; }
    float getDecreaseStepValue() const { return decreaseValue; }
    void setOnBitmap(CBitmap* bitmap);
    void setOffBitmap(CBitmap* bitmap);
    CBitmap* getOnBitmap() const { return onBitmap; }
    CBitmap* getOffBitmap() const { return offBitmap; }
    void setNbLed(int32_t val) { nbLed = val; }
    int32_t getNbLed() const { return nbLed; }

    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

  protected:
    CBitmap* onBitmap = nullptr;
    CBitmap* offBitmap = nullptr;
    int32_t nbLed;
    int32_t style;
    float decreaseValue = 0.1f;
    float shownValue = 0.0f;
};
