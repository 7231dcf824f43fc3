// CNumberEdit: physical value and its text, typing through the edit field with a
// comma as decimal point, clamping, and the drawn text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ControlsTestSupport.h"
#include "controls/NumberEdit.h"
#include "toolkit/DrawContext.h"

using namespace controls_test;

namespace
{

// The editor's number format for the delay field: "%.1f ms".
void msText(float value, char* text, void* /*userData*/)
{
    std::snprintf(text, kTextSize, "%.1f ms", static_cast<double>(value));
}

void plainText(float value, char* text)
{
    std::snprintf(text, kTextSize, "%g", static_cast<double>(value));
}

void longText(float, char* text)
{
    // 22 characters, more than the 15 the field keeps.
    std::strcpy(text, "1234567890123456789 ms");
}

// A field for a 0..100 parameter in a headless frame.
class NumberEditTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The range and the conversion are set after construction, so every test starts with
        // values of 0..100 behind a normalised 0..1 interface.
        field = new CNumberEdit(CRect(10, 10, 90, 30), &listener, 3);
        field->setMin(0.0f);
        field->setMax(100.0f);
        field->setStringConvert(msText, field);
        frame.frame->addView(field);
    }

    // Opens the field with a click and replaces its text.
    void replaceText(const char* text)
    {
        frame.click(50, 20);
        // A failed ASSERT leaves only this helper, not the calling test, and needs a function that
        // returns void.
        ASSERT_TRUE(field->isEditing());
        // More backspaces than the field can hold characters, so the old text is gone whatever its
        // length.
        for (int i = 0; i < 40; ++i)
            frame.key(0, platform::kKeyBack);
        frame.type(text);
    }
    void typeAndEnter(const char* text)
    {
        replaceText(text);
        frame.key(0, platform::kKeyReturn);
        ASSERT_FALSE(field->isEditing());
    }

    TestFrame frame{200, 100};
    RecordingListener listener;
    CNumberEdit* field = nullptr;
};

TEST_F(NumberEditTest, NormalisedValueShowsPhysicalText)
{
    field->setValue(0.25f);
    // The qualified call goes past the override: the base class holds the physical 25, while the
    // field's own getValue divides it back into 0..1.
    EXPECT_EQ(field->CControl::getValue(), 25.0f);
    EXPECT_STREQ(field->getTextPointer(), "25.0 ms");
    EXPECT_NEAR(field->getValue(), 0.25f, 1e-6f);
}

// The typed text, the value the listener reads through getValue, and the physical value stored in
// the control.
struct TypedCase
{
    const char* typed;
    float normalised;
    float physical;
};

class NumberEditTyping : public NumberEditTest, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(NumberEditTyping, ListenerGetsTheTypedValueNormalised)
{
    const TypedCase c = GetParam();
    // No case expects 0.25, so each typed text must lead to exactly one change.
    field->setValue(0.25f);
    typeAndEnter(c.typed);
    ASSERT_EQ(listener.count("change"), 1);
    EXPECT_NEAR(listener.values.at(0), c.normalised, 1e-6f);
    EXPECT_NEAR(field->CControl::getValue(), c.physical, 1e-5f);
}

// Normalised is physical / 100: "12,5" reads as 12.5 and gives 0.125. Infinity is a readable
// number and is clamped to 100, whereas NaN would slip through a clamp made of comparisons and has
// to be caught while reading.
INSTANTIATE_TEST_SUITE_P(Texts, NumberEditTyping,
                         ::testing::Values(TypedCase{"130", 1.0f, 100.0f},   // clamped to the maximum
                                           TypedCase{"abc", 0.0f, 0.0f},     // no number
                                           TypedCase{"12,5", 0.125f, 12.5f}, // comma as decimal point
                                           TypedCase{"12.5", 0.125f, 12.5f},
                                           TypedCase{" 40 ms", 0.4f, 40.0f}, // first number, unit after
                                           TypedCase{"-7", 0.0f, 0.0f},      // clamped to the minimum
                                           TypedCase{"nan", 0.0f, 0.0f},     // not a number reads as none
                                           TypedCase{"inf", 1.0f, 100.0f}));

TEST_F(NumberEditTest, UnchangedTextSendsNothing)
{
    field->setValue(0.25f);
    frame.click(50, 20);
    ASSERT_TRUE(field->isEditing());
    // The text shows one decimal only, so reading it back unedited could turn 25.68 into 25.7;
    // opening and closing the field must not count as an edit.
    frame.key(0, platform::kKeyReturn);
    EXPECT_EQ(listener.count("change"), 0);
}

TEST_F(NumberEditTest, LeavingTheFieldCommitsLikeEnter)
{
    field->setValue(0.25f);
    replaceText("50");
    // Outside the field, so the click takes the focus away from it.
    frame.click(150, 80);
    EXPECT_FALSE(field->isEditing());
    ASSERT_EQ(listener.count("change"), 1);
    EXPECT_NEAR(listener.values.at(0), 0.5f, 1e-6f);
}

