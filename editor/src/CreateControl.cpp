// The control factory: one description record becomes one control, through one
// creator per control type; and the factories for editors that place controls by code.
#include <cstring>

#include "controls/controls.h"
#include "description/ControlRecord.h"
#include "editor/CEditorBasis.h"
#include "params/COpcodesBasis.h"
#include "platform/MessageBox.h"
#include "standardLib/Text.h"

namespace
{

using standardLib::equalsIgnoringCase;

constexpr int32_t kSystemBackStyle = 0x8000;

// Record fields a creator reads besides the rectangle, the bitmaps, the tag and
// the parameter ("noMouse" in style is read for every type).
enum RecordField : uint32_t
{
    kReadsNothing = 0,
    kReadsBase = 1 << 0,       // logarithm base
    kReadsStyle = 1 << 1,      // "right", "top", "horizontal"
    kReadsColors = 1 << 2,     // fgColor, bgColor ("SystemColorBack" too)
    kReadsButtonText = 1 << 3, // caption of native buttons
    kReadsToolTip = 1 << 4,    // tool tip, which native buttons show themselves
    kReadsContainer = 1 << 5,  // the slot a container defines
};

float logBase(float base)
{
    // A logarithm needs a positive base, so zero or a negative number in the record counts as 2.
    return base > 0.0f ? base : 2.0f;
}

} // namespace

// What one creator call works with. createControl() fills it from a braced list, so the members up
// to knobOffset must keep the order of that list. It refers to the editor and the record instead
// of copying them: what a creator writes to r stays in the record table.
struct CEditorBasis::ControlBuild
{
    CEditorBasis& editor;
    ControlRecord& r;
    int32_t i;
    int32_t p;
    int32_t width;
    int32_t height;
    CBitmap* background;
    CBitmap* handle;
    CRect controlRect;
    // One pixel less in width and height than controlRect, for the edit fields: x 10 with width 50
    // ends at 59 here and at 60 there.
    CRect textRect;
    // The control's place measured from the window's origin, which tells which part of the window
    // background lies under it.
    CPoint windowOffset;
    CBitmap* windowBackground;
    // Knobs and sliders without a background of their own paint the window's under them.
    CBitmap* knobBackground;
    // Zero for a control with its own bitmap, which is drawn from its corner; otherwise
    // windowOffset, so that the matching part of the window background is painted.
    CPoint knobOffset;
    char toolTip[512] = {};
    int32_t textStyle = 0;
    CColor fontColor{};
    CColor backColor{};

    using Create = CControl* (*)(ControlBuild& b);
    struct Creator
    {
        const char* type;
        Create create;
        // createControl() prepares the tool tip and the colours only for types that ask here. A
        // creator that uses toolTip, textStyle, fontColor or backColor needs the matching bit, or
        // it gets the empty starting values.
        uint32_t reads;    // RecordField bits
        bool takesDefault; // a control-click returns it to the parameter's default
    };
    static const Creator kCreators[];

    // The creator of a type, in any letter case; null for an unknown type.
    static const Creator* find(const char* type);

    void ownTransparency(CControl* c) const
    {
        // Without a bitmap of its own the control paints the window background, and its
        // transparency is left as it was constructed.
        if (background)
            c->setTransparency(editor.m_bTransparent);
    }
    void textLook(CParamDisplay* d) const
    {
        d->setFontColor(fontColor);
        d->setBackColor(backColor);
        // Only when the control's bitmap is the window background itself must drawing start at the
        // control's place; a bitmap of its own starts at its corner.
        if (background && background == windowBackground)
            d->setBackOffset(windowOffset);
    }

