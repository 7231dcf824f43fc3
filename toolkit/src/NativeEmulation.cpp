// Drawn native controls.
#include "NativeEmulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/CodePage.h"
#include "standardLib/Text.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"
#include "toolkit/TooltipSupport.h"

namespace
{

using standardLib::copyUtf8;

const CColor kFace = MakeCColor(225, 225, 225);
const CColor kFacePushed = MakeCColor(204, 228, 247);
const CColor kBorder = MakeCColor(173, 173, 173);
const CColor kBorderPushed = MakeCColor(0, 84, 153);
const CColor kText = MakeCColor(0, 0, 0);
const CColor kTextDisabled = MakeCColor(160, 160, 160);
const CColor kFieldBorder = MakeCColor(122, 122, 122);
const CColor kFieldFocus = MakeCColor(0, 120, 215);
const CColor kBoxBorder = MakeCColor(51, 51, 51);
const CColor kDialogFace = MakeCColor(240, 240, 240); // what a check box stands on

} // namespace

// The owner keeps a plain pointer to the control, added here and taken out in the destructor.
// Controls added later lie above earlier ones. The caret is a byte offset into m_text, not a
// character count, and starts at the end of the caption.
CEmulatedControl::CEmulatedControl(CNativeEmulation* owner, const platform::NativeControlDesc& desc,
                                   platform::INativeControlOwner* listener)
    : m_pOwner(owner)
    , m_pListener(listener)
    , m_rect(desc.rect.left, desc.rect.top, desc.rect.right, desc.rect.bottom)
    , m_nId(desc.id)
    , m_kind(desc.kind)
    , m_bEdit(desc.kind == platform::NativeControlKind::Edit)
{
    m_rect.normalize();
    m_bVisible = desc.visible;
    copyUtf8(m_text, sizeof(m_text), desc.caption);
    m_nCaret = static_cast<int32_t>(std::strlen(m_text));
    if (m_pOwner)
        m_pOwner->add(this);
}

CEmulatedControl::~CEmulatedControl()
{
    if (m_pOwner)
    {
        // What lay under the control shows again.
        m_pOwner->frame()->invalidRect(m_rect);
        // Also clears the owner's focus and tracking pointers, so neither is left pointing at a
        // deleted control.
        m_pOwner->remove(this);
    }
}

// Only raises a flag and makes no call to the frame. CNativeEmulation::collectDirty() later turns
// it into a repaint of the control's rectangle.
void CEmulatedControl::invalidate()
{
    m_bDirty.store(true);
}

void CEmulatedControl::setState(bool pushed)
{
    if (m_bState != pushed)
    {
        m_bState = pushed;
        invalidate();
    }
}

void CEmulatedControl::setCheck(bool checked)
{
    if (m_bCheck != checked)
    {
        m_bCheck = checked;
        invalidate();
    }
}

void CEmulatedControl::setFont(const char* /*face*/, int32_t height, int32_t /*width*/)
{
    // The height is a cell height in pixels; our atlas sizes are em heights.
    m_nFontHeight = height > 0 ? height : 12;
    invalidate();
}

// 1.164 is the ratio of cell height to em height used here: a height of 16 gives 13.7, rounded to
// 14, before the limits apply. Drawing and measuring both use this size, so that caret and text
// agree.
int32_t CEmulatedControl::fontSize() const
{
    int32_t em = static_cast<int32_t>(std::lround(m_nFontHeight / 1.164));
    return std::clamp(em, kMinFontSize, kMaxScaledFontSize);
}

void CEmulatedControl::setEnabled(bool enabled)
{
    m_bEnabled = enabled;
    if (!enabled && m_pOwner && m_pOwner->focus() == this)
        m_pOwner->dropFocus();
    invalidate();
}

void CEmulatedControl::setVisible(bool visible)
{
    m_bVisible = visible;
    if (!visible && m_pOwner && m_pOwner->focus() == this)
        m_pOwner->dropFocus();
    invalidate();
}

void CEmulatedControl::setText(const char* utf8)
{
    copyUtf8(m_text, sizeof(m_text), utf8);
    // The old offset could lie past the new end or inside a character, so the caret moves to the
    // end.
    m_nCaret = static_cast<int32_t>(std::strlen(m_text));
    invalidate();
}

