// The peak-hold meter: value map, ballistics by elapsed time, and the three layouts.
#include "controls/VuMeterPH.h"

#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "toolkit/Bitmap.h"

// Fills the table with an identity map of nbLed + 1 pairs, output first and input second: with
// nbLed 4 the third pair is 0.5, 0.5. A negative nbLed counts as zero and leaves one pair.
CVuMeterPH::CVuMeterPH(const CRect& size_, CBitmap* onBitmap_, CBitmap* offBitmap_, int32_t nbLed_,
                       int32_t style_)
    : CControl(size_, nullptr, 0, nullptr)
    , onBitmap(onBitmap_)
    , offBitmap(offBitmap_)
    , nbLed(nbLed_)
    , m_nMapCount(nbLed_)
    , style(style_)
{
    if (onBitmap)
        onBitmap->remember();
    if (offBitmap)
        offBitmap->remember();
    vmin = 0.0f;
    vmax = 1.0f;
    // Nothing shown yet.
    oldValue = 0.0f;

    const int32_t entries = (nbLed > 0 ? nbLed : 0) + 1;
    m_pMap = new float[static_cast<size_t>(entries) * 2];
    for (int32_t i = 0; i < entries; ++i)
    {
        const float level = nbLed > 0 ? static_cast<float>(i) / static_cast<float>(nbLed) : 0.0f;
        m_pMap[2 * i] = level;
        m_pMap[2 * i + 1] = level;
    }

    rectOn = size;
    rectOff = size;
    rectPeak = size;
}

CVuMeterPH::~CVuMeterPH()
{
    delete[] m_pMap;
    if (onBitmap)
        onBitmap->forget();
    if (offBitmap)
        offBitmap->forget();
}

// The map is applied on the way in: value holds the mapped level, and draw limits it to
// vmin..vmax.
void CVuMeterPH::setValue(float val)
{
    value = m_bUseMap ? mapValue(val) : val;
}

// Copies the pairs, output before input, so the caller may free them afterwards. Inputs must fall
// from the first pair to the last, because mapValue searches them in that order. A refused call
// leaves the current map in force.
void CVuMeterPH::setMap(const float* pairs, int32_t count)
{
    // An empty or negative count would leave no entry to read.
    if (!pairs || count < 1 || count > nbLed)
        return;
    std::memcpy(m_pMap, pairs, static_cast<size_t>(count) * 2 * sizeof(float));
    m_nMapCount = count;
    m_bUseMap = true;
}

// Interpolates between neighbouring pairs and holds the end outputs outside them. With pairs (1,
// 0), (0.5, -6), (0, -20) and val -3 the first segment matches: 1 + (-3 - 0) * (0.5 - 1) / (-6 -
// 0) = 0.75.
float CVuMeterPH::mapValue(float val) const
{
    const int32_t n = m_nMapCount;
    if (n < 1)
        return val;
    const float* out = m_pMap;
    const float* in = m_pMap + 1;
    if (val >= in[0])
        return out[0];
    if (val <= in[2 * (n - 1)])
        return out[2 * (n - 1)];
    for (int32_t i = 0; i + 1 < n; ++i)
    {
        const float in0 = in[2 * i];
        const float in1 = in[2 * (i + 1)];
        // val <= in0 here, so in0 > in1 and the division is safe.
        if (val > in1)
        {
            const float out0 = out[2 * i];
            const float out1 = out[2 * (i + 1)];
            return out0 + (val - in0) * (out1 - out0) / (in1 - in0);
        }
    }
    // Ordinary values have returned by now; a NaN fails every comparison above and gets the last
    // output.
    return out[2 * (n - 1)];
}

void CVuMeterPH::setBallistics(float release, float peakRelease, float holdTime)
{
    m_fRelease = release > 0.0f ? release : 0.5f;
    m_fPeakRelease = peakRelease > 0.0f ? peakRelease : 0.707f;
    m_fHoldTime = holdTime > 0.0f ? holdTime : 1.0f;
}

void CVuMeterPH::resetMeter()
{
    value = 0.0f;
    oldValue = 0.0f;
    m_fPeak = 0.0f;
    m_nLastClock = 0;
    m_fPeakAge = 0.0f;
}

void CVuMeterPH::setPeakHold(bool on)
{
    m_bPeakHold = on;
    // draw updates the peak only while holding is on, so a peak left here would stay on screen as
    // a frozen marker.
    m_fPeak = 0.0f;
}

// Each call starts a new interval, so draw takes it once and uses the same t for peak and level; a
// second call would return almost nothing.
float CVuMeterPH::elapsedSeconds()
{
    const uint32_t now = platform::tickCountMs();
    // Unsigned difference: right across the clock's wrap.
    const uint32_t ms = now - static_cast<uint32_t>(m_nLastClock);
    m_nLastClock = static_cast<int32_t>(now);
    return static_cast<float>(static_cast<double>(ms) * 0.001);
}

// Rounds u to the nearest step and converts that to pixels: with nbLed 10, extent 200 and u 0.47,
// trunc(5.2) gives step 5 and so 100 pixels.
CCoord CVuMeterPH::quantize(float u, CCoord extent) const
{
    // Without steps (no background to count them from) every pixel is a step.
    const float steps = nbLed > 0 ? static_cast<float>(nbLed) : static_cast<float>(extent);
    if (steps <= 0.0f)
        return 0;
    const float step = std::trunc(steps * u + 0.5f);
    return static_cast<CCoord>(step / steps * static_cast<float>(extent));
}

