/*
 * Checks how the effect's dispatcher passes data between a host and an effect, by calling it
 * through the AEffect pointer as a host would. The test effect writes overlong texts, fills
 * records even when it refuses, and records what reaches it. The tests then compare both sides:
 * what arrived in the host's buffers, and what the effect or its editor was given. Each test makes
 * its own effect, so no records carry over.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vst/AudioEffect.h"

namespace
{

// Longer than the largest limit tested, 64, yet with its zero it still fits the 256-byte buffers
// of the length test.
const std::string kLong(200, 'w');

// An effect whose texts are all far longer than any host buffer.
class TalkativeEffect : public AudioEffectX
{
  public:
    // Made without a host callback, with 4 programs and 2 parameters. The program count sets the
    // valid range 0 to 3 used further down.
    TalkativeEffect()
        : AudioEffectX(nullptr, 4, 2)
    {
    }
    void getProgramName(char* name) override { std::strcpy(name, kLong.c_str()); }
    void getParameterName(int32_t, char* text) override { std::strcpy(text, kLong.c_str()); }
    void getParameterLabel(int32_t, char* text) override { std::strcpy(text, kLong.c_str()); }
    void getParameterDisplay(int32_t, char* text) override { std::strcpy(text, kLong.c_str()); }
    bool getEffectName(char* text) override
    {
        std::strcpy(text, kLong.c_str());
        return true;
    }
    bool getVendorString(char* text) override
    {
        std::strcpy(text, kLong.c_str());
        return true;
    }
    bool getProductString(char* text) override
    {
        std::strcpy(text, kLong.c_str());
        return true;
    }
    void setProgram(int32_t program) override { programs.push_back(program); }
    void setProgramName(char* name) override { lastName = name; }
    // Programs 0 and 1 have names; the text is written either way.
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override
    {
        categories.push_back(category);
        std::strcpy(text, kLong.c_str());
        return index == 0 || index == 1;
    }
    // Only parameter 0 is described; the record is scribbled on either way.
    bool getParameterProperties(int32_t index, VstParameterProperties* properties) override
    {
        // The fill reaches every byte, so a record passed on after a refusal could not go
        // unnoticed.
        std::memset(properties, 0x33, sizeof(*properties));
        properties->flags = kVstParameterIsSwitch;
        return index == 0;
    }
    std::vector<int32_t> programs;
    std::vector<int32_t> categories;
    std::string lastName;
};

class KeyEditor : public AEffEditor
{
  public:
    using AEffEditor::AEffEditor;
    // Keeps a copy of each key code for later comparison; the true is what the host receives as
    // answer 1.
    bool onKeyDown(VstKeyCode& key) override
    {
        keys.push_back(key);
        return true;
    }
    std::vector<VstKeyCode> keys;
};

// length counts characters without the closing zero, so the host's buffer is taken to be one byte
// longer.
struct LengthCase
{
    int32_t opcode;
    size_t length;
};

TEST(AudioEffect, TextsAreCutToTheHostsBufferLengths)
{
    const LengthCase cases[] = {
        {effGetProgramName, 24},   {effGetParamName, 8},           {effGetParamLabel, 8},
        {effGetParamDisplay, 8},   {effGetEffectName, 32},         {effGetVendorString, 64},
        {effGetProductString, 64}, {effGetProgramNameIndexed, 24},
    };
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    for (const LengthCase& c : cases)
    {
        char text[256];
        // The marker shows where writing stopped. For a limit of 24, the text fills bytes 0 to 23,
        // the zero is byte 24, and byte 25 must still be '#'.
        std::memset(text, '#', sizeof(text));
        e->dispatcher(e, c.opcode, 0, 0, text, 0.0f);
        EXPECT_EQ(std::strlen(text), c.length) << "opcode " << c.opcode;
        EXPECT_EQ(text[c.length + 1], '#') << "opcode " << c.opcode;
        // Without a buffer the answer must be 0, although the effect itself would have written a
        // text.
        EXPECT_EQ(e->dispatcher(e, c.opcode, 0, 0, nullptr, 0.0f), 0) << "null text, opcode " << c.opcode;
    }
}

// The category travels in value; a program without name reaches the host as an
// empty text and answer 0, whatever the effect left in its scratch text.
TEST(AudioEffect, ProgramNameIndexedPassesTheCategoryAndRefusesWithAnEmptyText)
{
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    char text[64];
    EXPECT_EQ(e->dispatcher(e, effGetProgramNameIndexed, 1, 7, text, 0.0f), 1);
    EXPECT_EQ(std::string(text), std::string(24, 'w'));
    std::memset(text, '#', sizeof(text));
    EXPECT_EQ(e->dispatcher(e, effGetProgramNameIndexed, 2, -1, text, 0.0f), 0);
    EXPECT_STREQ(text, "");
    // The effect was asked both times, so the refusal of index 2 is its own answer and not a range
    // check in front of it.
    EXPECT_EQ(effect.categories, (std::vector<int32_t>{7, -1}));
}

// The host's record changes only when the effect describes the parameter.
TEST(AudioEffect, ParameterPropertiesReachTheHostOnlyWhenAnswered)
{
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    VstParameterProperties p;
    std::memset(&p, 0x5A, sizeof(p));
    // Parameter 1 is not described. The effect fills the record it is given with 0x33 all the
    // same, so it must have been given one other than the host's; the loop below looks for any
    // byte that is no longer 0x5A.
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, 1, 0, &p, 0.0f), 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&p);
    for (size_t i = 0; i < sizeof(p); ++i)
        ASSERT_EQ(bytes[i], 0x5A) << "byte " << i;
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, 0, 0, &p, 0.0f), 1);
    EXPECT_EQ(p.flags, kVstParameterIsSwitch);
    EXPECT_EQ(e->dispatcher(e, effGetParameterProperties, 0, 0, nullptr, 0.0f), 0);
}

TEST(AudioEffect, ProgramNumbersOutsideTheBankNeverArrive)
{
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    // 0 and 3 are the ends of the valid range, -1 and 4 their outer neighbours. The low 32 bits of
    // 1 << 40 are zero, so narrowing before the range check would deliver program 0 a second time.
    for (intptr_t program : {static_cast<intptr_t>(-1), static_cast<intptr_t>(0), static_cast<intptr_t>(3),
                             static_cast<intptr_t>(4), static_cast<intptr_t>(1) << 40})
        e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
    EXPECT_EQ(effect.programs, (std::vector<int32_t>{0, 3}));
}

TEST(AudioEffect, LongProgramNameIsHandedOnBounded)
{
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    // 999 letters and a closing zero; the effect must receive only the first 255 letters.
    std::vector<char> name(1000, 'n');
    name.back() = 0;
    e->dispatcher(e, effSetProgramName, 0, 0, name.data(), 0.0f);
    EXPECT_EQ(effect.lastName, std::string(255, 'n'));
}

TEST(AudioEffect, KeyCodesCarryIndexValueAndModifier)
{
    TalkativeEffect effect;
    // Constructing the editor with the effect is all it takes to attach it, which the flag check
    // below confirms.
    auto* editor = new KeyEditor(&effect);
    AEffect* e = effect.getAeffect();
    EXPECT_NE(e->flags & effFlagsHasEditor, 0);
    // The character travels in index, the virtual key in value and the modifier in the float
    // argument.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'q', 12, nullptr, 3.0f), 1);
    // Converting a float that the target type cannot hold is undefined in C++, so a modifier that
    // is too large or negative must become 0. The key itself still arrives.
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 'r', 1, nullptr, 1e9f), 1); // no such modifier
    EXPECT_EQ(e->dispatcher(e, effEditKeyDown, 's', 1, nullptr, -4.0f), 1);
    ASSERT_EQ(editor->keys.size(), 3u);
    EXPECT_EQ(editor->keys[0].character, 'q');
    EXPECT_EQ(editor->keys[0].virt, 12);
    EXPECT_EQ(editor->keys[0].modifier, 3);
    EXPECT_EQ(editor->keys[1].modifier, 0);
    EXPECT_EQ(editor->keys[2].modifier, 0);
}

TEST(AudioEffect, ClipRectangleIsStoredForTheEditor)
{
    TalkativeEffect effect;
    AEffect* e = effect.getAeffect();
    ERect rect{};
    // Before the host has sent a rectangle there is none to report.
    EXPECT_FALSE(effect.getEditClipRect(rect));
    ERect sent{10, 20, 30, 40};
    EXPECT_EQ(e->dispatcher(e, effSetEditClipRect, 0, 0, &sent, 0.0f), 1);
    // A null rectangle is refused and leaves the stored one in place, as the reads after it show.
    EXPECT_EQ(e->dispatcher(e, effSetEditClipRect, 0, 0, nullptr, 0.0f), 0);
    ASSERT_TRUE(effect.getEditClipRect(rect));
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.left, 20);
    EXPECT_EQ(rect.bottom, 30);
    EXPECT_EQ(rect.right, 40);
}

TEST(AudioEffect, ArrangementsGrowPastTheInlineSpeakers)
{
    VstSpeakerArrangement* a = nullptr;
    ASSERT_TRUE(AudioEffectX::allocateArrangement(&a, 12));
    EXPECT_EQ(a->numChannels, 12);
    // Speaker 11 is the last of the 12 and lies past the inline ones, so it is reached through
    // speakerAt.
    speakerAt(a, 11)->azimuth = 1.5f;
    VstSpeakerArrangement* copy = nullptr;
    // matchArrangement allocates the copy itself, so both arrangements have to be released at the
    // end.
    ASSERT_TRUE(AudioEffectX::matchArrangement(&copy, a));
    EXPECT_EQ(copy->numChannels, 12);
    EXPECT_EQ(speakerAt(copy, 11)->azimuth, 1.5f);
    VstSpeakerArrangement* none = nullptr;
    // A negative count is refused and the pointer stays null, so there is nothing to release.
    EXPECT_FALSE(AudioEffectX::allocateArrangement(&none, -1));
    EXPECT_EQ(none, nullptr);
    AudioEffectX::deallocateArrangement(&a);
    AudioEffectX::deallocateArrangement(&copy);
    // Releasing also clears the caller's pointer, which is why its address is passed.
    EXPECT_EQ(a, nullptr);
    EXPECT_FALSE(AudioEffectX::allocateArrangement(nullptr, 2));
}

} // namespace
