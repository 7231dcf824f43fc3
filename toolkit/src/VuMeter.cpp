// Bitmap level meter.
#include "toolkit/VuMeter.h"

#include <algorithm>
#include <cstring>

#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"

// Draws a level from two bitmaps, the lit part from one and the rest from the other, split at a
// position rounded to whole steps. Each draw updates shownValue from the clamped value and, while
// it is still falling, marks the view dirty so that a later draw goes on from there. The setters
// swap bitmaps through exchangeReference, and the destructor forgets the ones still held.
CVuMeter::CVuMeter(const CRect& size_, CBitmap* on, CBitmap* off, int32_t nbLed_, int32_t style_)
    : CControl(size_, nullptr, 0, nullptr)
    , nbLed(nbLed_)
    , style(style_)
{
    setOnBitmap(on);
    setOffBitmap(off);
}

CVuMeter::~CVuMeter()
{
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
}

void CVuMeter::setOnBitmap(CBitmap* bitmap)
{
    exchangeReference(onBitmap, bitmap);
    setDirty();
}

void CVuMeter::setOffBitmap(CBitmap* bitmap)
{
    exchangeReference(offBitmap, bitmap);
    setDirty();
}

void CVuMeter::draw(CDrawContext* context)
{
    // Without an on bitmap nothing is drawn, not even the off bitmap, and shownValue stays as it
    // was.
    if (!onBitmap)
    {
        setDirty(false);
        return;
    }
    float v = std::clamp(value, vmin, vmax);
    // Rises at once, falls by at most the decrease step per draw.
    if (v < shownValue)
        v = std::max(v, shownValue - decreaseValue);
    shownValue = v;
    const float norm = vmax != vmin ? (v - vmin) / (vmax - vmin) : 0.0f;
    const int32_t steps = nbLed > 0 ? nbLed : 1;
    // Rounds to the nearest step: with nbLed 8 and norm 0.4, 3.2 + 0.5 truncates to 3, so quant is
    // 0.375 and an extent of 80 gives lit 30.
    const float quant = static_cast<float>(static_cast<int32_t>(steps * norm + 0.5f)) / steps;
    const bool horizontal = (style & kHorizontal) != 0;
    const CCoord extent = horizontal ? size.width() : size.height();
    const CCoord lit = static_cast<CCoord>(quant * extent);

    CRect onRect = size;
    CRect offRect = size;
    CPoint onSrc, offSrc;
    if (horizontal)
    {
        onRect.right = size.left + lit;
        offRect.left = onRect.right;
        offSrc = CPoint(lit, 0);
    }
    else
    {
        // The vertical meter fills from the bottom, so its source skips the unlit height: extent
        // 80 with lit 30 reads the on bitmap from y = 50.
        onRect.top = size.bottom - lit;
        offRect.bottom = onRect.top;
        onSrc = CPoint(0, extent - lit);
    }
    auto blit = [&](CBitmap* b, const CRect& r, const CPoint& src)
    {
        if (!b || r.isEmpty())
            return;
        if (bTransparencyEnabled)
            b->drawTransparent(context, r, src);
        else
            b->draw(context, r, src);
    };
    blit(offBitmap, offRect, offSrc);
    blit(onBitmap, onRect, onSrc);
    setDirty(false);
    // Still falling: draw again at the next idle.
    if (shownValue > std::clamp(value, vmin, vmax))
        CView::setDirty(true);
}

bool CVuMeter::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CVuMeter") == 0) || CControl::isTypeOf(type);
}

CView* CVuMeter::newCopy() const
{
    // The constructor goes through the setters, so the copy takes up both bitmaps itself.
    CVuMeter* m = new CVuMeter(size, onBitmap, offBitmap, nbLed, style);
    m->vmin = vmin;
    m->vmax = vmax;
    m->value = value;
    m->decreaseValue = decreaseValue;
    m->bTransparencyEnabled = bTransparencyEnabled;
    return m;
}
