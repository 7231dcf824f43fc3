// Rotary knobs.
#include "toolkit/Knob.h"

#include <cmath>
#include <cstring>

#include "standardLib/MathConstants.h"
#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

namespace
{
using standardLib::kPiF;
constexpr float kTwoPi = 2.0f * kPiF;
} // namespace

// Angles are in radians, counted counter-clockwise from the right as in mathematics. The defaults
// start at 225 degrees, lower left, and the negative range of 270 degrees runs clockwise to the
// lower right, leaving a gap of 90 degrees at the bottom.
CKnob::CKnob(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* background,
             CBitmap* handle, const CPoint& offset_)
    : CDragControl(size_, listener_, tag_, background)
    , offset(offset_)
    , startAngle(5.0f * kPiF / 4.0f)
    , rangeAngle(-3.0f * kPiF / 2.0f)
{
    setHandleBitmap(handle);
    // The coefficients must exist before the first draw, as valueToPoint() divides by aCoef.
    compute();
}

CKnob::~CKnob()
{
    if (pHandle)
        pHandle->forget();
}

// The destructor calls forget() on the bitmap kept here. A null bitmap is allowed: drawHandle()
// then draws a line instead.
void CKnob::setHandleBitmap(CBitmap* bitmap)
{
    exchangeReference(pHandle, bitmap);
    setDirty();
}

void CKnob::setMin(float val)
{
    vmin = val;
    compute();
}

void CKnob::setMax(float val)
{
    vmax = val;
    compute();
}

void CKnob::setStartAngle(float val)
{
    startAngle = val;
    compute();
}

void CKnob::setRangeAngle(float val)
{
    rangeAngle = val;
    compute();
}

// Must run after each change of vmin, vmax, startAngle or rangeAngle, which is why the setters end
// with it. With 0..1 and the default angles, aCoef is about -0.212, bCoef about 0.833 and
// halfAngle 45 degrees, half of the gap.
void CKnob::compute()
{
    // value = aCoef * angle + bCoef; a zero range angle would divide by zero.
    const float range = rangeAngle != 0.0f ? rangeAngle : -3.0f * kPiF / 2.0f;
    aCoef = (vmax - vmin) / range;
    bCoef = vmin - aCoef * startAngle;
    halfAngle = (kTwoPi - std::fabs(range)) / 2.0f;
    setDirty();
}

// Inverts the line set up in compute(). The point is relative to the view's own corner, not to the
// frame. With the defaults, value 0.5 gives 90 degrees, so the point lies at the top centre, inset
// pixels below the edge.
void CKnob::valueToPoint(CPoint& point) const
{
    // aCoef is zero when vmin equals vmax; the handle then rests at the start angle.
    const float alpha = aCoef != 0.0f ? (value - bCoef) / aCoef : startAngle;
    const float rx = size.width() / 2.0f;
    const float ry = size.height() / 2.0f;
    point.h = static_cast<CCoord>(std::lround(rx + std::cos(alpha) * (rx - inset)));
    point.v = static_cast<CCoord>(std::lround(ry - std::sin(alpha) * (ry - inset)));
}

// Takes a point relative to the view's corner, so callers subtract size.left and size.top first.
// With the defaults and 0..1, a pointer straight to the right has alpha 0 and d 225 degrees, which
// gives 225 / 270 = 0.83. In the gap, d of 300 degrees gives vmax and 340 gives vmin.
float CKnob::valueFromPoint(CPoint& point) const
{
    const float dx = point.h - size.width() / 2.0f;
    // Screen coordinates grow downwards, the angle counts upwards, hence the swapped order.
    const float dy = size.height() / 2.0f - point.v;
    const float alpha = std::atan2(dy, dx);
    const float range = rangeAngle != 0.0f ? rangeAngle : -3.0f * kPiF / 2.0f;
    // Angle travelled from the start in the range's direction, in [0, 2*pi).
    float d = range < 0.0f ? startAngle - alpha : alpha - startAngle;
    d = std::fmod(d, kTwoPi);
    if (d < 0.0f)
        d += kTwoPi;
    const float absRange = std::fabs(range);
    if (d <= absRange)
        return vmin + d / absRange * (vmax - vmin);
    // In the gap: the nearer end.
    return d < absRange + halfAngle ? vmax : vmin;
}

