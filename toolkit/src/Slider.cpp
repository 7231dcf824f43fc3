// Sliders.
#include "toolkit/Slider.h"

#include <algorithm>
#include <cstring>

#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

CSlider::CSlider(const CRect& size_, CControlListener* listener_, int32_t tag_, CCoord minPos_,
                 CCoord maxPos_, CBitmap* handle, CBitmap* background, const CPoint& offset_, int32_t style_)
    : CDragControl(size_, listener_, tag_, background)
    , offset(offset_)
    , style(style_)
    , minPos(minPos_)
    , maxPos(maxPos_)
{
    setHandle(handle);
    if (maxPos < minPos)
        std::swap(minPos, maxPos);
}

CSlider::~CSlider()
{
    if (pHandle)
        pHandle->forget();
}

void CSlider::setHandle(CBitmap* handle)
{
    exchangeReference(pHandle, handle);
    widthOfHandle = handle ? handle->getWidth() : 0;
    heightOfHandle = handle ? handle->getHeight() : 0;
    setDirty();
}

namespace
{
// The start is the end with the smaller coordinate, left or top. kHorizontal is tested first, so
// it decides if both orientation bits are set.
bool minAtStart(int32_t style)
{
    // Horizontal: minimum at the left unless kRight; vertical: at the bottom unless kTop.
    if (style & kHorizontal)
        return !(style & kRight);
    return (style & kTop) != 0;
}
} // namespace

CCoord CSlider::handlePosition() const
{
    // An empty value range would divide by zero; the handle then rests at the minimum.
    float norm = vmax != vmin ? (value - vmin) / (vmax - vmin) : 0.0f;
    norm = std::clamp(norm, 0.0f, 1.0f);
    const float travel = static_cast<float>(maxPos - minPos);
    // Adding a half rounds to the nearest position. With limits 10 and 110 and a value of 0.25 in
    // 0 to 1, delta is 25: the handle sits at 35 with the minimum at the start, or at 85 with it
    // at the end.
    const CCoord delta = static_cast<CCoord>(norm * travel + 0.5f);
    return minAtStart(style) ? minPos + delta : maxPos - delta;
}

float CSlider::valueAt(CCoord pos) const
{
    const CCoord travel = maxPos - minPos;
    // With no room to move, each position means the minimum, and the division below is avoided.
    if (travel <= 0)
        return vmin;
    // Positions beyond the limits count as the nearer limit. With limits 10 and 110, position 35
    // gives 0.25, or 0.75 after the flip for a minimum at the end.
    float norm = static_cast<float>(std::clamp(pos, minPos, maxPos) - minPos) / static_cast<float>(travel);
    if (!minAtStart(style))
        norm = 1.0f - norm;
    return vmin + norm * (vmax - vmin);
}

void CSlider::draw(CDrawContext* context)
{
    drawBackgroundBitmap(context, size, offset);
    if (pHandle)
    {
        const CCoord pos = handlePosition();
        CRect r;
        if (style & kHorizontal)
        {
            r.left = pos;
            r.top = size.top + (size.height() - heightOfHandle) / 2;
        }
        else
        {
            r.left = size.left + (size.width() - widthOfHandle) / 2;
            r.top = pos;
        }
        r.right = r.left + widthOfHandle;
        r.bottom = r.top + heightOfHandle;
        if (bDrawTransparentEnabled)
            pHandle->drawTransparent(context, r);
        else
            pHandle->draw(context, r);
    }
    setDirty(false);
}

