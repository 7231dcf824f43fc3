// The control factory: one description record becomes one control.
#include <cctype>
#include <cstring>

#include "controls/controls.h"
#include "description/ControlRecord.h"
#include "editor/CEditorBasis.h"
#include "params/COpcodesBasis.h"
#include "platform/MessageBox.h"

namespace
{

// Compares without regard to case. The walk stops at the first end it meets, so the closing test
// holds only when both strings end together: "knob" against "knob_log" runs out after four letters
// and gives false. Neither pointer may be null.
bool sameText(const char* a, const char* b)
{
    // tolower is defined only for EOF and values an unsigned char can hold, so a char that may be
    // negative has to be cast first.
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

bool isOneOf(const char* type, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (sameText(type, name))
            return true;
    return false;
}

constexpr int32_t kSystemBackStyle = 0x8000;

// A base of zero or below falls back to 2, so the logarithmic knobs are never built with a base
// that has no logarithm.
float logBase(float base)
{
    return base > 0.0f ? base : 2.0f;
}

} // namespace

// Fills slot i of m_ppControls and returns true, or returns false with that slot null for User,
// Container and unknown types. An index out of range returns before the slot is touched. p is the
// parameter entry that supplies default and range; a negative p means there is none.
bool CEditorBasis::createControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t i, int32_t p,
                                 CBitmap* background, CBitmap* handle)
{
    if (i < 0 || i >= m_nControlRecords)
        return false;
    ControlRecord& r = m_pRecords[i];
    m_ppControls[i] = nullptr;

    // A size of -1 asks for the bitmap's size, the background coming before the handle. Without
    // either bitmap the -1 stays, and the error box appears only if both sizes are still -1; one
    // explicit size is enough to avoid it.
    if (height == -1)
        height = background ? background->getHeight() : handle ? handle->getHeight() : -1;
    if (width == -1)
        width = background ? background->getWidth() : handle ? handle->getWidth() : -1;
    if (width == -1 && height == -1)
        platform::showErrorBox("BackgroundBitmap Invalid", r.name[0] ? r.name : "Assertion");
    // What no bitmap could give stays empty rather than reaching back past the origin.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;

    const CRect controlRect(x, y, x + width, y + height);
    // Text fields end one pixel earlier on the right and bottom: at x 10 with width 100 the
    // control rectangle runs to 110, this one to 109.
    const CRect textRect(x, y, x + width - 1, y + height - 1);
    const CPoint zeroOffset(0, 0);
    // Inside a container the window background lies further by the container's place.
    CPoint windowOffset(x, y);
    // The control's own rectangle stays relative to its container, and only the background offset
    // is moved. A control at (5, 7) in a container at (100, 50) gets the offset (105, 57).
    if (CViewContainer* container = getContainer(r.container))
        windowOffset.offset(container->getViewSize().left, container->getViewSize().top);
    CBitmap* windowBackground = m_bitmaps.get(m_nBackgroundId);

    char toolTip[512] = {};
    if (r.hasToolTip)
        toolTipUtf8(r, toolTip);

    const int32_t textStyle = sameText(r.bgColor, "SystemColorBack") ? kSystemBackStyle : 0;
    const CColor fontColor = readColor(r.fgColor, m_fontColor);
    const CColor backColor = readColor(r.bgColor, m_backColor);
    // Stays 0 when the record has no parameter; the later uses test p again, so this 0 is never
    // set as a default.
    const float normalizedDefault = p >= 0 && m_pParameters ? m_pParameters->getNormalizedDefault(p) : 0.0f;

    // Knobs and sliders without a background of their own paint the window's under them.
    CBitmap* knobBackground = background ? background : windowBackground;
    // A bitmap of the control's own is drawn from its top left corner, while the window's bitmap
    // must be shifted so that the piece under the control lines up with its surroundings.
    const CPoint knobOffset = background ? zeroOffset : windowOffset;
    auto ownTransparency = [&](CControl* c)
    {
        if (background)
            c->setTransparency(m_bTransparent);
    };
    auto textLook = [&](CParamDisplay* d)
    {
        d->setFont(kNormalFontVerySmall);
        d->setFontColor(fontColor);
        d->setBackColor(backColor);
        // Only a text control that was handed the window bitmap itself needs the offset; any other
        // background starts at its own corner.
        if (background && background == windowBackground)
            d->setBackOffset(windowOffset);
    };

    // Every branch below must either set control or return, because the code after the chain
    // dereferences it without a test.
    const char* type = r.type;
    CControl* control = nullptr;
    if (isOneOf(type, {"dial", "knob"}))
    {
        control = new CKnob(controlRect, this, i, knobBackground, handle, knobOffset);
        ownTransparency(control);
    }
    else if (sameText(type, "knob_log"))
    {
        control = new CLogKnob(controlRect, this, i, knobBackground, handle, knobOffset, logBase(r.base));
        ownTransparency(control);
    }
    else if (isOneOf(type, {"WinButton", "WinKickButton", "WinCheckBox", "WinRadioButton"}))
    {
        // "WinButton" has no test of its own and keeps this starting value; the three other names
        // replace it.
        int32_t kind = CVstWButton::kPushButton;
        if (sameText(type, "WinKickButton"))
            kind = CVstWButton::kKickButton;
        else if (sameText(type, "WinCheckBox"))
            kind = CVstWButton::kCheckBox;
        else if (sameText(type, "WinRadioButton"))
            kind = CVstWButton::kRadioButton;
        auto* button = new CVstWButton(controlRect, this, frame, i, r.ButtonText, kind, toolTip);
        button->setNativeFont("Tahoma", kind == CVstWButton::kRadioButton ? 13 : 12, 0);
        control = button;
    }
    else if (sameText(type, "display"))
    {
        // This constructor takes neither listener nor tag, unlike the edit fields below, so both
        // are set by hand before the display can report to the editor.
        auto* display = new CParamDisplay(controlRect, background, textStyle);
        display->setListener(this);
        display->setTag(i);
        textLook(display);
        // The display is passed as its own callback data, so the shared convert function can tell
        // which control it is formatting for.
        display->setStringConvert(&CEditorBasis::displayConvert, display);
        control = display;
        r.isNormalised = false;
    }
    else if (sameText(type, "edit"))
    {
        auto* field = new CNumberEdit(textRect, this, i, nullptr, background, textStyle);
        textLook(field);
        if (p >= 0 && m_pParameters)
        {
            field->setMin(m_pParameters->getMin(p));
            field->setMax(m_pParameters->getMax(p));
            field->setDefaultValue(normalizedDefault);
        }
        field->setStringConvert(&CEditorBasis::displayConvert, field);
        control = field;
        r.isNormalised = true;
    }
    else if (sameText(type, "textEdit"))
    {
        auto* field = new CTextEdit(textRect, this, i, nullptr, background, textStyle);
        textLook(field);
        field->setTextEditConvert(&CEditorBasis::editConvert, field);
        control = field;
    }
    else if (isOneOf(type, {"HorizontalSlider", "HSlider"}))
    {
        // The travel ends one handle width before the right edge, so the handle stays inside: x
        // 20, width 120 and a handle of 16 give positions 20 to 124. Without a handle the whole
        // width is used.
        CCoord handleWidth = handle ? handle->getWidth() : 0;
        control =
            new CHorizontalSlider(controlRect, this, i, x, x + width - handleWidth, handle, knobBackground,
                                  knobOffset, sameText(r.style, "right") ? kRight : kLeft);
        ownTransparency(control);
    }
    else if (isOneOf(type, {"VerticalSlider", "VSlider"}))
    {
        // Same rule as for the horizontal slider, along y. Any style other than "top" puts the
        // zero end at the bottom.
        CCoord handleHeight = handle ? handle->getHeight() : 0;
        control = new CVerticalSlider(controlRect, this, i, y, y + height - handleHeight, handle,
                                      knobBackground, knobOffset, sameText(r.style, "top") ? kTop : kBottom);
        ownTransparency(control);
    }
    else if (sameText(type, "AboutBox"))
    {
        CBitmap* bitmap = background ? background : handle;
        if (!bitmap)
            platform::showErrorBox("AboutBox has no Bitmap", "Assertion");
        // The box is shown over the whole window, so its display area comes from the window
        // background, or from the stored window size if there is no such bitmap. The small
        // controlRect is only the place of the control.
        CRect display(0, 0, windowBackground ? windowBackground->getWidth() : m_nWindowWidth,
                      windowBackground ? windowBackground->getHeight() : m_nWindowHeight);
        control = new CAboutBox(controlRect, this, -1, bitmap, display, zeroOffset);
        m_pAboutBox = control;
    }
    else if (sameText(type, "MeterLED"))
    {
        if (!background)
            platform::showErrorBox("MeterLED has no BackgroundBitmap", "Assertion");
        if (!handle)
            platform::showErrorBox("MeterLED has no HandleBitmap", "Assertion");
        const bool horizontal = sameText(r.style, "horizontal");
        // One step per pixel along the meter's direction, measured on the background if there is
        // one. A style other than "horizontal" counts as vertical, and the result is raised to at
        // least 1.
        int32_t steps = horizontal ? (background ? background->getWidth() : width)
                                   : (background ? background->getHeight() : height);
        if (steps < 1)
            steps = 1;
        const int32_t style = horizontal ? kHorizontal : kVertical;
        if (m_bPeakHoldMeters)
            control = new CVuMeterPH(controlRect, handle, background, steps, style);
        else
            control = new CVuMeter(controlRect, handle, background, steps, style);
        control->setTransparency(m_bTransparent);
        // Both flags are written back to the record, not the control, so they outlast this call
        // and describe how the slot's value is to be treated.
        r.isMeter = true;
        r.isNormalised = false;
    }
    else if (sameText(type, "AnimKnob"))
    {
        control = createAnimKnob(controlRect, i, background, false);
        control->setTransparency(m_bTransparent);
    }
    else if (sameText(type, "AnimKnob_Log"))
    {
        // The frames are stacked vertically, each as high as the control: a background 1280 high
        // with height 40 gives 32 frames. The height test prevents a division by zero, and a
        // bitmap lower than one frame still counts as one.
        int32_t frames = background && height > 0 ? background->getHeight() / height : 1;
        control = new CAnimLogKnob(controlRect, this, i, frames < 1 ? 1 : frames, height, background,
                                   zeroOffset, logBase(r.base));
        control->setTransparency(m_bTransparent);
    }
    else if (sameText(type, "User"))
    {
        // Nothing is built for this type and no error is shown; the slot keeps the null set at the
        // top.
        return false;
    }
    else if (sameText(type, "Container"))
    {
        // Containers go into the frame where their record stands, so that the
        // controls after it draw above it; controls naming its slot go inside, with
        // rectangles relative to the container.
        auto* container = new CViewContainer(controlRect, frame, background);
        // The frame takes over the container once it is added. Without a frame nobody would hold
        // it, so the reference from new is given up here.
        if (frame)
            frame->addView(container);
        else
            container->forget();
        // The slot is filled only when the frame holds the container, since the pointer would
        // otherwise refer to a released object. A record must therefore stand before the controls
        // that name its slot, or getContainer cannot find it for them.
        if (frame && r.container >= 0 && r.container < kMaxContainers)
            m_pContainers[r.container] = container;
        return false;
    }
    else
    {
        platform::showErrorBox("No standard control found", r.type[0] ? r.type : "Assertion");
        return false;
    }

    // Listed are the types whose default is set here; the number edit sets its own in its branch,
    // and buttons, displays, text fields and meters get none.
    const bool isValueControl = isOneOf(type, {"dial", "knob", "knob_log", "HorizontalSlider", "HSlider",
                                               "VerticalSlider", "VSlider", "AnimKnob", "AnimKnob_Log"});
    if (isValueControl && p >= 0 && m_pParameters)
        control->setDefaultValue(normalizedDefault);
    // The style field also carries the slider and meter direction, so a slider marked "noMouse"
    // takes the fallback direction, left or bottom.
    if (sameText(r.style, "noMouse"))
        control->setMouseEnabled(false);
    m_ppControls[i] = control;
    return true;
}
