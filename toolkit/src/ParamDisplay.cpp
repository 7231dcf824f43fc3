// Value display and text edit.
#include "toolkit/ParamDisplay.h"

#include <cstdio>
#include <cstring>

#include "standardLib/Text.h"
#include "toolkit/Bitmap.h"
#include "toolkit/DrawContext.h"
#include "toolkit/Frame.h"

CParamDisplay::CParamDisplay(const CRect& size_, CBitmap* background, int32_t style_)
    : CControl(size_, nullptr, 0, background)
    , style(style_)
{
}

CParamDisplay::~CParamDisplay() = default;

void CParamDisplay::setFont(CFont font)
{
    fontID = font;
    setDirty();
}

int32_t CParamDisplay::getFontSize() const
{
    // A positive explicit size wins; zero or less falls back to the table size of the current
    // font.
    return fontSize > 0 ? fontSize : standardFontSize(fontID);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    fontColor = color;
    setDirty();
}

void CParamDisplay::setBackColor(const CColor& color)
{
    backColor = color;
    setDirty();
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    frameColor = color;
    setDirty();
}

void CParamDisplay::setShadowColor(const CColor& color)
{
    shadowColor = color;
    setDirty();
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    horiTxtAlign = align;
    setDirty();
}

void CParamDisplay::setStyle(int32_t val)
{
    style = val;
    setDirty();
}

void CParamDisplay::setStringConvert(CParamDisplayConvert convert)
{
    // This converter is consulted only while no converter with user data is set, since makeText
    // tests that one first.
    stringConvert = convert;
    setDirty();
}

void CParamDisplay::setStringConvert(CParamDisplayConvertUser convert, void* user)
{
    stringConvert2 = convert;
    userData = user;
    setDirty();
}

// text must have room for kTextSize bytes. Converters are not told the size, so they have to keep
// within it themselves.
void CParamDisplay::makeText(float val, char* text) const
{
    // A converter that writes nothing then yields an empty string rather than stack garbage.
    text[0] = 0;
    if (stringConvert2)
        stringConvert2(val, text, userData);
    else if (stringConvert)
        stringConvert(val, text);
    else
        std::snprintf(text, kTextSize, "%2.2f", static_cast<double>(val));
    // Ends the string even if a converter filled the buffer to its last byte.
    text[kTextSize - 1] = 0;
}

void CParamDisplay::draw(CDrawContext* context)
{
    char text[kTextSize];
    makeText(value, text);
    drawText(context, text);
    setDirty(false);
}

// newBack, when given, stands in for the control's own bitmap for this call only. A null text
// still paints background and bevel.
void CParamDisplay::drawText(CDrawContext* context, const char* text, CBitmap* newBack)
{
    if (style & kNoDrawStyle)
        return;
    CBitmap* back = newBack ? newBack : pBackground;
    if (back)
    {
        if (bTransparencyEnabled)
            back->drawTransparent(context, size, backOffset);
        else
            back->draw(context, size, backOffset);
    }
    else
    {
        // Without a bitmap the background is a plain fill, which text transparency turns off so
        // that whatever lies beneath shows through.
        if (!bTextTransparencyEnabled)
        {
            context->setFillColor(backColor);
            context->fillRect(size);
        }
        // The flat frame gives way to the bevel drawn below, so the two do not overpaint each
        // other.
        if (!(style & (k3DIn | k3DOut | kNoFrame)))
        {
            context->setFrameColor(frameColor);
            context->drawRect(size);
        }
    }
    // The bevel is drawn over a bitmap as well as over a plain fill. Sunken means dark at left and
    // top and light at right and bottom; raised is the reverse. If both flags are set, k3DIn
    // decides.
    if (style & (k3DIn | k3DOut))
    {
        const CColor light = kWhiteCColor;
        const CColor dark = MakeCColor(64, 64, 64);
        context->setFrameColor((style & k3DIn) ? dark : light);
        context->drawLine(CPoint(size.left, size.bottom - 1), CPoint(size.left, size.top));
        context->drawLine(CPoint(size.left, size.top), CPoint(size.right - 1, size.top));
        context->setFrameColor((style & k3DIn) ? light : dark);
        context->drawLine(CPoint(size.right - 1, size.top), CPoint(size.right - 1, size.bottom - 1));
        context->drawLine(CPoint(size.right - 1, size.bottom - 1), CPoint(size.left, size.bottom - 1));
    }
    if ((style & kNoTextStyle) || !text)
        return;
    context->setFont(fontID, getFontSize());
    CRect textRect = size;
    textRect.inset(1, 0);
    if (style & kShadowText)
    {
        // The shadow is the same string moved one pixel right and down. It has to be drawn first
        // so that the real text lands on top of it.
        CRect shadow = textRect;
        shadow.offset(1, 1);
        context->setFontColor(shadowColor);
        context->drawString(text, shadow, false, horiTxtAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, textRect, false, horiTxtAlign);
}

bool CParamDisplay::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CParamDisplay") == 0) || CControl::isTypeOf(type);
}

CView* CParamDisplay::newCopy() const
{
    CParamDisplay* d = new CParamDisplay(size, pBackground, style);
    copySettingsTo(*d);
    return d;
}

void CParamDisplay::copySettingsTo(CParamDisplay& d) const
{
    d.listener = listener;
    d.tag = tag;
    d.vmin = vmin;
    d.vmax = vmax;
    d.value = value;
    d.defaultValue = defaultValue;
    d.backOffset = backOffset;
    d.stringConvert = stringConvert;
    d.stringConvert2 = stringConvert2;
    d.userData = userData;
    d.horiTxtAlign = horiTxtAlign;
    d.fontID = fontID;
    d.fontSize = fontSize;
    d.fontColor = fontColor;
    d.backColor = backColor;
    d.frameColor = frameColor;
    d.shadowColor = shadowColor;
    d.bTextTransparencyEnabled = bTextTransparencyEnabled;
    d.bTransparencyEnabled = bTransparencyEnabled;
}

