// The about box.
#include "controls/AboutBox.h"

#include <cstring>

#include "toolkit/Frame.h"

// Draws nothing and only decides which clicks the box takes. While value is nonzero hitTest claims
// every point, so a click anywhere reaches the box; unSplash sets value back to 0 and so ends that
// state.
CAboutBox::CAboutBox(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* bitmap,
                     const CRect& display, const CPoint& offset_)
    : CSplashScreen(size_, listener_, tag_, bitmap, display, offset_)
{
}

CAboutBox::~CAboutBox() = default;

void CAboutBox::draw(CDrawContext* /*context*/)
{
    setDirty(false);
}

bool CAboutBox::hitTest(const CPoint& where, const int32_t buttons)
{
    if (value != 0.0f)
        return true;
    return size.pointInside(where) && (buttons & kLButton) != 0;
}

void CAboutBox::unSplash()
{
    setDirty();
    value = 0.0f;
    // Takes down only the box's own view; a different view that is modal now stays.
    if (pParentFrame && modalView && pParentFrame->getModalView() == modalView)
        pParentFrame->setModalView(nullptr);
}

bool CAboutBox::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CAboutBox") == 0) || CSplashScreen::isTypeOf(type);
}
