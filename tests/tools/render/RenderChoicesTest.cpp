// Names, values and layouts as the user types them.
#include "render/RenderChoices.h"

#include <gtest/gtest.h>

namespace
{

using render::RenderError;

// The position in this list is the index the lookups return, so Shape is 0 and Delay is 5. The
// expected numbers in the test below depend on this order.
const std::vector<std::string> kHostNames = {"Shape", "Rate", "Depth", "Wet", "Feedback", "Delay"};

TEST(RenderChoicesTest, ParameterByHostOrDescriptionNameWithoutCase)
{
    // The cases cover both sets of names: "Rate" and "LfoRate" lead to the same index 1. Blanks
    // around the name are ignored too, so " wet " is still 3.
    struct Case
    {
        const char* name;
        int index;
    } cases[] = {{"Shape", 0},    {"rate", 1},     {"DEPTH", 2},    {"Wet", 3},
                 {"feedBACK", 4}, {"Delay", 5},    {"LfoShape", 0}, {"lforate", 1},
                 {"LFODEPTH", 2}, {"FeedBack", 4}, {" wet ", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(render::findParameter(c.name, kHostNames), c.index) << c.name;
    EXPECT_THROW(render::findParameter("Speed", kHostNames), RenderError);
    // Description names belong to the six-parameter plug-in only.
    EXPECT_THROW(render::findParameter("LfoRate", {"Gain", "Other"}), RenderError);
}

TEST(RenderChoicesTest, UnknownParameterNamesTheKnownOnes)
{
    try
    {
        render::findParameter("Speed", kHostNames);
        FAIL() << "no error";
    }
    catch (const RenderError& e)
    {
        // The whole text is compared, so the error has to repeat the name as typed and list the
        // known names in host order.
        EXPECT_STREQ(e.what(), "unknown parameter 'Speed' (known: Shape, Rate, Depth, Wet, Feedback, Delay)");
    }
}

TEST(RenderChoicesTest, ProgramByNumberOrName)
{
    const std::vector<std::string> names = {"classic flanger", "slow flanger", "weeper"};
    EXPECT_EQ(render::findProgram("0", names), 0);
    // A leading zero does not change the number: "02" is program 2, read as decimal.
    EXPECT_EQ(render::findProgram("02", names), 2);
    EXPECT_EQ(render::findProgram("Slow Flanger", names), 1);
    // Three names give the numbers 0 to 2, so 3 is the first one outside.
    EXPECT_THROW(render::findProgram("3", names), RenderError);
    EXPECT_THROW(render::findProgram("-1", names), RenderError);
    // Too large for a 32-bit integer. It has to end as a RenderError like any other bad number,
    // not as a conversion exception or a wrapped index.
    EXPECT_THROW(render::findProgram("99999999999999", names), RenderError);
    // Part of a name is not enough; "flanger" occurs in two of the three names.
    EXPECT_THROW(render::findProgram("flanger", names), RenderError);
}

TEST(RenderChoicesTest, SettingsNeedAFiniteDecimalNumber)
{
    // The value is expected as text, not as a number. Blanks are trimmed and a decimal comma
    // becomes a point, so " 12,5 " gives "12.5", while "-1e-3" and ".5" keep their spelling.
    struct Good
    {
        const char* text;
        const char* name;
        const char* value;
    } good[] = {{"Wet=50", "Wet", "50"},
                {" Delay = 12,5 ", "Delay", "12.5"},
                {"LfoRate=-1e-3", "LfoRate", "-1e-3"},
                {"Depth=.5", "Depth", ".5"}};
    for (const auto& g : good)
    {
        render::ParameterSetting s = render::parseSetting(g.text);
        EXPECT_EQ(s.name, g.name);
        EXPECT_EQ(s.value, g.value);
    }
    // Some of these would pass a plain strtod: it accepts hexadecimal, "inf" and "nan", and it
    // stops quietly before the "ms" of "5ms". "1e999" is well formed but overflows a double.
    for (const char* bad : {"Wet", "Wet=", "=5", "Wet=abc", "Wet=5ms", "Wet=0x10", "Wet=1.2.3", "Wet=inf",
                            "Wet=nan", "Wet=1e999", "Wet=1,5,0", "A=B=1"})
        EXPECT_THROW(render::parseSetting(bad), RenderError) << bad;
}

TEST(RenderChoicesTest, Layouts)
{
    EXPECT_EQ(render::parseLayout("none"), render::Layout::None);
    EXPECT_EQ(render::parseLayout("Stereo"), render::Layout::Stereo);
    EXPECT_EQ(render::parseLayout("5.1"), render::Layout::Surround51);
    EXPECT_THROW(render::parseLayout("7.1"), RenderError);
    EXPECT_EQ(render::layoutChannels(render::Layout::None), 0);
    EXPECT_EQ(render::layoutChannels(render::Layout::Stereo), 2);
    EXPECT_EQ(render::layoutChannels(render::Layout::Surround51), 6);
}

} // namespace