TEST_F(NumberEditTest, PhysicalValueAndTextReading)
{
    field->setPhysicalValue(250.0f);
    EXPECT_EQ(field->CControl::getValue(), 100.0f);
    EXPECT_STREQ(field->getTextPointer(), "100.0 ms");
    field->setText("33,25");
    EXPECT_NEAR(field->valueFromText(), 33.25f, 1e-5f);
    // The comma has been replaced in the stored text itself, not only while the number was read.
    EXPECT_STREQ(field->getTextPointer(), "33.25");
    EXPECT_EQ(field->clampValue(-1.0f), 0.0f);
    EXPECT_EQ(field->clampValue(101.0f), 100.0f);
    EXPECT_EQ(field->clampValue(42.0f), 42.0f);
}

TEST_F(NumberEditTest, CommitTextReadsWithoutClamping)
{
    field->setText("250");
    // Typing "130" and pressing Enter ends at 100, but commitText alone leaves the number as read;
    // a caller that needs the range has to clamp.
    field->commitText();
    EXPECT_EQ(field->CControl::getValue(), 250.0f);
}

TEST_F(NumberEditTest, OneArgumentConversionWinsAndTextIsCut)
{
    // The two-argument msText from SetUp is still set; the result "50" instead of "50.0 ms" shows
    // which one is used.
    field->setStringConvert(plainText);
    field->setValue(0.5f);
    EXPECT_STREQ(field->getTextPointer(), "50");
    field->setStringConvert(longText);
    // The value is already 0.5, yet the text must be made again with the new conversion.
    field->setValue(0.5f);
    EXPECT_EQ(std::strlen(field->getTextPointer()), 15u);
    EXPECT_STREQ(field->getTextPointer(), "123456789012345");
}

TEST_F(NumberEditTest, EmptyRangeAnswersZeroNotNaN)
{
    field->setMin(5.0f);
    field->setMax(5.0f);
    field->setText("5");
    // Normalising divides by max - min, here 0 / 0. NaN equals nothing, so this comparison would
    // fail on it.
    EXPECT_EQ(field->getValue(), 0.0f);
}

// Without conversions a value has no text, and the field draws "%2.2f" of it: the
// same pixels as a display showing the same value.
TEST(NumberEditDraw, DefaultDrawIsTwoDecimals)
{
    CNumberEdit* field = new CNumberEdit(CRect(0, 0, 80, 20), nullptr, 0);
    field->setMin(0.0f);
    field->setMax(100.0f);
    // 0.125 of 0..100 is the 12.5 that the display below is given directly.
    field->setValue(0.125f);
    EXPECT_STREQ(field->getTextPointer(), "");
    CParamDisplay* display = new CParamDisplay(CRect(0, 0, 80, 20));
    // Both need the same font, or the pixels would differ for equal text.
    display->setFont(field->getFont());
    display->setValue(12.5f);

    CDrawContext a(80, 20);
    CDrawContext b(80, 20);
    field->draw(&a);
    display->draw(&b);
    EXPECT_EQ(std::memcmp(a.getPixels(), b.getPixels(), 80 * 20 * sizeof(uint32_t)), 0);
    // And it is text: not only the background.
    int32_t lit = 0;
    for (int32_t i = 0; i < 80 * 20; ++i)
        lit += a.getPixels()[i] != a.getPixels()[0];
    // Two blank surfaces would also compare equal, so some pixels must differ from the first one,
    // taken as background.
    EXPECT_GT(lit, 20);
    EXPECT_FALSE(field->isDirty());
    field->forget();
    display->forget();
}

TEST(NumberEditTypes, TypeNamesAndCopy)
{
    CNumberEdit* field = new CNumberEdit(CRect(0, 0, 80, 20), nullptr, 9);
    for (const char* type : {"CNumberEdit", "CTextEdit", "CParamDisplay", "CControl", "CView"})
        EXPECT_TRUE(field->isTypeOf(type)) << type;
    EXPECT_TRUE(field->wantsFocus());
    field->setMax(10.0f);
    field->setStringConvert(plainText);
    field->setValue(0.5f);
    CView* copy = field->newCopy();
    ASSERT_TRUE(copy && copy->isTypeOf("CNumberEdit"));
    CNumberEdit* c = static_cast<CNumberEdit*>(copy);
    EXPECT_EQ(c->getTag(), 9);
    c->setValue(0.3f);
    // 0.3 * 10 = 3, printed with "%g": the copy has taken over both the range and the conversion.
    EXPECT_STREQ(c->getTextPointer(), "3");
    copy->forget();
    field->forget();
}

} // namespace
