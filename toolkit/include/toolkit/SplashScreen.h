// A click area that shows a bitmap over a display area as the frame's modal view;
// a click on the shown bitmap closes it again.
#pragma once

#include <cstdint>

#include "toolkit/Control.h"

class CSplashScreen;

// The shown bitmap: the frame's modal view while the splash is on.
class CSplashScreenView : public CView
{
  public:
    CSplashScreenView(const CRect& size, CSplashScreen* owner, CBitmap* bitmap, const CPoint& offset);
    void draw(CDrawContext* context) override;
    // A left click: the owner's unSplash, then its listener is told.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* type) const override;

  private:
    CSplashScreen* m_pOwner;
    CPoint m_offset;
};

class CSplashScreen : public CControl
{
  public:
    // toDisplay: the area the bitmap covers when on (frame coordinates); offset: source
    // offset into the bitmap.
    CSplashScreen(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                  const CRect& toDisplay, const CPoint& offset = CPoint(0, 0));
    ~CSplashScreen() override;

    // Draws nothing itself (the splash view shows the bitmap); clears the dirty mark.
    void draw(CDrawContext* context) override;
    // A left click: value 1, the splash view becomes modal, the listener is told.
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    // While on, every point hits; otherwise a left press inside the control.
    bool hitTest(const CPoint& where, const int32_t buttons = -1) override;
    bool isTypeOf(const char* type) const override;
    // Dirty, value 0, and the splash view leaves the frame when it is the modal view.
    virtual void unSplash();
    // Turns the splash on (as a click does, without the listener).
    virtual void splash();

    CSplashScreenView* getSplashView() const { return modalView; }
    const CRect& getDisplayArea() const { return toDisplay; }
    // The splash view's click: unSplash, then the listener.
    void splashViewClicked();

  protected:
    CRect toDisplay;
    CPoint offset;
    CSplashScreenView* modalView = nullptr;
};