void CVuMeterPH::draw(CDrawContext* context)
{
    if (!onBitmap)
    {
        setDirty(false);
        return;
    }

    float v = value;
    if (v > vmax)
        v = vmax;
    else if (v < vmin)
        v = vmin;
    const float t = elapsedSeconds();

    if (m_bPeakHold)
    {
        // The age is tested before this pass adds its time, so the marker stands still for the
        // hold time before it starts to decay.
        if (m_fPeakAge > m_fHoldTime)
            m_fPeak *= std::pow(m_fPeakRelease, t);
        if (v > m_fPeak)
        {
            m_fPeak = v;
            m_fPeakAge = 0.0f;
        }
        else
            m_fPeakAge += t;
    }

    // Rises at once, falls at most by the release factor per second.
    const float shown = oldValue;
    if (shown > v)
    {
        // Raising the factor to the elapsed seconds makes the fall independent of the redraw rate:
        // at release 0.5, two passes of 0.5 s halve the level just as one pass of 1 s does.
        const float floor = shown * std::pow(m_fRelease, t);
        if (floor > v)
            v = floor;
    }
    oldValue = v;

    const CRect r = size;
    if (style == kStyleFromLeft)
    {
        const CCoord lit = quantize(v, onBitmap->getWidth());
        const CCoord peak = quantize(m_fPeak, onBitmap->getWidth());
        rectOn = CRect(r.left, r.top, r.left + lit, r.bottom);
        rectOff = CRect(r.left + lit, r.top, r.right, r.bottom);
        rectPeak = CRect(r.left + peak - 2, r.top, r.left + peak, r.bottom);
    }
    else if (style == kStyleFromRight)
    {
        // Measures the unlit part from the left edge: v 0.25 with 8 steps and width 200 gives step
        // 6, so 150 pixels stay unlit and the right 50 are lit.
        const CCoord unlit = quantize(vmax - v, onBitmap->getWidth());
        const CCoord peak = quantize(vmax - m_fPeak, onBitmap->getWidth());
        rectOn = CRect(r.left + unlit, r.top, r.right, r.bottom);
        rectOff = CRect(r.left, r.top, r.left + unlit, r.bottom);
        rectPeak = CRect(r.left + peak, r.top, r.left + peak + 2, r.bottom);
    }
    else
    {
        const CCoord unlit = quantize(vmax - v, onBitmap->getHeight());
        const CCoord peak = quantize(vmax - m_fPeak, onBitmap->getHeight());
        rectOn = CRect(r.left, r.top + unlit, r.right, r.bottom);
        rectOff = CRect(r.left, r.top, r.right, r.top + unlit);
        rectPeak = CRect(r.left, r.top + peak, r.right, r.top + peak + 2);
    }
    // A marker at either end would otherwise reach past the control.
    rectOn.bound(r);
    rectOff.bound(r);
    rectPeak.bound(r);

    // Both bitmaps picture the whole control, so the source offset equals the area's offset inside
    // it and the parts join without a shift.
    auto blit = [&](CBitmap* bitmap, const CRect& area)
    {
        if (!bitmap || area.isEmpty())
            return;
        const CPoint source(area.left - r.left, area.top - r.top);
        if (bTransparencyEnabled)
            bitmap->drawTransparent(context, area, source);
        else
            bitmap->draw(context, area, source);
    };
    // The marker is cut from the lit bitmap and must come last, since it usually lies in the unlit
    // area and would be painted over.
    blit(offBitmap, rectOff);
    blit(onBitmap, rectOn);
    if (m_fPeak > 1e-9f)
        blit(onBitmap, rectPeak);

    // Clears only the own mark: the old value keeps the shown level, so the meter
    // stays dirty while it falls.
    CView::setDirty(false);
}

void CVuMeterPH::redraw(CDrawContext* context)
{
    draw(context);
}

bool CVuMeterPH::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CVuMeterPH") == 0) || CControl::isTypeOf(type);
}

// The same nbLed gives the copy a table of equal size, which the memcpy relies on. The constructor
// takes the copy's own bitmap references; the shown level and the peak are not carried over.
CView* CVuMeterPH::newCopy() const
{
    CVuMeterPH* copy = new CVuMeterPH(size, onBitmap, offBitmap, nbLed, style);
    const int32_t entries = (nbLed > 0 ? nbLed : 0) + 1;
    std::memcpy(copy->m_pMap, m_pMap, static_cast<size_t>(entries) * 2 * sizeof(float));
    copy->m_nMapCount = m_nMapCount;
    copy->m_bUseMap = m_bUseMap;
    copy->m_bPeakHold = m_bPeakHold;
    copy->m_fHoldTime = m_fHoldTime;
    copy->m_fRelease = m_fRelease;
    copy->m_fPeakRelease = m_fPeakRelease;
    copy->value = value;
    copy->bTransparencyEnabled = bTransparencyEnabled;
    copy->bMouseEnabled = bMouseEnabled;
    return copy;
}