void CEmulatedControl::getText(char* out, size_t outSize) const
{
    copyUtf8(out, outSize, m_text);
}

// Only edit fields take the keyboard focus; for the other kinds this does nothing.
void CEmulatedControl::focus()
{
    if (m_pOwner && m_bEdit)
        m_pOwner->setFocus(this);
}

void CEmulatedControl::redraw()
{
    invalidate();
}

bool CEmulatedControl::setToolTip(const char* utf8)
{
    copyUtf8(m_toolTip, sizeof(m_toolTip), utf8);
    return true;
}

// Returns how many pixels the text is shifted to the left. The 6 are the 3 pixel margins that
// draw() leaves on both sides. In a field 106 wide, 100 remain, so a caret at 130 shifts the text
// by 30, which puts it at the right margin. The context is not used, so mouseDown() can pass null.
int32_t CEmulatedControl::textOffset(CDrawContext*) const
{
    // Scroll so that the caret stays inside the field.
    const int32_t inner = m_rect.width() - 6;
    const int32_t caretX = CDrawContext::measureString(m_text, fontSize(), static_cast<size_t>(m_nCaret));
    return caretX > inner ? caretX - inner : 0;
}

void CEmulatedControl::draw(CDrawContext* context, bool focused)
{
    if (!m_bVisible || m_rect.isEmpty())
        return;
    // The font height came in pixels at the editor's scale (CScaledNativeControl).
    context->setFontPixels(kSystemFont, fontSize());
    context->setFontColor(m_bEnabled ? kText : kTextDisabled);
    // The marks grow with the scale; lines stay one pixel, as the system's do.
    const float scale = context->getScale();
    // Scales a length given for 100 %: 13 becomes 20 at scale 1.5.
    auto u = [scale](float pixels) { return static_cast<int32_t>(std::lround(pixels * scale)); };
    if (m_bEdit)
    {
        context->setFillColor(kWhiteCColor);
        context->fillRect(m_rect);
        context->setFrameColor(focused ? kFieldFocus : kFieldBorder);
        context->drawRect(m_rect);
        CRect inner = m_rect;
        inner.inset(3, 1);
        CRect clip;
        context->getClipRect(clip);
        // Scrolled text starts left of the field and can run past its right side. The clip is
        // narrowed to the inside of the border to cut it, and put back before returning so that
        // later drawing is not cut too.
        CRect textClip = clip;
        textClip.bound(inner);
        context->setClipRect(textClip);
        const int32_t scroll = textOffset(context);
        CRect textRect(inner.left - scroll, inner.top, inner.left - scroll + 4096, inner.bottom);
        context->drawString(m_text, textRect, false, kLeftText);
        if (focused)
        {
            const int32_t x = inner.left - scroll +
                              CDrawContext::measureString(m_text, fontSize(), static_cast<size_t>(m_nCaret));
            context->setFrameColor(kText);
            context->drawLine(CPoint(x, inner.top + 1), CPoint(x, inner.bottom - 2));
        }
        context->setClipRect(clip);
        return;
    }
    if (m_kind == platform::NativeControlKind::CheckBox || m_kind == platform::NativeControlKind::RadioButton)
    {
        context->setFillColor(kDialogFace);
        context->fillRect(m_rect);
        const int32_t box = u(13);
        const int32_t top = m_rect.top + (m_rect.height() - box) / 2;
        CRect b(m_rect.left, top, m_rect.left + box, top + box);
        if (m_kind == platform::NativeControlKind::CheckBox)
        {
            context->setFillColor(kWhiteCColor);
            context->fillRect(b);
            context->setFrameColor(kBoxBorder);
            context->drawRect(b);
            if (m_bCheck)
            {
                context->setFrameColor(kText);
                // Each stroke is drawn twice, one pixel apart, to make the tick two pixels thick.
                for (int32_t d = 0; d < 2; ++d)
                {
                    context->drawLine(CPoint(b.left + u(3), b.top + u(6) + d),
                                      CPoint(b.left + u(5), b.top + u(8) + d));
                    context->drawLine(CPoint(b.left + u(5), b.top + u(8) + d),
                                      CPoint(b.left + u(9), b.top + u(4) + d));
                }
            }
        }
        else
        {
            // The circle is set pixel by pixel by distance from the centre. With a box of 13, c is
            // 6: pixels up to 6.5 away belong to it, and those from 5.5 outwards form the border.
            // The corners keep the dialog colour.
            const float c = (box - 1) / 2.0f;
            for (int32_t y = 0; y < box; ++y)
            {
                for (int32_t x = 0; x < box; ++x)
                {
                    const float d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
                    if (d <= c + 0.5f)
                        context->drawPoint(CPoint(b.left + x, b.top + y),
                                           d >= c - 0.5f ? kBoxBorder : kWhiteCColor);
                    if (m_bCheck && d <= 2.6f * scale)
                        context->drawPoint(CPoint(b.left + x, b.top + y), kText);
                }
            }
        }
        CRect caption(b.right + u(4), m_rect.top, m_rect.right, m_rect.bottom);
        context->drawString(m_text, caption, false, kLeftText);
        return;
    }
    // Either source is enough to show the button down: m_bState is set through setState(),
    // m_bPressed follows the mouse.
    const bool pushed = m_bState || m_bPressed;
    context->setFillColor(pushed ? kFacePushed : kFace);
    context->fillRect(m_rect);
    context->setFrameColor(pushed ? kBorderPushed : kBorder);
    context->drawRect(m_rect);
    CRect caption = m_rect;
    if (pushed)
        caption.offset(1, 1);
    context->drawString(m_text, caption, false, kCenterText);
}