    static CControl* knob(ControlBuild& b)
    {
        // The final false keeps the control out of the frame. buildViews() adds it later, to its
        // container or to the frame, and it must not be added twice. The other creators that use
        // the factories do the same.
        CKnob* k = b.editor.createKnob(b.controlRect, b.i, b.knobBackground, b.handle, b.knobOffset, false);
        b.ownTransparency(k);
        return k;
    }
    static CControl* logKnob(ControlBuild& b)
    {
        auto* k = new CLogKnob(b.controlRect, &b.editor, b.i, b.knobBackground, b.handle, b.knobOffset,
                               logBase(b.r.base));
        b.ownTransparency(k);
        return k;
    }
    static CControl* nativeButton(ControlBuild& b, int32_t kind)
    {
        auto* button =
            new CVstWButton(b.controlRect, &b.editor, b.editor.frame, b.i, b.r.ButtonText, kind, b.toolTip);
        button->setNativeFont("Tahoma", kind == CVstWButton::kRadioButton ? 13 : 12, 0);
        return button;
    }
    static CControl* pushButton(ControlBuild& b) { return nativeButton(b, CVstWButton::kPushButton); }
    static CControl* kickButton(ControlBuild& b) { return nativeButton(b, CVstWButton::kKickButton); }
    static CControl* checkBox(ControlBuild& b) { return nativeButton(b, CVstWButton::kCheckBox); }
    static CControl* radioButton(ControlBuild& b) { return nativeButton(b, CVstWButton::kRadioButton); }
    static CControl* display(ControlBuild& b)
    {
        CParamDisplay* d = b.editor.createParamDisplay(b.controlRect, b.i, b.background, b.textStyle, false);
        b.textLook(d);
        // The display works with the physical value: applyValue() then quantizes the normalised
        // one before it is shown.
        b.r.isNormalised = false;
        return d;
    }
    static CControl* numberEdit(ControlBuild& b)
    {
        auto* field = new CNumberEdit(b.textRect, &b.editor, b.i, nullptr, b.background, b.textStyle);
        // The general look comes first, with the font and the editor's colours. textLook() then
        // puts the record's colours over it; in reverse order they would be lost.
        b.editor.applyTextLook(field);
        b.textLook(field);
        if (b.p >= 0 && b.editor.m_pParameters)
        {
            // The limits are physical while value and default are normalised, so the field is
            // given both ends of the range. Without a parameter it keeps its own limits.
            field->setMin(b.editor.m_pParameters->getMin(b.p));
            field->setMax(b.editor.m_pParameters->getMax(b.p));
            field->setDefaultValue(b.editor.m_pParameters->getNormalizedDefault(b.p));
        }
        // displayConvert() gets the field back as user data and reads the tag and the editor from
        // it.
        field->setStringConvert(&CEditorBasis::displayConvert, field);
        b.r.isNormalised = true;
        return field;
    }
    static CControl* textEdit(ControlBuild& b)
    {
        CTextEdit* field = b.editor.createTextEdit(b.textRect, b.i, b.background, b.textStyle, false);
        // createTextEdit() has already set the editor's own colours, so the record's must follow
        // it.
        b.textLook(field);
        return field;
    }
    static CControl* horizontalSlider(ControlBuild& b)
    {
        // Any style other than "right", an empty one included, gives kLeft.
        CControl* s =
            b.editor.createHorizontalSlider(b.controlRect, b.i, b.handle, b.knobBackground, b.knobOffset,
                                            equalsIgnoringCase(b.r.style, "right") ? kRight : kLeft, false);
        b.ownTransparency(s);
        return s;
    }
    static CControl* verticalSlider(ControlBuild& b)
    {
        // Works like the horizontal one: "top" gives kTop, everything else kBottom.
        CControl* s =
            b.editor.createVerticalSlider(b.controlRect, b.i, b.handle, b.knobBackground, b.knobOffset,
                                          equalsIgnoringCase(b.r.style, "top") ? kTop : kBottom, false);
        b.ownTransparency(s);
        return s;
    }
    static CControl* aboutBox(ControlBuild& b)
    {
        // The handle bitmap serves when the record has no background. If both are missing this is
        // reported, and the box is still created, with the record's rectangle.
        CBitmap* bitmap = b.background ? b.background : b.handle;
        if (!bitmap)
            platform::showErrorBox("AboutBox has no Bitmap", "Assertion");
        return b.editor.createAboutBox(b.controlRect, bitmap, false);
    }
    static CControl* meter(ControlBuild& b)
    {
        if (!b.background)
            platform::showErrorBox("MeterLED has no BackgroundBitmap", "Assertion");
        if (!b.handle)
            platform::showErrorBox("MeterLED has no HandleBitmap", "Assertion");
        const bool horizontal = equalsIgnoringCase(b.r.style, "horizontal");
        // One step per pixel along the meter's direction: a horizontal meter with a bitmap 120
        // pixels wide has 120 steps. Without a bitmap the record's size counts, and the result is
        // at least 1.
        int32_t steps = horizontal ? (b.background ? b.background->getWidth() : b.width)
                                   : (b.background ? b.background->getHeight() : b.height);
        if (steps < 1)
            steps = 1;
        const int32_t style = horizontal ? kHorizontal : kVertical;
        CControl* m = nullptr;
        // Neither meter is given a listener or a tag here, so its record is reached through the
        // table alone.
        if (b.editor.m_bPeakHoldMeters)
            m = new CVuMeterPH(b.controlRect, b.handle, b.background, steps, style);
        else
            m = new CVuMeter(b.controlRect, b.handle, b.background, steps, style);
        m->setTransparency(b.editor.m_bTransparent);
        // This flag makes idle() poll the parameter. With isNormalised off, a parameter whose
        // style is not 0 is shown by its physical value.
        b.r.isMeter = true;
        b.r.isNormalised = false;
        return m;
    }
    static CControl* animKnob(ControlBuild& b)
    {
        CControl* k = b.editor.createAnimKnob(b.controlRect, b.i, b.background, false);
        k->setTransparency(b.editor.m_bTransparent);
        return k;
    }
    static CControl* animLogKnob(ControlBuild& b)
    {
        // The same frame count as in createAnimKnob(), but with the record's height; a height of 0
        // gives one frame instead of a division by zero.
        int32_t frames = b.background && b.height > 0 ? b.background->getHeight() / b.height : 1;
        auto* k = new CAnimLogKnob(b.controlRect, &b.editor, b.i, frames < 1 ? 1 : frames, b.height,
                                   b.background, CPoint(0, 0), logBase(b.r.base));
        k->setTransparency(b.editor.m_bTransparent);
        return k;
    }
    // A concrete editor places such controls itself.
    static CControl* user(ControlBuild&) { return nullptr; }
    // Containers go into the frame where their record stands, so that the controls
    // after it draw above it; controls naming its slot go inside, with rectangles
    // relative to the container. No control for the record.
    static CControl* container(ControlBuild& b)
    {
        CFrame* frame = b.editor.frame;
        // The container is added to the frame right here, since buildViews() adds only what stands
        // in the control table. Without a frame nobody would own it, so it is released at once.
        auto* container = new CViewContainer(b.controlRect, frame, b.background);
        if (frame)
            frame->addView(container);
        else
            container->forget();
        // A slot number out of range leaves the container visible, but no control can be placed in
        // it. If two records name the same slot, the later container receives the controls that
        // follow it.
        if (frame && b.r.container >= 0 && b.r.container < kMaxContainers)
            b.editor.m_pContainers[b.r.container] = container;
        return nullptr;
    }
};

