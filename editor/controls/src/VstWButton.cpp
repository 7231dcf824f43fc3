// The native button control.
#include "controls/VstWButton.h"

#include <cstring>

#include "standardLib/Text.h"
#include "toolkit/Frame.h"

namespace
{

platform::NativeControlKind nativeKind(int32_t kind)
{
    switch (kind)
    {
    case CVstWButton::kCheckBox:
        return platform::NativeControlKind::CheckBox;
    case CVstWButton::kRadioButton:
        return platform::NativeControlKind::RadioButton;
    default:
        return platform::NativeControlKind::PushButton;
    }
}

} // namespace

CVstWButton::CVstWButton(const CRect& size_, CControlListener* listener_, CFrame* frame, int32_t tag_,
                         const char* caption, int32_t kind, const char* toolTip)
    : CControl(size_, listener_, tag_, nullptr)
    , m_nKind(kind)
{
    m_bShowsState = kind != kCheckBox && kind != kRadioButton && kind != kKickButton;
    m_bShowsCheck = kind == kCheckBox || kind == kRadioButton;
    standardLib::copyUtf8(m_caption, sizeof(m_caption), caption);
    standardLib::copyUtf8(m_toolTip, sizeof(m_toolTip), toolTip);

    if (!frame)
        return;
    platform::NativeControlDesc desc;
    desc.kind = nativeKind(kind);
    desc.caption = m_caption;
    desc.id = tag;
    desc.rect.left = size.left;
    desc.rect.top = size.top;
    desc.rect.right = size.right;
    desc.rect.bottom = size.bottom;
    m_hButton = frame->createNativeControl(desc, nullptr);
    if (m_hButton)
        m_bHasToolTip = m_hButton->setToolTip(m_toolTip);
}

CVstWButton::~CVstWButton()
{
    delete m_hButton;
    m_hButton = nullptr;
}

void CVstWButton::draw(CDrawContext* /*context*/)
{
    CView::setDirty(false);
}

bool CVstWButton::isDirty() const
{
    return CView::isDirty();
}

bool CVstWButton::attached(CView* parent)
{
    const bool result = CControl::attached(parent);
    if (m_hButton)
        m_hButton->setVisible(true);
    return result;
}

bool CVstWButton::removed(CView* parent)
{
    if (m_hButton)
        m_hButton->setVisible(false);
    return CControl::removed(parent);
}

bool CVstWButton::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CVstWButton") == 0) || CControl::isTypeOf(type);
}

CView* CVstWButton::newCopy() const
{
    CVstWButton* copy = new CVstWButton(size, listener, pParentFrame, tag, m_caption, m_nKind, m_toolTip);
    // Works for a copy without a button too, because setNativeFont stores the font before it looks
    // for one.
    if (m_fontFace[0] || m_nFontHeight)
        copy->setNativeFont(m_fontFace, m_nFontHeight, m_nFontWidth);
    if (!m_bEnabled)
        copy->setEnabled(false);
    copy->bMouseEnabled = bMouseEnabled;
    copy->vmin = vmin;
    copy->vmax = vmax;
    copy->defaultValue = defaultValue;
    copy->setValue(value);
    return copy;
}

void CVstWButton::showValue()
{
    if (!m_hButton)
        return;
    // The fraction is dropped, so 0.99 shows as off and 1.0 as on.
    const bool on = static_cast<int32_t>(value) != 0;
    if (m_bShowsState)
        m_hButton->setState(on);
    if (m_bShowsCheck)
        m_hButton->setCheck(on);
    m_hButton->redraw();
}

void CVstWButton::setValue(float val)
{
    value = val;
    showValue();
    setDirty(false);
}

intptr_t CVstWButton::onCommand(const platform::NativeNotification& notification)
{
    if (notification.id != (tag & 0xFFFF))
        return 1;
    if (notification.event != platform::NativeEvent::Clicked)
        return 0;
    // Every click toggles, push and kick buttons too.
    value = value == 0.0f ? 1.0f : 0.0f;
    if (platform::INativeControl* button = getNativeButton())
        button->releaseFocus();
    showValue();
    setDirty(false);
    beginEdit();
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return 0;
}

void CVstWButton::beginEdit()
{
    if (listener)
        listener->controlBeginEdit(this);
}

void CVstWButton::endEdit()
{
    if (listener)
        listener->controlEndEdit(this);
}

void CVstWButton::setNativeFont(const char* face, int32_t height, int32_t width)
{
    standardLib::copyUtf8(m_fontFace, sizeof(m_fontFace), face);
    m_nFontHeight = height;
    m_nFontWidth = width;
    if (!m_hButton)
        return;
    m_hButton->setFont(m_fontFace, height, width);
    m_hButton->redraw();
}

void CVstWButton::setEnabled(bool on)
{
    // Kept even without a button, for newCopy to pass on.
    m_bEnabled = on;
    if (m_hButton)
        m_hButton->setEnabled(on);
}