// False means the point missed the control. A hit returns true even when the control is disabled
// or another button was pressed, so the click does not reach what lies beneath.
bool CEmulatedControl::mouseDown(const CPoint& where, int32_t buttons)
{
    if (!m_bVisible || !m_rect.pointInside(where))
        return false;
    if (!m_bEnabled || !(buttons & kLButton))
        return true;
    if (m_bEdit)
    {
        focus();
        // Caret to the character boundary nearest the click.
        const int32_t scroll = textOffset(nullptr);
        // Converts the click to a distance from the start of the text. The scroll must be taken
        // before the caret moves, as it depends on the caret. With left 10, a scroll of 30 and a
        // click at 43, x is 60.
        const int32_t x = where.h - (m_rect.left + 3) + scroll;
        const int32_t len = static_cast<int32_t>(std::strlen(m_text));
        int32_t best = 0;
        int32_t bestDist = 1 << 30;
        for (int32_t i = 0; i <= len; ++i)
        {
            // UTF-8 continuation bytes have the form 10xxxxxx; the caret must not land on one. The
            // end of the text always remains a candidate.
            if (i < len && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80)
                continue;
            const int32_t w = CDrawContext::measureString(m_text, fontSize(), static_cast<size_t>(i));
            const int32_t dist = std::abs(w - x);
            if (dist < bestDist)
            {
                bestDist = dist;
                best = i;
            }
        }
        m_nCaret = best;
        invalidate();
        return true;
    }
    // m_bTracking lasts from press to release, while m_bPressed tells whether the pointer is over
    // the control at the moment. Sliding off shows the button up, sliding back shows it down
    // again.
    m_bTracking = true;
    m_bPressed = true;
    invalidate();
    return true;
}

void CEmulatedControl::mouseMoved(const CPoint& where)
{
    if (!m_bTracking)
        return;
    const bool inside = m_rect.pointInside(where);
    if (inside != m_bPressed)
    {
        m_bPressed = inside;
        invalidate();
    }
}

// A release outside the control cancels the click. The check mark is not flipped here; it changes
// only through setCheck().
void CEmulatedControl::mouseUp(const CPoint& where)
{
    if (!m_bTracking)
        return;
    // The state is settled before the command goes out, because no member may be touched after
    // that call.
    m_bTracking = false;
    m_bPressed = false;
    invalidate();
    if (m_bEnabled && m_bVisible && m_rect.pointInside(where) && m_pOwner)
    {
        // A click, as a system button reports it. The handler may delete us.
        platform::NativeNotification click;
        // Only the low 16 bits of the id are reported: 0x10005 arrives as 5.
        click.id = m_nId & 0xFFFF;
        click.event = platform::NativeEvent::Clicked;
        click.control = handle();
        m_pOwner->frame()->onCommand(click);
    }
}