// In the order the types are compared; the first match builds.
const CEditorBasis::ControlBuild::Creator CEditorBasis::ControlBuild::kCreators[] = {
    {"dial", &knob, kReadsNothing, true},
    {"knob", &knob, kReadsNothing, true},
    {"knob_log", &logKnob, kReadsBase, true},
    {"WinButton", &pushButton, kReadsButtonText | kReadsToolTip, false},
    {"WinKickButton", &kickButton, kReadsButtonText | kReadsToolTip, false},
    {"WinCheckBox", &checkBox, kReadsButtonText | kReadsToolTip, false},
    {"WinRadioButton", &radioButton, kReadsButtonText | kReadsToolTip, false},
    {"display", &display, kReadsColors, false},
    {"edit", &numberEdit, kReadsColors, false},
    {"textEdit", &textEdit, kReadsColors, false},
    {"HorizontalSlider", &horizontalSlider, kReadsStyle, true},
    {"HSlider", &horizontalSlider, kReadsStyle, true},
    {"VerticalSlider", &verticalSlider, kReadsStyle, true},
    {"VSlider", &verticalSlider, kReadsStyle, true},
    {"AboutBox", &aboutBox, kReadsNothing, false},
    {"MeterLED", &meter, kReadsStyle, false},
    {"AnimKnob", &animKnob, kReadsNothing, true},
    {"AnimKnob_Log", &animLogKnob, kReadsBase, true},
    {"User", &user, kReadsNothing, false},
    {"Container", &container, kReadsContainer, false},
};

const CEditorBasis::ControlBuild::Creator* CEditorBasis::ControlBuild::find(const char* type)
{
    for (const Creator& c : kCreators)
        if (equalsIgnoringCase(type, c.type))
            return &c;
    return nullptr;
}

