// Splash screen and its modal view.
#include "toolkit/SplashScreen.h"

#include <cstring>

#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

// An invisible hot area that, when clicked, shows a bitmap as the frame's modal view until that
// view is clicked in turn. The control creates the modal view once, reuses it for each showing and
// releases it at the end. The view keeps a plain pointer back to its owner and reports clicks
// through splashViewClicked. The control's value is 1 while the splash is up and 0 otherwise, and
// the listener is told after both changes.
CSplashScreenView::CSplashScreenView(const CRect& size_, CSplashScreen* owner, CBitmap* bitmap,
                                     const CPoint& offset)
    : CView(size_)
    , m_pOwner(owner)
    , m_offset(offset)
{
    if (bitmap)
        setBackground(bitmap);
}

void CSplashScreenView::draw(CDrawContext* context)
{
    if (pBackground)
        pBackground->draw(context, size, m_offset);
    setDirty(false);
}

CMouseEventResult CSplashScreenView::onMouseDown(CPoint&, const int32_t& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    if (m_pOwner)
        m_pOwner->splashViewClicked();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CSplashScreenView::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CSplashScreenView") == 0) || CView::isTypeOf(type);
}

CSplashScreen::CSplashScreen(const CRect& size_, CControlListener* listener_, int32_t tag_,
                             CBitmap* background, const CRect& display, const CPoint& offset_)
    : CControl(size_, listener_, tag_, background)
    , toDisplay(display)
    , offset(offset_)
{
    toDisplay.normalize();
    // The display rectangle is normalized first, so the stored copy and the view's own size agree.
    modalView = new CSplashScreenView(toDisplay, this, background, offset);
}

CSplashScreen::~CSplashScreen()
{
    // The frame must let go of the view before its reference is dropped, or it could be left with
    // a dangling pointer.
    if (pParentFrame && pParentFrame->getModalView() == modalView)
        pParentFrame->setModalView(nullptr);
    modalView->forget();
}

void CSplashScreen::draw(CDrawContext*)
{
    // Nothing is painted in the control's own area; only the dirty flag is cleared.
    setDirty(false);
}

CMouseEventResult CSplashScreen::onMouseDown(CPoint&, const int32_t& buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventNotHandled;
    // Runs before the listener is told, so the listener reads a value of 1.
    splash();
    if (listener)
        listener->valueChanged(this);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

bool CSplashScreen::hitTest(const CPoint& where, const int32_t buttons)
{
    // While the splash is up, every point counts as a hit.
    if (value != 0.0f)
        return true;
    // Otherwise the point must lie in the mouse area and the left button be down. A value of -1
    // stands for a query without buttons, as getViewAt makes.
    return CView::hitTest(where, buttons) && (buttons == -1 || (buttons & kLButton));
}

void CSplashScreen::splash()
{
    value = 1.0f;
    if (pParentFrame)
        pParentFrame->setModalView(modalView);
    setDirty();
}

void CSplashScreen::unSplash()
{
    setDirty();
    value = 0.0f;
    // Another view may have become modal in the meantime; only our own is taken down.
    if (pParentFrame && pParentFrame->getModalView() == modalView)
        pParentFrame->setModalView(nullptr);
}

void CSplashScreen::splashViewClicked()
{
    // The value is back to 0 before the listener hears of it.
    unSplash();
    if (listener)
        listener->valueChanged(this);
}

bool CSplashScreen::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CSplashScreen") == 0) || CControl::isTypeOf(type);
}
