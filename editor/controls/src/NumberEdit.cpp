// The number field: physical value, its text, and reading typed numbers.
#include "controls/NumberEdit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "standardLib/Text.h"

// Keeps a physical number and its text in step, in both directions. setValue and setPhysicalValue
// store a clamped value and rebuild the text from it; getValue and valueFromText parse the text
// and overwrite value with the result. What a reader gets back therefore has the precision of the
// text: a value of 0.333 converted to "0.33" is read as 0.33. Only setValue and getValue deal in
// normalised numbers, while the conversions and draw use the physical one.
CNumberEdit::CNumberEdit(const CRect& size_, CControlListener* listener_, int32_t tag_, const char* txt,
                         CBitmap* background, int32_t style_)
    : CTextEdit(size_, listener_, tag_, txt, background, style_)
{
    setWantsFocus(true);
}

CNumberEdit::~CNumberEdit() = default;

float CNumberEdit::clampValue(float val) const
{
    if (val > vmax)
        return vmax;
    if (val < vmin)
        return vmin;
    return val;
}

// Rewrites the commas in the field's own text, then reads only the leading number: "3,5 dB" gives
// 3.5, "1,234.5" becomes "1.234.5" and gives 1.234, and "abc" gives 0. Limits are left to the
// caller.
float CNumberEdit::parseText()
{
    for (char* c = text; *c; ++c)
        if (*c == ',')
            *c = '.';
    float number = 0.0f;
    if (std::sscanf(text, "%f", &number) != 1)
        number = 0.0f;
    // "nan" reads as a number but would pass every clamp and reach the parameter.
    if (std::isnan(number))
        number = 0.0f;
    return number;
}

void CNumberEdit::convertValue(char* out) const
{
    out[0] = 0;
    if (stringConvert)
        stringConvert(value, out);
    else if (stringConvert2)
        stringConvert2(value, out, userData);
    out[kTextSize - 1] = 0;
}

void CNumberEdit::updateText()
{
    char converted[kTextSize];
    convertValue(converted);
    // At most kMaxValueText characters, cut at a character boundary.
    converted[standardLib::utf8CutLength(converted, static_cast<size_t>(kMaxValueText))] = 0;
    setText(converted);
}

void CNumberEdit::setValue(float val)
{
    // With a range of 20..220, 0.25 becomes 70; getValue turns 70 back into 0.25.
    value = clampValue(vmin + (vmax - vmin) * val);
    updateText();
}

float CNumberEdit::valueFromText()
{
    value = clampValue(parseText());
    return value;
}

float CNumberEdit::getValue() const
{
    // Reading the text stores what was read (the value interface is const).
    const float physical = const_cast<CNumberEdit*>(this)->valueFromText();
    const float range = vmax - vmin;
    // An empty range has no normalised position.
    if (range == 0.0f)
        return 0.0f;
    return (physical - vmin) / range;
}

void CNumberEdit::setPhysicalValue(float val)
{
    value = clampValue(val);
    updateText();
}

void CNumberEdit::commitText()
{
    // A typed number beyond the range is stored as it is; the limits apply when valueFromText or
    // getValue next parses the text.
    value = parseText();
    looseFocus();
}

void CNumberEdit::draw(CDrawContext* context)
{
    char shown[kTextSize];
    convertValue(shown);
    if (!stringConvert && !stringConvert2)
        std::snprintf(shown, sizeof(shown), "%2.2f", static_cast<double>(value));
    drawText(context, shown);
    setDirty(false);
}

bool CNumberEdit::isTypeOf(const char* type) const
{
    return (type && std::strcmp(type, "CNumberEdit") == 0) || CTextEdit::isTypeOf(type);
}

CView* CNumberEdit::newCopy() const
{
    CNumberEdit* e = new CNumberEdit(size, listener, tag, text, pBackground, style);
    copySettingsTo(*e);
    e->bMouseEnabled = bMouseEnabled;
    return e;
}
