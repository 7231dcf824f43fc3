// Logarithmic knobs: the mapping between external value and knob position, the drag
// handling, and the filmstrip frame choice.
#include "controls/LogKnob.h"

#include <cmath>
#include <cstring>

#include "toolkit/Bitmap.h"
#include "toolkit/Frame.h"

namespace
{

// Keeps log10(base) above 0, so its reciprocal can be taken and the mapping rises with the value.
float validBase(float base)
{
    // Also catches a base that is not a number.
    return base > 1.0f ? base : 2.0f;
}

} // namespace

CLogKnob::CLogKnob(const CRect& size_, CControlListener* listener_, int32_t tag_, CBitmap* background,
                   CBitmap* handle, const CPoint& offset_, float base)
    : CKnob(size_, listener_, tag_, background, handle, offset_)
{
    m_fBase = validBase(base);
    m_fInvLogBase = 1.0f / std::log10(m_fBase);
    computeMapping();
    compute();
    setDirty();
}

CLogKnob::~CLogKnob() = default;

// Needs m_fBase, vmin and vmax in place, so it runs after each change to one of them. With base 2
// and range 0..1, b^min is 1, the span is 1 and the scale is 1.
void CLogKnob::computeMapping()
{
    m_fBaseMin = std::pow(m_fBase, vmin);
    const float span = std::pow(m_fBase, vmax) - m_fBaseMin;
    const float range = vmax - vmin;
    // The finite test catches a power too large for a float, such as base 2 with a maximum of 128.
    if (range != 0.0f && span != 0.0f && std::isfinite(span))
    {
        m_fScale = range / span;
        m_fInvScale = 1.0f / m_fScale;
    }
    else
    {
        // An empty range: every value maps to min (instead of 0/0).
        m_fScale = 0.0f;
        m_fInvScale = 0.0f;
    }
}

// With base 2 and range 0..1, value 0.5 gives log2(0.5 + 1) = 0.585, so the lower half of the
// values takes more than half of the travel. toValue leads back: 2^0.585 - 1 = 0.5.
float CLogKnob::toPosition(float val) const
{
    // The ends exactly: rounding must not move the maximum below the last frame.
    if (val >= vmax)
        return vmax;
    if (val <= vmin)
        return vmin;
    return std::log10((val - vmin) * m_fInvScale + m_fBaseMin) * m_fInvLogBase;
}

float CLogKnob::toValue(float position) const
{
    return (std::pow(m_fBase, position) - m_fBaseMin) * m_fScale + vmin;
}

namespace
{

float clampTo(float val, float lo, float hi)
{
    if (val > hi)
        return hi;
    if (val < lo)
        return lo;
    return val;
}

} // namespace

void CLogKnob::setValue(float val)
{
    // Clamped before the conversion, since value holds a position and the logarithm is meant for
    // the range only.
    value = toPosition(clampTo(val, vmin, vmax));
}

float CLogKnob::getValue() const
{
    return toValue(value);
}

void CLogKnob::setOldValue(float val)
{
    // Kept as a position like value, so the two can be compared directly.
    oldValue = toPosition(clampTo(val, vmin, vmax));
}

float CLogKnob::getOldValue() const
{
    return toValue(oldValue);
}

void CLogKnob::setDefaultValue(float val)
{
    defaultValue = toPosition(clampTo(val, vmin, vmax));
}

float CLogKnob::getDefaultValue() const
{
    return toValue(defaultValue);
}

void CLogKnob::setMin(float val)
{
    // The stored positions are not converted here or in setMax, so the external value can shift
    // with the range. With base 2 and range 0..1, position 0.585 reads 0.5; after setMax(2) it
    // reads 0.5 * 2/3 = 0.33.
    vmin = val;
    computeMapping();
    compute();
    setDirty();
}

void CLogKnob::setMax(float val)
{
    vmax = val;
    computeMapping();
    compute();
    setDirty();
}

void CLogKnob::setBase(float base)
{
    // Both must be read while the old mapping still holds; after computeMapping the same positions
    // would stand for other values.
    const float val = getValue();
    const float def = getDefaultValue();
    m_fBase = validBase(base);
    m_fInvLogBase = 1.0f / std::log10(m_fBase);
    computeMapping();
    setValue(val);
    setDefaultValue(def);
}

CMouseEventResult CLogKnob::onMouseDown(CPoint& where, const int32_t& buttons)
{
    // Opened before the default click is handled, so the listener hears of that change inside the
    // gesture that onMouseUp ends.
    beginEdit();
    // An exact comparison: a further modifier such as Shift makes this an ordinary press.
    if (buttons == (kControl | kLButton))
    {
        // Both are positions, so no conversion is needed.
        value = defaultValue;
        if (isDirty() && listener)
            listener->valueChanged(this);
    }
    // Also after the default click, so that a drag that follows it starts from here
    // and not from where the previous drag ended.
    firstPoint = where;
    lastPoint = where;
    return kMouseEventHandled;
}

CMouseEventResult CLogKnob::onMouseUp(CPoint& /*where*/, const int32_t& /*buttons*/)
{
    endEdit();
    return kMouseEventHandled;
}

