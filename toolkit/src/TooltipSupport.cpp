// Tool tips on the frame's idle clock.
#include "toolkit/TooltipSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

namespace
{
// Shows a tip once the pointer has stayed on one target for a set delay. Mouse events record the
// target, its text and the start time, and idle compares the clock and calls show. The tip goes to
// the platform if it accepts it; otherwise it is painted by draw in an invalidated part of the
// frame. hide undoes whichever of the two was used.
constexpr int32_t kTipFontSize = 11;
const CColor kTipBack = MakeCColor(255, 255, 225);
const CColor kTipBorder = MakeCColor(118, 118, 118);
} // namespace

CTooltipSupport::CTooltipSupport(CFrame* frame, CBitmap* background, uint32_t delayMs)
    : m_pFrame(frame)
    , m_pBackground(background)
    , m_nDelay(delayMs)
{
    if (m_pBackground)
        m_pBackground->remember();
    if (m_pFrame)
        m_pFrame->setTooltipSupport(this);
}

CTooltipSupport::~CTooltipSupport()
{
    if (m_pBackground)
        m_pBackground->forget();
}

void CTooltipSupport::onMouseMoved(const void* target, const char* text, const CPoint& where)
{
    // Moves within one target shift the place where the tip will appear but do not restart the
    // delay. A visible tip stays put.
    if (target == m_pTarget)
    {
        if (!m_bVisible)
            m_where = where;
        return;
    }
    // The old tip must go before its target and text are replaced.
    hide();
    m_pTarget = target;
    m_bSuppressed = false;
    m_nStart = platform::tickCountMs();
    m_where = where;
    size_t n = 0;
    if (text)
        for (; text[n] && n + 1 < sizeof(m_text); ++n)
            m_text[n] = text[n];
    // Missing text leaves an empty string, for which idle shows no tip; long text is cut to fit.
    m_text[n] = 0;
}

void CTooltipSupport::onMouseDown()
{
    hide();
    // Holds until a new target is reported, so the tip does not return while the pointer rests on
    // the clicked one.
    m_bSuppressed = true;
}

void CTooltipSupport::onMouseExited()
{
    hide();
    m_pTarget = nullptr;
    m_text[0] = 0;
}

void CTooltipSupport::targetRemoved(const void* target)
{
    // Compares addresses only; the target is not dereferenced.
    if (target && target == m_pTarget)
        onMouseExited();
}

void CTooltipSupport::idle()
{
    if (!m_pTarget || !m_text[0] || m_bVisible || m_bSuppressed)
        return;
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32
    // ms.
    const uint32_t elapsed = platform::tickCountMs() - m_nStart;
    if (elapsed >= m_nDelay)
        show();
}

void CTooltipSupport::show()
{
    if (!m_pFrame)
        return;
    // The tip grows with the editor's scale, in text and margins alike.
    const float scale = m_pFrame->getScale();
    auto px = [scale](int32_t pixels) { return static_cast<CCoord>(std::lround(pixels * scale)); };
    const int32_t fontSize = scaledFontSize(kTipFontSize, scale);
    const CCoord w = CDrawContext::measureString(m_text, fontSize) + px(8);
    const CCoord h = fontSize + px(8);
    const CRect& frameRect = m_pFrame->getViewSize();
    CCoord x = m_where.h;
    CCoord y = m_where.v + px(20);
    if (x + w > frameRect.right)
        x = frameRect.right - w;
    if (y + h > frameRect.bottom)
        y = m_where.v - h - px(4);
    x = std::max(x, frameRect.left);
    y = std::max(y, frameRect.top);
    const CRect tip(x, y, x + w, y + h);
    m_bVisible = true;
    platform::IPlatformFrame* platformFrame = m_pFrame->getPlatformFrame();
    platform::Rect area{tip.left, tip.top, tip.right, tip.bottom};
    m_bSystemTip = platformFrame && platformFrame->showToolTip(area, m_text);
    // Drawn here into a window of its own: below the pointer whatever the frame's edges.
    if (!m_bSystemTip && platformFrame && !platformFrame->isHeadless() && w > 0 && h > 0)
    {
        CDrawContext surface(w, h);
        surface.setScale(scale);
        drawTip(&surface, CRect(0, 0, w, h));
        const platform::Rect own{m_where.h, m_where.v + px(20), m_where.h + w, m_where.v + px(20) + h};
        m_bSystemTip = platformFrame->showToolTipPixels(own, surface.getPixels(), w, h);
    }
    if (!m_bSystemTip)
    {
        m_tipRect = tip;
        m_pFrame->invalidRect(tip);
    }
}

void CTooltipSupport::hide()
{
    if (!m_bVisible)
        return;
    // Cleared before invalidating, so that the repaint no longer draws the tip.
    m_bVisible = false;
    if (m_bSystemTip)
    {
        if (m_pFrame && m_pFrame->getPlatformFrame())
            m_pFrame->getPlatformFrame()->hideToolTip();
        m_bSystemTip = false;
    }
    else if (m_pFrame)
        m_pFrame->invalidRect(m_tipRect);
    m_tipRect = CRect();
}

void CTooltipSupport::draw(CDrawContext* context)
{
    if (!m_bVisible || m_bSystemTip || m_tipRect.isEmpty())
        return;
    drawTip(context, m_tipRect);
}

void CTooltipSupport::drawTip(CDrawContext* context, const CRect& rect)
{
    if (m_pBackground)
        m_pBackground->draw(context, rect);
    else
    {
        context->setFillColor(kTipBack);
        context->fillRect(rect);
    }
    context->setFrameColor(kTipBorder);
    context->drawRect(rect);
    context->setFont(kNormalFontSmall, kTipFontSize);
    context->setFontColor(kBlackCColor);
    CRect text = rect;
    text.inset(static_cast<CCoord>(std::lround(4 * context->getScale())), 0);
    context->drawString(m_text, text, false, kLeftText);
}