CMouseEventResult CSlider::onMouseDown(CPoint& where, const int32_t& buttons)
{
    if (const CMouseEventResult pressed = beginDrag(buttons); pressed != kMouseEventHandled)
        return pressed;
    const CCoord c = (style & kHorizontal) ? where.h : where.v;
    const CCoord handleLen = (style & kHorizontal) ? widthOfHandle : heightOfHandle;
    const CCoord pos = handlePosition();
    const float before = value;
    if (c >= pos && c < pos + handleLen)
        grabOffset = c - pos;
    else if (bFreeClick)
    {
        grabOffset = handleLen / 2;
        value = valueAt(c - grabOffset);
        bounceValue();
    }
    else
    {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    dragging = true;
    lastPos = c;
    if (listener && value != before)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

CMouseEventResult CSlider::onMouseMoved(CPoint& where, const int32_t& buttons)
{
    if (!dragging)
        return kMouseEventNotHandled;
    // The drag stays open, since only onMouseUp ends it together with its edit; the value just
    // does not move.
    if (!(buttons & kLButton) || !bMouseEnabled)
        return kMouseEventHandled;
    const CCoord c = (style & kHorizontal) ? where.h : where.v;
    const float before = value;
    if (buttons & kShift)
    {
        // Fine mode: the pointer moves zoomFactor times as far as the handle.
        const CCoord travel = maxPos - minPos;
        if (travel > 0)
        {
            // Moving towards larger coordinates must lower the value when the minimum lies at the
            // end. With travel 100, zoomFactor 10 and a range of 0 to 1, 5 pixels change the value
            // by 0.005.
            const float dir = minAtStart(style) ? 1.0f : -1.0f;
            value += dir * static_cast<float>(c - lastPos) * (vmax - vmin) / (travel * zoomFactor);
        }
        // The handle may no longer sit under the pointer's grab point.
        grabOffset = c - handlePosition();
    }
    else
        value = valueAt(c - grabOffset);
    bounceValue();
    // Kept up to date in normal mode too, so that pressing shift in mid-drag measures only from
    // here.
    lastPos = c;
    if (listener && value != before)
        listener->valueChanged(this);
    return kMouseEventHandled;
}

bool CSlider::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CSlider") == 0) || CDragControl::isTypeOf(type);
}

CView* CSlider::newCopy() const
{
    // The constructor goes through setHandle, so the copy holds its own reference to the handle
    // bitmap. A drag in progress is not copied.
    CSlider* s = new CSlider(size, listener, tag, minPos, maxPos, pHandle, pBackground, offset, style);
    s->vmin = vmin;
    s->vmax = vmax;
    s->value = value;
    s->defaultValue = defaultValue;
    s->wheelInc = wheelInc;
    s->zoomFactor = zoomFactor;
    s->bDrawTransparentEnabled = bDrawTransparentEnabled;
    s->bFreeClick = bFreeClick;
    s->bTransparencyEnabled = bTransparencyEnabled;
    s->bMouseEnabled = bMouseEnabled;
    return s;
}

// Drops the vertical bits and forces kHorizontal, whatever the caller passed; kLeft and kRight
// survive because kRight sets the direction.
CHorizontalSlider::CHorizontalSlider(const CRect& size_, CControlListener* listener_, int32_t tag_,
                                     CCoord minPos_, CCoord maxPos_, CBitmap* handle, CBitmap* background,
                                     const CPoint& offset_, int32_t style_)
    : CSlider(size_, listener_, tag_, minPos_, maxPos_, handle, background, offset_,
              (style_ & ~(kVertical | kTop | kBottom)) | kHorizontal)
{
}

bool CHorizontalSlider::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CHorizontalSlider") == 0) || CSlider::isTypeOf(type);
}

// The mirror case: kTop survives because it puts the minimum at the top.
CVerticalSlider::CVerticalSlider(const CRect& size_, CControlListener* listener_, int32_t tag_,
                                 CCoord minPos_, CCoord maxPos_, CBitmap* handle, CBitmap* background,
                                 const CPoint& offset_, int32_t style_)
    : CSlider(size_, listener_, tag_, minPos_, maxPos_, handle, background, offset_,
              (style_ & ~(kHorizontal | kLeft | kRight)) | kVertical)
{
}

bool CVerticalSlider::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CVerticalSlider") == 0) || CSlider::isTypeOf(type);
}