CMouseEventResult CLogKnob::onMouseMoved(CPoint& where, const int32_t& buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventHandled;

    const int32_t knobMode = pParentFrame ? pParentFrame->getKnobMode() : kCircularMode;
    const bool alt = (buttons & kAlt) != 0;
    // Alt inverts the mode: linear with Alt turns circular, and circular with Alt turns linear.
    // Without a frame the mode counts as circular.
    const bool linear = (knobMode == kLinearMode) != alt;

    // Switching a modifier without moving the pointer therefore changes nothing until the next
    // real move.
    if (where == lastPoint)
        return kMouseEventHandled;

    if (linear)
    {
        float fullScale = kFullScaleDrag;
        if (buttons & kShift)
            fullScale *= zoomFactor;
        // Right and up increase.
        const int32_t delta = (where.h - lastPoint.h) + (lastPoint.v - where.v);
        // Each event adds its own step to the position. In a range of 0..1 without Shift, 50
        // pixels right and 10 up make 60 / 200 = 0.3; equal moves right and down cancel out.
        value += static_cast<float>(delta) * (vmax - vmin) / fullScale;
        bounceValue();
    }
    else
    {
        // valueFromPoint gets points relative to the control's top left corner. The start is
        // worked out from the press, not from the previous event, so it stays the same throughout
        // the drag.
        CPoint first(firstPoint.h - size.left, firstPoint.v - size.top);
        const float start = valueFromPoint(first);
        CPoint now(where.h - size.left, where.v - size.top);
        value = valueFromPoint(now);
        // A pointer swept through the gap stays at the end it came from.
        const float half = (vmax - vmin) / 2.0f;
        // In a range of 0..1, a press at 0.9 and a pointer now reading 0.1 differ by 0.8, more
        // than half, so the knob stays at its maximum.
        if (start - value > half)
            value = vmax;
        else if (value - start > half)
            value = vmin;
    }

    if (isDirty() && listener)
        listener->valueChanged(this);
    // Updated last, because the linear branch measures its step from the previous event.
    lastPoint = where;
    return kMouseEventHandled;
}

bool CLogKnob::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CLogKnob") == 0) || CKnob::isTypeOf(type);
}

// The base is not copied here: newCopy hands it to the constructor. Positions are copied raw
// together with the mapping they belong to, so nothing is converted or rounded again.
void CLogKnob::copyStateTo(CLogKnob* copy) const
{
    copy->vmin = vmin;
    copy->vmax = vmax;
    copy->value = value;
    copy->oldValue = oldValue;
    copy->defaultValue = defaultValue;
    copy->wheelInc = wheelInc;
    copy->backOffset = backOffset;
    copy->startAngle = startAngle;
    copy->rangeAngle = rangeAngle;
    copy->zoomFactor = zoomFactor;
    copy->inset = inset;
    copy->colorHandle = colorHandle;
    copy->colorShadowHandle = colorShadowHandle;
    copy->bTransparencyEnabled = bTransparencyEnabled;
    copy->bMouseEnabled = bMouseEnabled;
    copy->lastPoint = lastPoint;
    copy->firstPoint = firstPoint;
    copy->m_fInvLogBase = m_fInvLogBase;
    copy->m_fScale = m_fScale;
    copy->m_fInvScale = m_fInvScale;
    copy->m_fBaseMin = m_fBaseMin;
    // The constructor's compute ran before the range and angles above were copied, so it is
    // repeated.
    copy->compute();
}

CView* CLogKnob::newCopy() const
{
    CLogKnob* copy = new CLogKnob(size, listener, tag, pBackground, pHandle, offset, m_fBase);
    copyStateTo(copy);
    return copy;
}

// ---- CAnimLogKnob ----

CAnimLogKnob::CAnimLogKnob(const CRect& size_, CControlListener* listener_, int32_t tag_, int32_t frameCount,
                           CCoord frameHeight, CBitmap* filmstrip, const CPoint& offset_, float base)
    : CLogKnob(size_, listener_, tag_, filmstrip, nullptr, offset_, base)
    , m_nFrames(frameCount)
    , m_nFrameHeight(frameHeight)
{
    setInsetValue(0);
}

CAnimLogKnob::~CAnimLogKnob() = default;

CCoord CAnimLogKnob::frameOffset() const
{
    if (value < 0.0f)
        return 0;
    const CCoord lastRow = (m_nFrames - 1) * m_nFrameHeight;
    // Rounded down to the top row of a frame. With range 0..1 and 5 frames of 40 pixels, lastRow
    // is 160: position 0.6 gives 96 and thus row 80, the third frame, while 0.99 gives 158 and row
    // 120. The last frame appears only at the very end, which is why toPosition returns the
    // maximum exactly.
    const CCoord d = static_cast<CCoord>(value * static_cast<float>(lastRow));
    // d >= lastRow also covers a strip without frames (no division by a zero height).
    CCoord y = d >= lastRow ? d : d - d % m_nFrameHeight;
    // A frame count of 0 makes lastRow negative; the row then falls back to 0.
    return y > 0 ? y : 0;
}

void CAnimLogKnob::draw(CDrawContext* context)
{
    drawBackgroundBitmap(context, size, CPoint(0, frameOffset()));
    setDirty(false);
}

bool CAnimLogKnob::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CAnimLogKnob") == 0) || CLogKnob::isTypeOf(type);
}

CView* CAnimLogKnob::newCopy() const
{
    // Built as its own class, so that the copy gets the strip's frame count and height, which
    // copyStateTo does not carry.
    CAnimLogKnob* copy =
        new CAnimLogKnob(size, listener, tag, m_nFrames, m_nFrameHeight, pBackground, offset, m_fBase);
    copyStateTo(copy);
    return copy;
}