void CEmulatedControl::notifyFocusLost()
{
    if (m_pListener)
        m_pListener->nativeEditFocusLost(this);
}

// Returns true when the key is used up. Only edit fields take keys. Cases that change the text or
// caret break out to the repaint at the end; commit and cancel return at once, since the control
// may be gone.
bool CEmulatedControl::keyDown(const platform::KeyEvent& key)
{
    if (!m_bEdit)
        return false;
    const int32_t len = static_cast<int32_t>(std::strlen(m_text));
    // Steps back at least one byte, then over continuation bytes to the start of the character. In
    // the bytes 61 C3 A9 the caret goes from 3 to 1, and nextBoundary goes from 1 to 3.
    auto prevBoundary = [&](int32_t i)
    {
        do
            --i;
        while (i > 0 && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80);
        return std::max(i, 0);
    };
    auto nextBoundary = [&](int32_t i)
    {
        do
            ++i;
        while (i < len && (static_cast<unsigned char>(m_text[i]) & 0xC0) == 0x80);
        return std::min(i, len);
    };
    switch (key.virt)
    {
    case platform::kKeyReturn:
    case platform::kKeyEnter:
        if (m_pListener)
            m_pListener->nativeEditCommit(this); // may delete us
        return true;
    case platform::kKeyEscape:
        if (m_pListener)
            m_pListener->nativeEditCancel(this); // may delete us
        return true;
    case platform::kKeyBack:
        if (m_nCaret > 0)
        {
            const int32_t from = prevBoundary(m_nCaret);
            // The + 1 moves the terminating zero along. With "abc" and the caret at 2, the two
            // bytes "c" and zero move to offset 1.
            std::memmove(m_text + from, m_text + m_nCaret, static_cast<size_t>(len - m_nCaret + 1));
            m_nCaret = from;
        }
        break;
    case platform::kKeyDelete:
        if (m_nCaret < len)
        {
            const int32_t to = nextBoundary(m_nCaret);
            // The caret stays where it is, as the text behind it closes up.
            std::memmove(m_text + m_nCaret, m_text + to, static_cast<size_t>(len - to + 1));
        }
        break;
    case platform::kKeyLeft:
        if (m_nCaret > 0)
            m_nCaret = prevBoundary(m_nCaret);
        break;
    case platform::kKeyRight:
        if (m_nCaret < len)
            m_nCaret = nextBoundary(m_nCaret);
        break;
    case platform::kKeyHome:
        m_nCaret = 0;
        break;
    case platform::kKeyEnd:
        m_nCaret = len;
        break;
    // Control characters are not inserted. Such keys are still swallowed, so that typing in a
    // field does not trigger something else, except for Tab and events without a key code, which
    // are left to the caller.
    default:
        if (key.character >= 32 && key.character != 127 && key.character <= 0x10FFFF)
        {
            char bytes[4];
            const int32_t n = static_cast<int32_t>(platform::encodeUtf8(key.character, bytes));
            // Strictly less, to leave a byte for the terminating zero. A character that does not
            // fit is dropped as a whole, yet the key counts as used.
            if (len + n < static_cast<int32_t>(sizeof(m_text)))
            {
                std::memmove(m_text + m_nCaret + n, m_text + m_nCaret,
                             static_cast<size_t>(len - m_nCaret + 1));
                std::memcpy(m_text + m_nCaret, bytes, static_cast<size_t>(n));
                m_nCaret += n;
            }
        }
        else
            return key.virt != platform::kKeyNone && key.virt != platform::kKeyTab;
        break;
    }
    invalidate();
    return true;
}

// ---- CNativeEmulation ----

CNativeEmulation::CNativeEmulation(CFrame* frame)
    : m_pFrame(frame)
{
    m_controls.reserve(16);
}

// The controls are not deleted with the emulation; they are told that their owner goes.
CNativeEmulation::~CNativeEmulation()
{
    for (CEmulatedControl* c : m_controls)
        c->ownerGone();
}