void CKnob::draw(CDrawContext* context)
{
    drawBackgroundBitmap(context, size, offset);
    drawHandle(context);
    // Clears the mark that setters such as setMin() and compute() leave.
    setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context)
{
    CPoint where;
    valueToPoint(where);
    if (pHandle)
    {
        const CCoord w = pHandle->getWidth();
        const CCoord h = pHandle->getHeight();
        // The handle's centre goes on the computed point; size.left and size.top turn it into
        // frame coordinates.
        CRect r(size.left + where.h - w / 2, size.top + where.v - h / 2, 0, 0);
        r.right = r.left + w;
        r.bottom = r.top + h;
        pHandle->drawTransparent(context, r);
        return;
    }
    CPoint origin(size.left + size.width() / 2, size.top + size.height() / 2);
    where.offset(size.left, size.top);
    const CColor old = context->getFrameColor();
    context->setFrameColor(colorShadowHandle);
    // Two shadow lines, one pixel to the left and one below, come first so that the handle line
    // lies on top of them.
    context->drawLine(CPoint(origin.h - 1, origin.v), CPoint(where.h - 1, where.v));
    context->drawLine(CPoint(origin.h, origin.v + 1), CPoint(where.h, where.v + 1));
    context->setFrameColor(colorHandle);
    context->drawLine(origin, where);
    // The context is shared with whatever is drawn next, so its frame colour is put back.
    context->setFrameColor(old);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const int32_t& buttons)
{
    if (const CMouseEventResult pressed = beginDrag(buttons); pressed != kMouseEventHandled)
        return pressed;
    dragging = true;
    firstPoint = where;
    lastPoint = where;
    dragButtons = buttons;
    const int32_t mode = pParentFrame ? pParentFrame->getKnobMode() : kCircularMode;
    // Alt swaps the behaviour: linear mode turns circular, and either circular mode turns linear.
    // Without a frame the knob is circular.
    modeLinear = (mode == kLinearMode) != ((buttons & kAlt) != 0);
    if (modeLinear)
    {
        entryValue = value;
        // Value change per pixel: kLinearRange pixels cover the whole range, and Shift stretches
        // that distance by zoomFactor.
        dragCoef = (vmax - vmin) / (kLinearRange * ((buttons & kShift) ? zoomFactor : 1.0f));
        return kMouseEventHandled;
    }
    CPoint local(where.h - size.left, where.v - size.top);
    modeRelative = mode == kRelativCircularMode && !(buttons & kAlt);
    if (modeRelative)
    {
        // The value stays; turning the pointer turns it.
        startValue = valueFromPoint(local);
        return kMouseEventHandled;
    }
    // Circular: the pointer's angle is the value from the press on.
    const float before = value;
    value = valueFromPoint(local);
    bounceValue();
    startValue = value;
    if (listener && value != before)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const int32_t& buttons)
{
    if (!dragging)
        return kMouseEventNotHandled;
    // A move without the left button, or with the mouse disabled, is swallowed but leaves the
    // value alone.
    if (!(buttons & kLButton) || !bMouseEnabled)
        return kMouseEventHandled;
    const float before = value;
    if (modeLinear)
    {
        // Pixels of a scaled editor count as pixels at 100 %.
        const float scale = pParentFrame ? pParentFrame->getScale() : 1.0f;
        // Up and right both raise the value. The distance counts from the press, so rounding does
        // not add up over many moves. 10 pixels up and 5 to the right give 15, or 10 at scale 1.5.
        const float diff = static_cast<float>((firstPoint.v - where.v) + (where.h - firstPoint.h)) / scale;
        if ((buttons & kShift) != (dragButtons & kShift))
        {
            // Zoom changed mid-drag: keep the value where it is.
            const float coef = (vmax - vmin) / (kLinearRange * ((buttons & kShift) ? zoomFactor : 1.0f));
            // The value before and after the switch must agree at the current distance. With diff
            // 50 and a coefficient going from 0.01 to 0.001, entryValue grows by 0.45 and the drag
            // part falls from 0.5 to 0.05.
            entryValue += diff * (dragCoef - coef);
            dragCoef = coef;
            dragButtons = buttons;
        }
        value = entryValue + diff * dragCoef;
        bounceValue();
    }
    else if (modeRelative)
    {
        CPoint local(where.h - size.left, where.v - size.top);
        const float v = valueFromPoint(local);
        const float delta = v - startValue;
        // A step through the gap is no turn.
        if (std::fabs(delta) <= (vmax - vmin) / 2.0f)
        {
            value += delta;
            bounceValue();
        }
        // Updated even when the step was ignored, so the next step counts from the pointer's new
        // place. In 0..1, a jump from 0.95 to 0.05 changes nothing, and turning on from there
        // works at once.
        startValue = v;
    }
    else
    {
        CPoint local(where.h - size.left, where.v - size.top);
        float v = valueFromPoint(local);
        // Half the range tells a jump from a turn. In 0..1, going from 0.95 to 0.1 is a drop of
        // 0.85, so the value sticks at 1 until the pointer is back at 0.5 or above.
        const float half = (vmax - vmin) / 2.0f;
        // A pointer swept through the gap stays at the end it came from.
        if (startValue - v > half)
            v = vmax;
        else if (v - startValue > half)
            v = vmin;
        value = v;
        startValue = value;
        bounceValue();
    }
    lastPoint = where;
    if (listener && value != before)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

bool CKnob::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CKnob") == 0) || CDragControl::isTypeOf(type);
}