// ---- CTextEdit ----

CTextEdit::CTextEdit(const CRect& size_, CControlListener* listener_, int32_t tag_, const char* txt,
                     CBitmap* background, int32_t style_)
    : CParamDisplay(size_, background, style_)
{
    listener = listener_;
    tag = tag_;
    bWantsFocus = true;
    standardLib::copyText(text, txt);
}

// Deletes the native control directly instead of calling closeEdit, which would read the typed
// text and could call the listener.
CTextEdit::~CTextEdit()
{
    // No notifications from a dying control.
    delete pEdit;
    pEdit = nullptr;
}

void CTextEdit::setText(const char* txt)
{
    char next[kTextSize];
    standardLib::copyText(next, txt);
    if (std::strcmp(next, text) != 0)
    {
        std::memcpy(text, next, sizeof(text));
        setDirty();
    }
}

void CTextEdit::getText(char* out) const
{
    // Copies the entire buffer, not just the string, so out needs room for all of it.
    if (out)
        std::memcpy(out, text, sizeof(text));
}

void CTextEdit::setTextEditConvert(CTextEditConvert convert)
{
    editConvert = convert;
    setDirty();
}

void CTextEdit::setTextEditConvert(CTextEditConvertUser convert, void* user)
{
    editConvert2 = convert;
    editUserData = user;
    setDirty();
}

// Converts for display only. The stored text stays raw, and it is the raw text that takeFocus puts
// into the edit control.
void CTextEdit::shownText(char* out) const
{
    // The conversions take a writable input: hand them a copy.
    char in[kTextSize];
    std::memcpy(in, text, sizeof(in));
    out[0] = 0;
    if (editConvert2)
        editConvert2(in, out, editUserData);
    else if (editConvert)
        editConvert(in, out);
    else
        std::memcpy(out, text, kTextSize);
    out[kTextSize - 1] = 0;
}

void CTextEdit::draw(CDrawContext* context)
{
    char shown[kTextSize];
    shownText(shown);
    drawText(context, shown);
    setDirty(false);
}

CMouseEventResult CTextEdit::onMouseDown(CPoint&, const int32_t& buttons)
{
    if (!bMouseEnabled || !(buttons & kLButton))
        return kMouseEventNotHandled;
    // A click while the edit is already open is still reported as handled but does not open a
    // second one.
    if (!pEdit)
        takeFocus();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

int32_t CTextEdit::onKeyDown(CKeyCode& keyCode)
{
    // Enter on a focused, closed field opens it.
    if (!pEdit && (keyCode.virt == VKEY_RETURN || keyCode.virt == VKEY_ENTER))
    {
        takeFocus();
        return 1;
    }
    return -1;
}

void CTextEdit::takeFocus()
{
    if (pEdit || !pParentFrame)
        return;
    if (pParentFrame->getFocusView() != this)
        pParentFrame->setFocusView(this);
    CRect r = size;
    localToFrame(r);
    platform::NativeControlDesc desc;
    desc.kind = platform::NativeControlKind::Edit;
    desc.caption = text;
    desc.id = tag;
    desc.rect.left = r.left;
    desc.rect.top = r.top;
    desc.rect.right = r.right;
    desc.rect.bottom = r.bottom;
    pEdit = pParentFrame->createNativeControl(desc, this);
    if (!pEdit)
        return;
    pEdit->setFont("DejaVu Sans", getFontSize() + 2, 0);
    bWasReturnPressed = false;
    pEdit->focus();
    setDirty();
}

void CTextEdit::looseFocus()
{
    closeEdit(true);
}

void CTextEdit::closeEdit(bool take)
{
    if (!pEdit || bClosing)
        return;
    bClosing = true;
    char typed[kTextSize];
    pEdit->getText(typed, sizeof(typed));
    platform::INativeControl* edit = pEdit;
    pEdit = nullptr;
    delete edit;
    const bool changed = take && std::strcmp(typed, text) != 0;
    if (changed)
        setText(typed);
    if (pParentFrame && pParentFrame->getFocusView() == this)
        pParentFrame->setFocusView(nullptr);
    setDirty();
    bClosing = false;
    // A typed value is an edit like a drag: the host hears it inside a gesture.
    if (changed && listener)
    {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
}

void CTextEdit::nativeEditCommit(platform::INativeControl*)
{
    // Set before closing so that it is already true when the listener is called.
    bWasReturnPressed = true;
    closeEdit(true);
}

void CTextEdit::nativeEditCancel(platform::INativeControl*)
{
    closeEdit(false);
}

void CTextEdit::nativeEditFocusLost(platform::INativeControl*)
{
    closeEdit(true);
}

bool CTextEdit::removed(CView* parent)
{
    // Has to come before the base call, since CView::removed clears pParentFrame, which closeEdit
    // needs to release focus. Text typed but not committed is dropped.
    closeEdit(false);
    return CParamDisplay::removed(parent);
}

bool CTextEdit::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CTextEdit") == 0) || CParamDisplay::isTypeOf(type);
}

CView* CTextEdit::newCopy() const
{
    CTextEdit* e = new CTextEdit(size, listener, tag, text, pBackground, style);
    copySettingsTo(*e);
    return e;
}

void CTextEdit::copySettingsTo(CTextEdit& e) const
{
    CParamDisplay::copySettingsTo(e);
    e.editConvert = editConvert;
    e.editConvert2 = editConvert2;
    e.editUserData = editUserData;
}