void CNativeEmulation::add(CEmulatedControl* control)
{
    m_controls.push_back(control);
}

// Called from the control's destructor, so the pointer serves only for comparison and as a key for
// the tooltips. The listener gets no focus notice on this path.
void CNativeEmulation::remove(CEmulatedControl* control)
{
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), control), m_controls.end());
    if (m_pFocus == control)
        m_pFocus = nullptr;
    if (m_pTracking == control)
        m_pTracking = nullptr;
    if (CTooltipSupport* tips = m_pFrame->getTooltipSupport())
        tips->targetRemoved(control);
}

// Searches from the last added to the first, the reverse of draw(), so the control seen on top is
// the one hit. Disabled controls count as well.
CEmulatedControl* CNativeEmulation::controlAt(const CPoint& where) const
{
    for (auto it = m_controls.rbegin(); it != m_controls.rend(); ++it)
        if ((*it)->isVisible() && (*it)->rect().pointInside(where))
            return *it;
    return nullptr;
}

void CNativeEmulation::setFocus(CEmulatedControl* control)
{
    // Clicking again into the focused field must not report a lost focus, which could close it.
    if (m_pFocus == control)
        return;
    dropFocus();
    // Set only after dropFocus(), so the old field's listener runs while no control has the focus.
    m_pFocus = control;
    if (control)
    {
        control->redraw();
        // Keys have to reach this window before keyDown() can pass them to the field.
        if (m_pFrame->getPlatformFrame())
            m_pFrame->getPlatformFrame()->takeKeyboardFocus();
    }
}

void CNativeEmulation::dropFocus()
{
    CEmulatedControl* old = m_pFocus;
    if (!old)
        return;
    // Cleared before the notice goes out. If the listener deletes the field or calls dropFocus()
    // again, there is no focus left to drop and the notice is not repeated.
    m_pFocus = nullptr;
    old->redraw();
    // The owner usually closes (deletes) the field here.
    old->notifyFocusLost();
}

// A click anywhere but on the focused field ends its editing first, even if it hits no control. In
// that case false is returned, so the click can still go to the views.
bool CNativeEmulation::mouseDown(const CPoint& where, int32_t buttons)
{
    CEmulatedControl* hit = controlAt(where);
    if (m_pFocus && hit != m_pFocus)
        dropFocus();
    if (!hit)
        return false;
    // The focus change above may have deleted the control under the pointer.
    hit = controlAt(where);
    // The control has vanished, but the click was meant for it and still counts as used.
    if (!hit)
        return true;
    // Edit fields act on the press alone and need no moves or release, so they are not tracked.
    if (hit->mouseDown(where, buttons) && !hit->isEdit())
        m_pTracking = hit;
    return true;
}

// While a button is held, moves go to it even from outside its rectangle; otherwise it could not
// notice that the pointer left.
bool CNativeEmulation::mouseMoved(const CPoint& where)
{
    if (!m_pTracking)
        return false;
    m_pTracking->mouseMoved(where);
    return true;
}

bool CNativeEmulation::mouseUp(const CPoint& where)
{
    CEmulatedControl* c = m_pTracking;
    if (!c)
        return false;
    // Cleared before the call, since the click handler may delete the control.
    m_pTracking = nullptr;
    c->mouseUp(where);
    return true;
}

bool CNativeEmulation::keyDown(const platform::KeyEvent& key)
{
    return m_pFocus ? m_pFocus->keyDown(key) : false;
}

// Draws in the order of adding, so later controls cover earlier ones. Being focused gives an edit
// field its coloured border and caret.
void CNativeEmulation::draw(CDrawContext* context, const CRect& area)
{
    for (CEmulatedControl* c : m_controls)
        if (c->isVisible() && c->rect().rectOverlap(area))
            c->draw(context, c == m_pFocus);
}

// Turns the flags raised by invalidate() into repaint requests. Hidden controls are included on
// purpose of the loop's test: one that was just hidden still needs its old area painted over.
void CNativeEmulation::collectDirty()
{
    for (CEmulatedControl* c : m_controls)
        if (c->takeDirty())
            m_pFrame->invalidRect(c->rect());
}