// Fields the constructor does not take are set directly, without the setters, so compute() has to
// follow once they are all in place.
CView* CKnob::newCopy() const
{
    CKnob* k = new CKnob(size, listener, tag, pBackground, pHandle, offset);
    k->vmin = vmin;
    k->vmax = vmax;
    k->value = value;
    k->defaultValue = defaultValue;
    k->wheelInc = wheelInc;
    k->startAngle = startAngle;
    k->rangeAngle = rangeAngle;
    k->zoomFactor = zoomFactor;
    k->inset = inset;
    k->colorHandle = colorHandle;
    k->colorShadowHandle = colorShadowHandle;
    k->bTransparencyEnabled = bTransparencyEnabled;
    k->bMouseEnabled = bMouseEnabled;
    k->compute();
    return k;
}

// ---- CAnimKnob ----

CAnimKnob::CAnimKnob(const CRect& size_, CControlListener* listener_, int32_t tag_, int32_t subPixmaps_,
                     CCoord heightOfOneImage_, CBitmap* background, const CPoint& offset_)
    : CKnob(size_, listener_, tag_, background, nullptr, offset_)
    , subPixmaps(subPixmaps_)
    , heightOfOneImage(heightOfOneImage_)
{
    // There is no handle to keep away from the edge; the picture itself shows the position.
    inset = 0;
}

CAnimKnob::~CAnimKnob() = default;

// Maps the value to an image index from 0 to subPixmaps - 1, rounded to the nearest. With 11
// images, a value at 0.34 of the range gives 3.4 + 0.5, cut to 3; with bInverseBitmap it is 10 - 3
// = 7.
int32_t CAnimKnob::currentFrame() const
{
    if (subPixmaps <= 1)
        return 0;
    // An empty range would divide by zero, so it shows the first position.
    float norm = vmax != vmin ? (value - vmin) / (vmax - vmin) : 0.0f;
    if (!(norm > 0.0f)) // also NaN
        norm = 0.0f;
    if (norm > 1.0f)
        norm = 1.0f;
    int32_t frame = static_cast<int32_t>(norm * (subPixmaps - 1) + 0.5f);
    if (frame > subPixmaps - 1)
        frame = subPixmaps - 1;
    return bInverseBitmap ? subPixmaps - 1 - frame : frame;
}

void CAnimKnob::draw(CDrawContext* context)
{
    // The images are stacked vertically in one bitmap, so the index moves the source offset down:
    // image 3 at a height of 40 adds 120.
    drawBackgroundBitmap(context, size, CPoint(offset.h, offset.v + currentFrame() * heightOfOneImage));
    setDirty(false);
}

bool CAnimKnob::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CAnimKnob") == 0) || CKnob::isTypeOf(type);
}

CView* CAnimKnob::newCopy() const
{
    CAnimKnob* k = new CAnimKnob(size, listener, tag, subPixmaps, heightOfOneImage, pBackground, offset);
    k->vmin = vmin;
    k->vmax = vmax;
    k->value = value;
    k->defaultValue = defaultValue;
    k->wheelInc = wheelInc;
    k->bInverseBitmap = bInverseBitmap;
    k->bTransparencyEnabled = bTransparencyEnabled;
    k->bMouseEnabled = bMouseEnabled;
    k->compute();
    return k;
}