bool CEditorBasis::createControl(int32_t x, int32_t y, int32_t width, int32_t height, int32_t i, int32_t p,
                                 CBitmap* background, CBitmap* handle)
{
    // The index is checked before anything else because it addresses both the record table and the
    // control table.
    if (i < 0 || i >= m_nControlRecords)
        return false;
    ControlRecord& r = m_pRecords[i];
    m_ppControls[i] = nullptr;

    // -1 takes the size from the background or, failing that, from the handle. With a background
    // of 80 by 20, width -1 and height 30 give 80 by 30.
    if (height == -1)
        height = background ? background->getHeight() : handle ? handle->getHeight() : -1;
    if (width == -1)
        width = background ? background->getWidth() : handle ? handle->getWidth() : -1;
    // Only a record with neither size known is reported. If one of them is missing, it quietly
    // becomes 0 below.
    if (width == -1 && height == -1)
        platform::showErrorBox("BackgroundBitmap Invalid", r.name[0] ? r.name : "Assertion");
    // What no bitmap could give stays empty rather than reaching back past the origin.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;

    const ControlBuild::Creator* creator = ControlBuild::find(r.type);
    if (!creator)
    {
        platform::showErrorBox("No standard control found", r.type[0] ? r.type : "Assertion");
        return false;
    }

    // Inside a container the window background lies further by the container's place.
    CPoint windowOffset(x, y);
    // With a container at 100, 40, a control at 10, 5 has the window offset 110, 45. Its rectangle
    // still starts at 10, 5, relative to the container.
    if (CViewContainer* container = getContainer(r.container))
        windowOffset.offset(container->getViewSize().left, container->getViewSize().top);
    CBitmap* windowBackground = m_bitmaps.get(m_nBackgroundId);
    ControlBuild build{*this,
                       r,
                       i,
                       p,
                       width,
                       height,
                       background,
                       handle,
                       CRect(x, y, x + width, y + height),
                       CRect(x, y, x + width - 1, y + height - 1),
                       windowOffset,
                       windowBackground,
                       background ? background : windowBackground,
                       background ? CPoint(0, 0) : windowOffset};
    if ((creator->reads & kReadsToolTip) && r.hasToolTip)
        toolTipUtf8(r, build.toolTip);
    if (creator->reads & kReadsColors)
    {
        build.textStyle = equalsIgnoringCase(r.bgColor, "SystemColorBack") ? kSystemBackStyle : 0;
        build.fontColor = readColor(r.fgColor, m_fontColor);
        // "SystemColorBack" holds no numbers, so readColor() returns the editor's own m_backColor
        // and the request travels in textStyle alone.
        build.backColor = readColor(r.bgColor, m_backColor);
    }

    CControl* control = creator->create(build);
    // User and Container records end here without an error message. Their table entry stays null,
    // and buildViews() skips them.
    if (!control)
        return false;
    // Set once for the types marked in the table. The number field is not marked, as its creator
    // sets the default together with the limits.
    if (creator->takesDefault && p >= 0 && m_pParameters)
        control->setDefaultValue(m_pParameters->getNormalizedDefault(p));
    // The whole style text is compared, so it cannot be combined with "right", "top" or
    // "horizontal": a slider with "noMouse" has its default direction.
    if (equalsIgnoringCase(r.style, "noMouse"))
        control->setMouseEnabled(false);
    m_ppControls[i] = control;
    return true;
}

template <typename T> T* CEditorBasis::place(T* control, bool addToFrame)
{
    // Adding hands the control over to the frame. If addToFrame is false or no window is open, the
    // caller holds it and has to add or release it.
    if (addToFrame && frame)
        frame->addView(control);
    return control;
}

CRect CEditorBasis::sizeAt(const CPoint& position, CBitmap* bitmap) const
{
    // Without a bitmap the rectangle is empty but keeps its position.
    const CCoord width = bitmap ? bitmap->getWidth() : 0;
    const CCoord height = bitmap ? bitmap->getHeight() : 0;
    return CRect(position.h, position.v, position.h + width, position.v + height);
}

void CEditorBasis::applyTextLook(CParamDisplay* display) const
{
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(m_fontColor);
    display->setBackColor(m_backColor);
}

// Like the factories below, this does not enter the control in the control table. The base's
// valueChanged() therefore passes over a control placed by code unless a table entry points to it.
CKickButton* CEditorBasis::createKickButton(const CRect& size, int32_t tag, CBitmap* bitmap, bool addToFrame)
{
    return place(new CKickButton(size, this, tag, bitmap), addToFrame);
}

COnOffButton* CEditorBasis::createOnOffButton(const CRect& size, int32_t tag, CBitmap* bitmap,
                                              bool addToFrame)
{
    return place(new COnOffButton(size, this, tag, bitmap), addToFrame);
}

CKnob* CEditorBasis::createKnob(const CRect& size, int32_t tag, CBitmap* background, CBitmap* handle,
                                const CPoint& offset, bool addToFrame)
{
    return place(new CKnob(size, this, tag, background, handle, offset), addToFrame);
}

