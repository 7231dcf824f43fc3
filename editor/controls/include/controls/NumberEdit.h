// A text field that holds a number in the physical unit of its parameter (value in
// [min, max], which the editor sets to the parameter's physical range) while it
// talks to its listener in normalised values. Typing goes through the toolkit's edit
// field; a comma counts as the decimal point.
// Window thread, except setValue, which only stores the value and its text.
#pragma once

#include <cstdint>

#include "toolkit/ParamDisplay.h"

class CNumberEdit : public CTextEdit
{
  public:
    // Longest text that setValue and setPhysicalValue make from a value, characters.
    static constexpr int32_t kMaxValueText = 15;

    CNumberEdit(const CRect& size, CControlListener* listener, int32_t tag, const char* text = nullptr,
                CBitmap* background = nullptr, int32_t style = 0);
    ~CNumberEdit() override;

    // The value's text (the conversions, else "%2.2f") with the display's font,
    // colours and alignment.
    void draw(CDrawContext* context) override;
    bool isTypeOf(const char* type) const override;
    CView* newCopy() const override;
    // val normalised 0..1: value = min + (max - min) val, clamped; the text follows.
    void setValue(float val) override;
    // Reads the field's text (first number, 0 when none), clamps it, stores it as the
    // value and answers it normalised.
    float getValue() const override;

    // As getValue, answering the physical value.
    virtual float valueFromText();
    // Physical value, clamped; the text follows.
    virtual void setPhysicalValue(float val);
    // Reads the text into the value (not clamped), then closes the edit field.
    virtual void commitText();
    // val kept to [min, max].
    virtual float clampValue(float val) const;

  protected:
    // The first number of the text after ',' became '.'; 0 when there is none.
    float parseText();
    // The value's text by the display's conversions of the physical value, the one
    // without user data first; empty without one.
    void convertValue(char* out) const;
    void updateText();
};
