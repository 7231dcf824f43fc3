// Text controls: CParamDisplay shows a value as text; CTextEdit lets the user type
// a text in a native edit field (one the toolkit draws where the system has none).
#pragma once

#include <cstdint>

#include "platform/PlatformFrame.h"
#include "toolkit/Control.h"

// Style bits of the text controls. 0x8000 is free for callers (drawn no differently).
enum CParamDisplayStyle : int32_t
{
    k3DIn = 1 << 0,
    k3DOut = 1 << 1,
    kNoTextStyle = 1 << 11, // no text
    kNoDrawStyle = 1 << 12, // nothing at all
    kShadowText = 1 << 13,
    kNoFrame = 1 << 14, // no frame around a display without background bitmap
};

using CParamDisplayConvert = void (*)(float value, char* text);
using CParamDisplayConvertUser = void (*)(float value, char* text, void* userData);
using CTextEditConvert = void (*)(char* input, char* output);
using CTextEditConvertUser = void (*)(char* input, char* output, void* userData);

// Longest text of the text controls, bytes with the terminator. Conversions write
// into buffers of this size.
constexpr int32_t kTextSize = 256;

class CParamDisplay : public CControl
{
  public:
    CParamDisplay(const CRect& size, CBitmap* background = nullptr, int32_t style = 0);
    ~CParamDisplay() override;

    // Background (bitmap from the back offset, else the back colour unless text
    // transparency), frame, then the value's text: the conversion's, else "%2.2f".
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;

    void setFont(CFont font);
    CFont getFont() const { return fontID; }
    // Point size 9..18 (0: the standard font's own).
    void setFontSize(int32_t points)
    {
        fontSize = points;
        setDirty();
    }
    int32_t getFontSize() const;
    void setFontColor(const CColor& color);
    const CColor& getFontColor() const { return fontColor; }
    void setBackColor(const CColor& color);
    const CColor& getBackColor() const { return backColor; }
    void setFrameColor(const CColor& color);
    const CColor& getFrameColor() const { return frameColor; }
    void setShadowColor(const CColor& color);
    const CColor& getShadowColor() const { return shadowColor; }
    void setHoriAlign(CHoriTxtAlign align);
    CHoriTxtAlign getHoriAlign() const { return horiTxtAlign; }
    // No background fill: the text is drawn over what lies below.
    void setTextTransparency(bool state) { bTextTransparencyEnabled = state; }
    bool getTextTransparency() const { return bTextTransparencyEnabled; }
    void setStyle(int32_t val);
    int32_t getStyle() const { return style; }

    // Value-to-text conversions (text has kTextSize bytes); the one with user data
    // wins when both are set. Null removes.
    virtual void setStringConvert(CParamDisplayConvert convert);
    virtual void setStringConvert(CParamDisplayConvertUser convert, void* userData);

  protected:
    // The text of value by the conversions, else "%2.2f".
    void makeText(float val, char* text) const;
    // Background, frame and text.
    void drawText(CDrawContext* context, const char* text, CBitmap* newBack = nullptr);
    // What newCopy takes over: listener, tag, value and range, conversions, text style.
    void copySettingsTo(CParamDisplay& copy) const;

    CParamDisplayConvert stringConvert = nullptr;
    CParamDisplayConvertUser stringConvert2 = nullptr;
    void* userData = nullptr;
    CHoriTxtAlign horiTxtAlign = kCenterText;
    int32_t style;
    CFont fontID = kNormalFontSmall;
    int32_t fontSize = 0;
    CColor fontColor = kWhiteCColor;
    CColor backColor = kBlackCColor;
    CColor frameColor = kBlackCColor;
    CColor shadowColor = kRedCColor;
    bool bTextTransparencyEnabled = false;
};

// An editable text. A click opens an edit field holding the text, with the keyboard
// focus; Enter or leaving the field (a click elsewhere, focus to another view) takes
// its text, and when the text changed the listener is told. Escape closes it
// unchanged.
class CTextEdit : public CParamDisplay, public platform::INativeControlOwner
{
  public:
    CTextEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
              CBitmap* background = nullptr, int32_t style = 0);
    ~CTextEdit() override;

    // Stores the text as given (cut to kTextSize - 1 bytes); the edit conversion
    // applies when it is shown.
    virtual void setText(const char* text);
    // Copies the text (kTextSize bytes).
    virtual void getText(char* text) const;
    const char* getTextPointer() const { return text; }

    virtual void setTextEditConvert(CTextEditConvert convert);
    virtual void setTextEditConvert(CTextEditConvertUser convert, void* userData);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    int32_t onKeyDown(CKeyCode& keyCode) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // Leaving the frame closes an open field without taking its text.
    bool removed(CView* parent) override;

    // Opens the edit field with the current text and the focus.
    void takeFocus() override;
    // Closes the edit field, taking its text; tells the listener when it changed.
    void looseFocus() override;
    bool isEditing() const { return pEdit != nullptr; }
    // True when the last close came from Enter.
    bool wasReturnPressed() const { return bWasReturnPressed; }
    // The open field (null when not editing).
    platform::INativeControl* getEditField() const { return pEdit; }

    // The edit field's events.
    void nativeEditCommit(platform::INativeControl* control) override;
    void nativeEditCancel(platform::INativeControl* control) override;
    void nativeEditFocusLost(platform::INativeControl* control) override;

  protected:
    // Closes the field; take: use its text.
    void closeEdit(bool take);
    // The text as shown: the edit conversion's output, else the text.
    void shownText(char* out) const;
    // The display's settings and the edit conversions.
    void copySettingsTo(CTextEdit& copy) const;

    char text[kTextSize] = {};
    CTextEditConvert editConvert = nullptr;
    CTextEditConvertUser editConvert2 = nullptr;
    void* editUserData = nullptr;
    platform::INativeControl* pEdit = nullptr;
    bool bWasReturnPressed = false;
    bool bClosing = false;
};