CKnob* CEditorBasis::createKnob(const CPoint& position, int32_t tag, int32_t backgroundId, int32_t handleId,
                                bool addToFrame)
{
    // The background gives the knob its size. An id that is not loaded yields null, and with it an
    // empty rectangle.
    CBitmap* background = m_bitmaps.get(backgroundId);
    return createKnob(sizeAt(position, background), tag, background, m_bitmaps.get(handleId), CPoint(0, 0),
                      addToFrame);
}

CAnimKnob* CEditorBasis::createAnimKnob(const CRect& size, int32_t tag, CBitmap* filmstrip, bool addToFrame)
{
    CCoord height = size.height();
    // The film strip stacks its frames vertically, each as high as the control: 3200 pixels at
    // height 50 are 64 frames. A remainder is dropped. Without a strip, or with one shorter than
    // the control, there is one frame.
    int32_t frames = filmstrip && height > 0 ? filmstrip->getHeight() / height : 1;
    if (frames < 1)
        frames = 1;
    return place(new CAnimKnob(size, this, tag, frames, height, filmstrip, CPoint(0, 0)), addToFrame);
}

CVerticalSlider* CEditorBasis::createVerticalSlider(const CRect& size, int32_t tag, CBitmap* handle,
                                                    CBitmap* background, const CPoint& offset, int32_t style,
                                                    bool addToFrame)
{
    // The travel is measured at the handle's upper edge, so it ends one handle height above the
    // bottom: from 20 to 120 with a handle of 16 it runs from 20 to 104.
    const CCoord handleHeight = handle ? handle->getHeight() : 0;
    return place(new CVerticalSlider(size, this, tag, size.top, size.bottom - handleHeight, handle,
                                     background, offset, style),
                 addToFrame);
}

CHorizontalSlider* CEditorBasis::createHorizontalSlider(const CRect& size, int32_t tag, CBitmap* handle,
                                                        CBitmap* background, const CPoint& offset,
                                                        int32_t style, bool addToFrame)
{
    // The same for the handle's left edge: from 10 to 110 with a handle 12 wide it runs from 10 to
    // 98.
    const CCoord handleWidth = handle ? handle->getWidth() : 0;
    return place(new CHorizontalSlider(size, this, tag, size.left, size.right - handleWidth, handle,
                                       background, offset, style),
                 addToFrame);
}

CParamDisplay* CEditorBasis::createParamDisplay(const CRect& size, int32_t tag, CBitmap* background,
                                                int32_t style, bool addToFrame)
{
    auto* display = new CParamDisplay(size, background, style);
    // This constructor takes no listener and no tag. The tag must be set because displayConvert()
    // passes it to formatValue(), which chooses the format by it.
    display->setListener(this);
    display->setTag(tag);
    applyTextLook(display);
    display->setStringConvert(&CEditorBasis::displayConvert, display);
    return place(display, addToFrame);
}

CParamDisplay* CEditorBasis::createParamDisplay(const CPoint& position, int32_t tag, int32_t backgroundId,
                                                bool addToFrame)
{
    CBitmap* background = m_bitmaps.get(backgroundId);
    return createParamDisplay(sizeAt(position, background), tag, background, 0, addToFrame);
}

CTextEdit* CEditorBasis::createTextEdit(const CRect& size, int32_t tag, CBitmap* background, int32_t style,
                                        bool addToFrame)
{
    auto* field = new CTextEdit(size, this, tag, nullptr, background, style);
    applyTextLook(field);
    // Typed text goes through editConvert() to convertEditText(), which a derived editor can
    // override; the base copies it unchanged.
    field->setTextEditConvert(&CEditorBasis::editConvert, field);
    return place(field, addToFrame);
}

CAboutBox* CEditorBasis::createAboutBox(const CRect& size, CBitmap* bitmap, bool addToFrame)
{
    CBitmap* windowBackground = m_bitmaps.get(m_nBackgroundId);
    // The area the box may cover is the whole window, measured by its background, or by the window
    // size if no background is loaded.
    const CRect display(0, 0, windowBackground ? windowBackground->getWidth() : m_nWindowWidth,
                        windowBackground ? windowBackground->getHeight() : m_nWindowHeight);
    // Tag -1 matches no record, so valueChanged() ignores the box.
    auto* box = new CAboutBox(size, this, -1, bitmap, display, CPoint(0, 0));
    // A plain pointer for later access that owns nothing. close() and clearFrame() reset it when
    // the views go.
    m_pAboutBox = box;
    return place(box, addToFrame);
}

CAboutBox* CEditorBasis::createAboutBox(const CPoint& position, int32_t bitmapId, bool addToFrame)
{
    CBitmap* bitmap = m_bitmaps.get(bitmapId);
    return createAboutBox(sizeAt(position, bitmap), bitmap, addToFrame);
}
