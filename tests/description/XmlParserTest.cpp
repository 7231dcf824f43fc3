// The description reader on inline descriptions.
#include <gtest/gtest.h>

#include <expat.h>

#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "description/DescriptionError.h"
#include "description/XmlParser.h"

namespace
{

// Feeds short texts to XmlParser and checks the parameter, control and resource records it hands
// back, its warnings and its errors. parseText wraps a string in a stream for parse; parameters(),
// controls() and resourceIds() ask for the count first and then copy that many records. A reader
// keeps state from one parse to the next: parameters, resources, open elements and a failure stay,
// while the controls and the container numbering begin anew. Several tests parse twice for that
// reason, and table-driven ones build a new reader per case so that no case sees the one before.
void parseText(XmlParser& reader, const std::string& text)
{
    std::istringstream in(text, std::ios::binary);
    reader.parse(in);
}

std::vector<OpcodeRecord> parameters(const XmlParser& reader)
{
    std::vector<OpcodeRecord> out(static_cast<size_t>(reader.getParameterCount()));
    if (!out.empty())
        reader.getParameters(out.data(), static_cast<int>(out.size()));
    return out;
}

std::vector<ControlRecord> controls(const XmlParser& reader)
{
    std::vector<ControlRecord> out(static_cast<size_t>(reader.getControlCount()));
    if (!out.empty())
        reader.getControls(out.data(), static_cast<int>(out.size()));
    return out;
}

std::vector<int32_t> resourceIds(const XmlParser& reader)
{
    std::vector<int32_t> out(static_cast<size_t>(reader.getResourceCount()));
    if (!out.empty())
        reader.getResourceIds(out.data(), static_cast<int>(out.size()));
    return out;
}

// Turns the outcome into text to compare: the message of a DescriptionError, or "no error" when
// parse returns. Other exceptions pass through and fail the test.
std::string parseError(XmlParser& reader, const std::string& text)
{
    try
    {
        parseText(reader, text);
    }
    catch (const description::DescriptionError& e)
    {
        return e.what();
    }
    return "no error";
}

// Takes the wording from expat itself, so the expected messages follow whichever library is
// linked.
std::string expatText(XML_Error code, int line)
{
    return std::string(XML_ErrorString(code)) + " at line " + std::to_string(line);
}

// A description using every kind of declaration.
const char kFullText[] = "<parameters>\n"
                         "  <p name=\"Ext\" style=\"external\"/>\n"
                         "  <p name=\"Gain\" friendlyName=\"Volume\" label=\"dB\" min=\"-60\" max=\"6\" "
                         "step=\"0.5\" default=\"-3\" "
                         "nTracks=\"2\" style=\"automatable\"/>\n"
                         "  <p name=\"Mode\" style=\"controlable\"/>\n"
                         "</parameters>\n"
                         "<resources><png name=\"back\" id=\"1001\"/><bitmap name=\"knob\"/></resources>\n"
                         "<template background=\"back\">\n"
                         "  <knob name=\"k\" size=\"1,2,3,4\" parameter=\"Gain\" background=\"knob\"/>\n"
                         "  <container name=\"box\" size=\"0,0,50,50\">\n"
                         "    <template><WinRadioButton name=\"a\" group=\"g\" parameter=\"Mode\"/>"
                         "<WinRadioButton name=\"b\" group=\"g\" parameter=\"Mode\"/></template>\n"
                         "  </container>\n"
                         "  <display name=\"d\" ToolTip=\"Caf/e\"/>\n"
                         "</template>\n";

TEST(XmlParser, StartsEmpty)
{
    XmlParser reader;
    EXPECT_EQ(reader.getParameterCount(), 0);
    EXPECT_EQ(reader.getControlCount(), 0);
    EXPECT_EQ(reader.getResourceCount(), 0);
    EXPECT_EQ(reader.getBackgroundId(), -1);
    parseText(reader, "");
    EXPECT_EQ(reader.getControlCount(), 0);
}

TEST(XmlParser, ParametersAreSortedStablyByStyleAndNumbered)
{
    XmlParser reader;
    parseText(reader,
              "<parameters><p name=\"E\" style=\"external\"/><p name=\"A1\" style=\"automatable\"/>"
              "<p name=\"N\"/><p name=\"C\" style=\"controlable\"/><p name=\"O\" style=\"Automatable\"/>"
              "<p name=\"A2\" style=\"automatable\"/></parameters>");
    const auto p = parameters(reader);
    // A parameter without style sorts first. Equal styles keep the order of declaration, so A1
    // stays before A2.
    const char* order[] = {"N", "A1", "A2", "C", "E", "O"};
    // -1 for no style, 0 automatable, 1 controlable, 2 external, 3 for a word not known. The match
    // heeds case, which is why Automatable lands at 3.
    const int32_t styles[] = {-1, 0, 0, 1, 2, 3};
    ASSERT_EQ(p.size(), 6u);
    for (size_t i = 0; i < p.size(); ++i)
    {
        EXPECT_STREQ(p[i].name, order[i]);
        EXPECT_EQ(p[i].style, styles[i]);
        EXPECT_EQ(p[i].index, static_cast<int32_t>(i));
    }
}

TEST(XmlParser, ParameterAttributesFillTheRecord)
{
    XmlParser reader;
    // Leading blanks, an exponent, a plus sign without a leading digit and a trailing unit are all
    // read as numbers, and an attribute with an unfamiliar name is passed over.
    parseText(reader, "<parameters><entry name=\"Delay\" label=\"ms\" min=\" 0.1\" max=\"2e1\" step=\"+.1\" "
                      "default=\"3.1ms\" size=\"8\" nTracks=\"1\" style=\"automatable\" unknown=\"x\"/>"
                      "<entry name=\"Plain\"/></parameters>");
    const auto p = parameters(reader);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_STREQ(p[1].name, "Delay");
    EXPECT_STREQ(p[1].friendlyName, "Delay"); // copied from the name
    EXPECT_STREQ(p[1].label, "ms");
    EXPECT_FLOAT_EQ(p[1].min, 0.1f);
    EXPECT_FLOAT_EQ(p[1].max, 20.0f);
    EXPECT_FLOAT_EQ(p[1].step, 0.1f);
    EXPECT_FLOAT_EQ(p[1].value, 3.1f);
    EXPECT_FLOAT_EQ(p[1].defaultValue, 3.1f);
    EXPECT_EQ(p[1].size, 8);
    EXPECT_EQ(p[1].nTracks, 1);
    EXPECT_EQ(p[1].controlIndex, -1);
    // What no attribute names keeps the template's value.
    const OpcodeRecord templ;
    EXPECT_EQ(p[0].style, -1);
    EXPECT_FLOAT_EQ(p[0].max, templ.max);
    EXPECT_FLOAT_EQ(p[0].step, templ.step);
    EXPECT_EQ(p[0].size, templ.size);
    EXPECT_EQ(p[0].trackChanges, templ.trackChanges);
    EXPECT_STREQ(p[0].encoding, "Ansi");
    EXPECT_FALSE(p[0].isUtf8);
}

TEST(XmlParser, NumbersAreReadFromTheStartOfTheText)
{
    struct Case
    {
        const char* text;
        float value;
    };
    // The longest number at the start counts and the rest is ignored: "1,5" stops at the comma and
    // gives 1, "3e" has no digits after its e and gives 3. Text without a number gives 0, and so
    // do nan, inf and a value too large to hold.
    const Case cases[] = {{"12.5", 12.5f}, {"  -2.5e1", -25.0f}, {"7 ms", 7.0f}, {"abc", 0.0f},
                          {"", 0.0f},      {"1,5", 1.0f},        {"3e", 3.0f},   {".5", 0.5f},
                          {"-", 0.0f},     {"1e999", 0.0f},      {"nan", 0.0f},  {"inf", 0.0f}};
    for (const Case& c : cases)
    {
        XmlParser reader;
        parseText(reader, std::string("<parameters><p name=\"x\" max=\"") + c.text + "\"/></parameters>");
        ASSERT_EQ(reader.getParameterCount(), 1);
        EXPECT_FLOAT_EQ(parameters(reader)[0].max, c.value) << c.text;
    }
}

TEST(XmlParser, TrackCopiesShareTheDescriptorAndTheControl)
{
    XmlParser reader;
    // A track count of 3 turns Gain into three entries in a row. The first keeps its name and the
    // others get 1 and 2 added.
    parseText(reader, "<parameters><p name=\"Other\" style=\"automatable\"/>"
                      "<p name=\"Gain\" friendlyName=\"Vol\" max=\"6\" nTracks=\"3\" style=\"automatable\"/>"
                      "<p name=\"Last\" style=\"automatable\"/></parameters>"
                      "<template><knob name=\"first\"/><knob name=\"g\" parameter=\"Gain\"/></template>");
    const auto p = parameters(reader);
    const char* names[] = {"Other", "Gain", "Gain1", "Gain2", "Last"};
    ASSERT_EQ(p.size(), 5u);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_STREQ(p[i].name, names[i]);
    for (size_t i = 1; i <= 3; ++i)
    {
        EXPECT_STREQ(p[i].friendlyName, "Vol");
        EXPECT_FLOAT_EQ(p[i].max, 6.0f);
        EXPECT_EQ(p[i].nTracks, 3);
        // The control g stands second, so its index is 1, and binding it marks the three copies
        // alike.
        EXPECT_EQ(p[i].controlIndex, 1);
    }
    EXPECT_EQ(p[0].controlIndex, -1);
    EXPECT_EQ(p[4].controlIndex, -1);
    // The control itself holds one index, that of the first copy.
    EXPECT_EQ(controls(reader)[1].parameter, 1);
}

TEST(XmlParser, TrackCountsAreBoundedAndMarkingStopsAtTheListEnd)
{
    XmlParser reader;
    // The number of entries made from this count is cut to 1024; taken as written it would ask for
    // two thousand million records.
    parseText(reader, "<parameters><p name=\"T\" nTracks=\"2000000000\"/><p name=\"U\"/></parameters>"
                      "<template><knob name=\"k\" parameter=\"T\"/></template>");
    const auto p = parameters(reader);
    // 1024 entries of T (T, T1 .. T1023), then U; the track count runs past the
    // list, so every entry to its end is marked, and no further.
    ASSERT_EQ(p.size(), 1025u);
    EXPECT_STREQ(p[1023].name, "T1023");
    EXPECT_STREQ(p[1024].name, "U");
    for (const OpcodeRecord& r : p)
        EXPECT_EQ(r.controlIndex, 0) << r.name;
}

TEST(XmlParser, ParameterDeclaredAgainIsOverwrittenInPlace)
{
    XmlParser reader;
    parseText(reader, "<parameters><p name=\"A\" max=\"2\"/><p name=\"B\"/></parameters>");
    // The parameters element is left open here, which lets the next checks see the list before its
    // end tag has been handled.
    parseText(reader, "<parameters><p name=\"A\" max=\"5\"/>");
    auto p = parameters(reader);
    ASSERT_EQ(p.size(), 2u);
    // A keeps its place and B is left alone: a declaration is matched by name and not appended.
    EXPECT_FLOAT_EQ(p[0].max, 5.0f);
    EXPECT_EQ(p[0].index, -1); // until the next end tag
    EXPECT_EQ(p[1].index, 1);
    // The end tag numbers the list again, so A gets index 0 back.
    parseText(reader, "</parameters>");
    p = parameters(reader);
    EXPECT_EQ(p[0].index, 0);
}

TEST(XmlParser, EncodingChangesOnlyLaterEntries)
{
    XmlParser reader;
    // The encoding is applied to an entry when the entry is read, so Before keeps the starting
    // values.
    parseText(reader,
              "<parameters><p name=\"Before\"/></parameters><encoding format=\"UTF8\" locale=\"de-DE\"/>"
              "<parameters><p name=\"After\"/></parameters><encoding format=\"ANSI\"/>"
              "<parameters><p name=\"Later\"/></parameters>");
    const auto p = parameters(reader);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_FALSE(p[0].isUtf8);
    EXPECT_STREQ(p[0].encoding, "Ansi");
    EXPECT_TRUE(p[1].isUtf8);
    EXPECT_STREQ(p[1].encoding, "de-DE");
    EXPECT_TRUE(p[2].isUtf8); // never false again
}

TEST(XmlParser, ResourcesGetImplicitIdsAndKeepTheirFirstDeclaration)
{
    XmlParser reader;
    // A missing or negative id is replaced by 1001 plus the place in the list: c is third and gets
    // 1003. d has an id of its own but still counts as the fourth, so e gets 1005. The second a is
    // ignored together with its id, sound is no resource kind, and a png outside resources is not
    // read.
    parseText(reader, "<resources><png name=\"a\"/><bitmap name=\"b\" path=\"b.png\"/><icon name=\"c\"/>"
                      "<cursor name=\"d\" id=\"5\"/><png name=\"e\" id=\"-3\"/><png name=\"a\" id=\"77\"/>"
                      "<sound name=\"f\"/></resources><png name=\"outside\"/>"
                      "<template background=\"d\"/>");
    EXPECT_EQ(resourceIds(reader), (std::vector<int32_t>{1001, 1002, 1003, 5, 1005}));
    EXPECT_EQ(reader.getBackgroundId(), 5);
    // A later load: the first declaration and its id stay.
    parseText(reader, "<resources><png name=\"b\" id=\"9\"/><png name=\"g\"/></resources>");
    // g is the sixth resource, so it gets 1006; b is known already and its new id 9 is dropped.
    EXPECT_EQ(resourceIds(reader), (std::vector<int32_t>{1001, 1002, 1003, 5, 1005, 1006}));
}

TEST(XmlParser, BackgroundIsTheMostRecentTemplateThatNamesOne)
{
    XmlParser reader;
    parseText(reader, "<resources><png name=\"one\" id=\"1\"/><png name=\"two\" id=\"2\"/></resources>"
                      "<template background=\"one\"/>");
    EXPECT_EQ(reader.getBackgroundId(), 1);
    parseText(reader, "<template background=\"two\"/><template name=\"no background\"/>");
    EXPECT_EQ(reader.getBackgroundId(), 2);
    parseText(reader, "<template background=\"undeclared\"/>");
    // An undeclared name still counts as naming one: it replaces the id with -1 and does not keep
    // the earlier bitmap.
    EXPECT_EQ(reader.getBackgroundId(), -1);
}

TEST(XmlParser, ControlAttributesFillTheRecord)
{
    XmlParser reader;
    parseText(
        reader,
        "<parameters><p name=\"P0\"/><p name=\"P1\"/></parameters>"
        "<resources><png name=\"bg\" id=\"1001\"/><png name=\"h\" id=\"1002\"/></resources>"
        "<template><knob_log name=\"Knob\" style=\"noMouse\" size=\"10,20,30,40\" parameter=\"P1\" "
        "background=\"bg\" handle=\"h\" ButtonText=\"Go\" ToolTip=\"Tip\" base=\"10\" fgColor=\"1,2,3,4\" "
        "bgColor=\"SystemColorBack\" fontsize=\"9\" alpha=\"3\"/>"
        "<Plain/></template>");
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].x, 10);
    EXPECT_EQ(c[0].y, 20);
    EXPECT_EQ(c[0].width, 30);
    EXPECT_EQ(c[0].height, 40);
    EXPECT_EQ(c[0].index, 0);
    // P1 is the second parameter, hence 1. The binding is held on both sides: the parameter's
    // controlIndex is checked below.
    EXPECT_EQ(c[0].parameter, 1);
    EXPECT_EQ(c[0].background, 1001);
    EXPECT_EQ(c[0].handle, 1002);
    EXPECT_EQ(c[0].switchValue, -1);
    EXPECT_EQ(c[0].container, -1);
    EXPECT_FLOAT_EQ(c[0].base, 10.0f);
    EXPECT_STREQ(c[0].name, "Knob");
    EXPECT_STREQ(c[0].type, "knob_log");
    EXPECT_STREQ(c[0].style, "noMouse");
    EXPECT_STREQ(c[0].ButtonText, "Go");
    EXPECT_STREQ(c[0].ToolTip, "Tip");
    EXPECT_TRUE(c[0].hasToolTip);
    EXPECT_STREQ(c[0].fgColor, "1,2,3,4");
    EXPECT_STREQ(c[0].bgColor, "SystemColorBack");
    EXPECT_FALSE(c[0].isNormalised);
    EXPECT_FALSE(c[0].isMeter);
    EXPECT_EQ(parameters(reader)[1].controlIndex, 0);

    // Nothing given: every field at its empty value.
    EXPECT_STREQ(c[1].type, "Plain");
    EXPECT_EQ(c[1].index, 1);
    EXPECT_EQ(c[1].x, -1);
    EXPECT_EQ(c[1].height, -1);
    EXPECT_EQ(c[1].parameter, -1);
    EXPECT_EQ(c[1].background, -1);
    EXPECT_EQ(c[1].handle, -1);
    EXPECT_FLOAT_EQ(c[1].base, 2.0f);
    EXPECT_STREQ(c[1].name, "");
    EXPECT_FALSE(c[1].hasToolTip);
}

TEST(XmlParser, SizeSetsOnlyTheNumbersItHolds)
{
    struct Case
    {
        const char* size;
        int32_t x, y, width, height;
    };
    // Reading stops at the first thing that is not a whole number followed directly by a comma,
    // and the fields after it stay at -1. Blanks before a number are skipped, but in "5, 6,7 ,8"
    // the one after 7 ends the reading, so height stays -1. A fifth number is ignored.
    const Case cases[] = {{"1,2,3,4", 1, 2, 3, 4},    {"1,2", 1, 2, -1, -1},        {"", -1, -1, -1, -1},
                          {"5, 6,7 ,8", 5, 6, 7, -1}, {"-1,x,3,4", -1, -1, -1, -1}, {"9;10", 9, -1, -1, -1},
                          {"1,2,3,4,5", 1, 2, 3, 4}};
    for (const Case& c : cases)
    {
        XmlParser reader;
        parseText(reader, std::string("<template><knob size=\"") + c.size + "\"/></template>");
        const auto r = controls(reader);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].x, c.x) << c.size;
        EXPECT_EQ(r[0].y, c.y) << c.size;
        EXPECT_EQ(r[0].width, c.width) << c.size;
        EXPECT_EQ(r[0].height, c.height) << c.size;
    }
}

TEST(XmlParser, UndeclaredOrEmptyResourceNamesGiveMinusOne)
{
    XmlParser reader;
    // Resource names are looked up when the control is read, so the declaration further down comes
    // too late for it.
    parseText(reader, "<template><knob name=\"a\" background=\"later\" handle=\"\"/></template>"
                      "<resources><png name=\"later\"/></resources>");
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].background, -1);
    EXPECT_EQ(c[0].handle, -1);
}

const char kUnknownParameterText[] =
    "<parameters><p name=\"A\"/></parameters><template><knob name=\"k\" parameter=\"Nope\"/>"
    "<knob name=\"ok\" parameter=\"A\"/></template>";

// The warning goes to standard error, whole; nothing is written to standard
// output, which belongs to the host. The control stays unbound and reading goes on.
TEST(XmlParser, UnknownParameterWarnsOnStandardError)
{
    XmlParser reader;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    parseText(reader, kUnknownParameterText);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "\nWarning: Parameter \"Nope\" not found!\n");
    EXPECT_EQ(out, "");
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].parameter, -1);
    EXPECT_EQ(c[1].parameter, 0);
}

// A reader whose element handler fails on one element, as when memory runs out.
class FailingReader : public XmlParser
{
  public:
    // Throws before handing the element on, so the base class never sees boom; other elements are
    // read as usual.
    void onElementStart(const char* name, const char** attributes) override
    {
        if (std::string(name) == "boom")
            throw std::bad_alloc();
        XmlParser::onElementStart(name, attributes);
    }
};

// What a handler throws does not unwind through expat: the parse stops there and
// parse throws it; the reader stays failed, and what was read before stays.
TEST(XmlParser, AnExceptionInAHandlerComesOutOfParse)
{
    FailingReader reader;
    EXPECT_THROW(parseText(reader, "<resources><png name=\"a\"/></resources><boom/><resources><png "
                                   "name=\"b\"/></resources>"),
                 std::bad_alloc);
    EXPECT_EQ(resourceIds(reader), std::vector<int32_t>{1001});
    // This text is well-formed, yet parse must refuse it, and c must not be added.
    EXPECT_NE(parseError(reader, "<resources><png name=\"c\"/></resources>"), "no error");
    EXPECT_EQ(resourceIds(reader), std::vector<int32_t>{1001});
}

TEST(XmlParser, ControlBoundBeforeTheParametersCloseGetsMinusOne)
{
    XmlParser reader;
    // A gets its index at the end tag of parameters. The knob asks before that and is not bound
    // later.
    parseText(reader, "<parameters><p name=\"A\"/><template><knob name=\"k\" parameter=\"A\"/></template>"
                      "</parameters>");
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(c[0].parameter, -1);
    // The template inside parameters is itself read as a parameter entry.
    EXPECT_EQ(reader.getParameterCount(), 2);
}

TEST(XmlParser, ControlWithAnEarlierNameTakesItsPlace)
{
    XmlParser reader;
    // The display takes over slot 0 from the knob of the same name, so the list does not grow and
    // B keeps its place. x and y both have an empty name, so y replaces x.
    parseText(reader, "<template><knob name=\"A\" size=\"1,1,1,1\"/><knob name=\"B\"/>"
                      "<display name=\"A\" size=\"2,2,2,2\"/><x/><y/></template>");
    const auto c = controls(reader);
    // The two nameless controls count as the same name too.
    ASSERT_EQ(c.size(), 3u);
    EXPECT_STREQ(c[0].type, "display");
    EXPECT_EQ(c[0].x, 2);
    EXPECT_EQ(c[0].index, 0);
    EXPECT_STREQ(c[1].name, "B");
    EXPECT_STREQ(c[2].type, "y");
    EXPECT_EQ(c[2].index, 2);
}

TEST(XmlParser, GroupsGiveSwitchValues)
{
    XmlParser reader;
    parseText(reader, "<template><b name=\"1\" group=\"mode\"/><b name=\"2\" group=\"other\"/>"
                      "<b name=\"3\" group=\"mode\"/><b name=\"4\"/><b name=\"5\" group=\"\"/>"
                      "<b name=\"6\" group=\"mode\"/></template>");
    const auto c = controls(reader);
    // Each group counts for itself from 0 in order of declaration. No group and an empty group
    // both give -1.
    const int32_t expected[] = {0, 0, 1, -1, -1, 2};
    ASSERT_EQ(c.size(), 6u);
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(c[i].switchValue, expected[i]) << i;
}

TEST(XmlParser, ReplacedControlsCountInTheirNewGroupOnly)
{
    XmlParser reader;
    parseText(reader, "<template><b name=\"a\" group=\"g\"/><b name=\"b\" group=\"g\"/>"
                      "<b name=\"a\" group=\"g\"/><b name=\"c\" group=\"g\"/>"
                      "<b name=\"b\" group=\"h\"/><b name=\"d\" group=\"g\"/><b name=\"e\" group=\"h\"/>"
                      "</template>");
    const auto c = controls(reader);
    // a is replaced while a and b are in group g (2); b moves to h, leaving a and c in g.
    const char* names[] = {"a", "b", "c", "d", "e"};
    // A switch value is the number of controls in the group at the moment the control is read. c
    // finds a and b and gets 2; b then moves to h, which has none yet, and gets 0; d finds a and c
    // and gets 2; e finds b in h and gets 1. The values of one group can therefore repeat.
    const int32_t expected[] = {2, 0, 2, 2, 1};
    ASSERT_EQ(c.size(), 5u);
    for (size_t i = 0; i < c.size(); ++i)
    {
        EXPECT_STREQ(c[i].name, names[i]);
        EXPECT_EQ(c[i].switchValue, expected[i]) << names[i];
    }
}

TEST(XmlParser, ContainersAreNumberedFromOneInEveryLoad)
{
    const std::string text = "<template><knob name=\"before\"/>"
                             "<container name=\"c1\"><template><knob name=\"in1\"/></template></container>"
                             "<knob name=\"between\"/>"
                             "<container name=\"c2\"><template><knob name=\"in2\"/></template></container>"
                             "<knob name=\"after\"/></template>";
    XmlParser reader;
    // The second round would show 3 and 4 if the container number ran on from the first.
    for (int load = 0; load < 2; ++load)
    {
        parseText(reader, text);
        const auto c = controls(reader);
        const char* names[] = {"before", "c1", "in1", "between", "c2", "in2", "after"};
        // A container carries its own number, shared by the controls inside it. After its end tag
        // the number is -1 again, and the next container gets the next one.
        const int32_t containers[] = {-1, 1, 1, -1, 2, 2, -1};
        ASSERT_EQ(c.size(), 7u);
        for (size_t i = 0; i < c.size(); ++i)
        {
            EXPECT_STREQ(c[i].name, names[i]);
            EXPECT_EQ(c[i].container, containers[i]) << "load " << load << " control " << i;
        }
    }
}

TEST(XmlParser, TemplateInsideATemplateIsAControl)
{
    XmlParser reader;
    // The outer template opens the list of controls. The one inside it is an ordinary element
    // there and becomes a control of its own type, and k within it is read too.
    parseText(reader, "<template><template name=\"inner\"><knob name=\"k\"/></template></template>");
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_STREQ(c[0].type, "template");
    EXPECT_STREQ(c[1].name, "k");
}

TEST(XmlParser, ToolTipEscapePairs)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    // A mark followed by a letter it knows becomes one Latin-1 byte: slash and e give 0xE9. Other
    // pairs stay as they are, and so does a mark at the end of the text. In two slashes and an e,
    // the first slash has no partner and stays, and the second joins the e.
    const Case cases[] = {
        {"Caf/e\\nOK", "Caf\xE9\nOK"},
        {"/x", "/x"},
        {"end\\", "end\\"},
        {"x", "x"},
        {"//e", "/\xE9"},
        {"\\e\\E\\a\\A\\u\\U", "\xE8\xC8\xE0\xC0\xF9\xD9"},
        {"/e/E/a/A/u/U/o/O/c/C", "\xE9\xC9\xE1\xC1\xFB\xDB\xF4\xD4\xE7\xC7"},
        {"!e!E", "\xEA\xCA"},
        {"%e%E%i%I%a%A%o%O%u%U", "\xEB\xCB\xEF\xCF\xE4\xC4\xF6\xD6\xFC\xDC"},
        {"\\x!a%z/n", "\\x!a%z/n"},
        {"100%", "100%"},
    };
    for (const Case& c : cases)
    {
        // The function works in place, so it needs a writable copy of the literal.
        std::string text = c.in;
        replaceToolTipEscapes(&text[0]);
        // The text can get shorter while size() keeps the old length, so the result is read up to
        // its new closing zero.
        EXPECT_EQ(std::string(text.c_str()), c.out) << c.in;
    }
    replaceToolTipEscapes(nullptr);

    XmlParser reader;
    parseText(reader, "<template><knob name=\"a\" ToolTip=\"Caf/e\\nOK\"/><knob name=\"b\" ToolTip=\"\"/>"
                      "</template>");
    const auto r = controls(reader);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_STREQ(r[0].ToolTip, "Caf\xE9\nOK");
    EXPECT_TRUE(r[0].hasToolTip);
    EXPECT_FALSE(r[1].hasToolTip);
}

TEST(XmlParser, LongTextsAreCutToTheirFields)
{
    const std::string longName(100, 'n');
    const std::string longTip(1000, 't');
    XmlParser reader;
    parseText(reader, "<parameters><p name=\"" + longName + "\" label=\"" + longName +
                          "\"/></parameters>"
                          "<resources><png name=\"" +
                          longName +
                          "\" id=\"7\"/></resources>"
                          "<template><" +
                          longName + " name=\"" + longName + "\" ToolTip=\"" + longTip + "\" fgColor=\"" +
                          longName + "\" background=\"" + longName + "\" parameter=\"" + longName +
                          "\"/></template>");
    const auto p = parameters(reader);
    ASSERT_EQ(p.size(), 1u);
    // Names, labels and types keep 63 characters, colours 31 and tool tips 254; the rest is
    // dropped without an error.
    EXPECT_EQ(std::string(p[0].name), longName.substr(0, 63));
    EXPECT_EQ(std::string(p[0].label), longName.substr(0, 63));
    const auto c = controls(reader);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(std::string(c[0].type), longName.substr(0, 63));
    EXPECT_EQ(std::string(c[0].name), longName.substr(0, 63));
    EXPECT_EQ(std::string(c[0].ToolTip), longTip.substr(0, 254));
    EXPECT_EQ(std::string(c[0].fgColor), longName.substr(0, 31));
    // Long names still find their own records.
    EXPECT_EQ(c[0].background, 7);
    EXPECT_EQ(c[0].parameter, 0);
}

TEST(XmlParser, TwoLoadsEqualOne)
{
    XmlParser once;
    parseText(once, kFullText);
    XmlParser twice;
    parseText(twice, kFullText);
    // Parameters and resources are matched by name with those of the first load and the controls
    // are built again, so nothing may be doubled or shifted.
    parseText(twice, kFullText);

    EXPECT_EQ(resourceIds(once), resourceIds(twice));
    EXPECT_EQ(once.getBackgroundId(), twice.getBackgroundId());
    const auto p1 = parameters(once);
    const auto p2 = parameters(twice);
    ASSERT_EQ(p1.size(), p2.size());
    for (size_t i = 0; i < p1.size(); ++i)
    {
        EXPECT_STREQ(p1[i].name, p2[i].name);
        EXPECT_EQ(p1[i].index, p2[i].index);
        EXPECT_EQ(p1[i].controlIndex, p2[i].controlIndex);
        EXPECT_FLOAT_EQ(p1[i].min, p2[i].min);
    }
    const auto c1 = controls(once);
    const auto c2 = controls(twice);
    ASSERT_EQ(c1.size(), c2.size());
    for (size_t i = 0; i < c1.size(); ++i)
    {
        EXPECT_STREQ(c1[i].name, c2[i].name);
        EXPECT_EQ(c1[i].index, c2[i].index);
        EXPECT_EQ(c1[i].parameter, c2[i].parameter);
        EXPECT_EQ(c1[i].container, c2[i].container);
        EXPECT_EQ(c1[i].switchValue, c2[i].switchValue);
        EXPECT_EQ(c1[i].background, c2[i].background);
    }
    // And the one load reads as declared.
    ASSERT_EQ(p1.size(), 4u);
    // Two tracks make Gain and Gain1. Style puts Mode, controlable, after them and Ext, external,
    // last although it is declared first.
    EXPECT_STREQ(p1[0].name, "Gain");
    EXPECT_STREQ(p1[1].name, "Gain1");
    EXPECT_STREQ(p1[2].name, "Mode");
    EXPECT_STREQ(p1[3].name, "Ext");
    EXPECT_EQ(once.getBackgroundId(), 1001);
    EXPECT_EQ(resourceIds(once), (std::vector<int32_t>{1001, 1002}));
    ASSERT_EQ(c1.size(), 5u);
    EXPECT_EQ(c1[0].background, 1002);
    EXPECT_EQ(c1[2].switchValue, 0);
    EXPECT_EQ(c1[3].switchValue, 1);
    EXPECT_EQ(c1[3].parameter, 2);
    EXPECT_EQ(c1[3].container, 1);
    EXPECT_STREQ(c1[4].ToolTip, "Caf\xE9");
}

TEST(XmlParser, ZeroByteEndsTheText)
{
    // Bytes after the zero, in its piece and beyond, would be malformed.
    std::string text = "<template><knob name=\"a\"/></template>";
    text.push_back('\0');
    text += "<<<< <knob name=\"b\"/>";
    text.append(2000, '<');
    std::istringstream in(text, std::ios::binary);
    XmlParser reader;
    reader.parse(in);
    EXPECT_EQ(reader.getControlCount(), 1);
    // One piece read; the later ones never.
    EXPECT_EQ(in.tellg(), std::streampos(XmlParser::kPieceSize));
}

TEST(XmlParser, ZeroByteInALaterPiece)
{
    std::string text = "<template>";
    // Blanks bring the text before the zero to kPieceSize + 100 bytes; the 16 taken off is the
    // length of the knob element added next. The zero thus falls into the second piece, with the
    // knob just before it.
    text.append(static_cast<size_t>(XmlParser::kPieceSize) + 100 - text.size() - 16, ' ');
    text += "<knob name=\"k\"/>";
    ASSERT_EQ(text.size(), static_cast<size_t>(XmlParser::kPieceSize) + 100);
    text.push_back('\0');
    text.append(3000, '<');
    std::istringstream in(text, std::ios::binary);
    XmlParser reader;
    reader.parse(in);
    EXPECT_EQ(reader.getControlCount(), 1);
    EXPECT_EQ(in.tellg(), std::streampos(2 * XmlParser::kPieceSize));
}

TEST(XmlParser, TextsAroundThePieceSizeAreReadWhole)
{
    // Lengths just below, at and just above 512, then twice that and one that is no multiple of
    // it.
    for (size_t length : {static_cast<size_t>(511), static_cast<size_t>(512), static_cast<size_t>(513),
                          static_cast<size_t>(1024), static_cast<size_t>(1500)})
    {
        const std::string head = "<template><knob name=\"first\"/>";
        const std::string tail = "<knob name=\"last\"/></template>";
        // head and tail have 30 bytes each, so a length of 511 gets 451 blanks. With the last knob
        // close to the end, a lost final piece would show up as a missing control or an error.
        std::string text = head + std::string(length - head.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(text.size(), length);
        XmlParser reader;
        parseText(reader, text);
        const auto c = controls(reader);
        ASSERT_EQ(c.size(), 2u) << length;
        EXPECT_STREQ(c[1].name, "last") << length;
    }
}

TEST(XmlParser, ElementLeftOpenContinuesIntoTheNextLoad)
{
    XmlParser reader;
    parseText(reader, "<template>");
    // Still inside the template opened by the load before, so the knob is read as a control.
    parseText(reader, "<knob name=\"k\"/>");
    EXPECT_EQ(reader.getControlCount(), 1);
    parseText(reader, "</template><knob name=\"outside\"/>");
    // The controls of the load before are gone and the knob stands outside a template, so the list
    // is empty.
    EXPECT_EQ(reader.getControlCount(), 0);
}

TEST(XmlParser, MalformedTextGivesExpatsMessageAndLine)
{
    struct Case
    {
        const char* text;
        XML_Error code;
        int line;
    };
    // The reader has already given expat an opening root element, which lets a text hold several
    // top elements. For the same reason an XML declaration is misplaced even at the start of the
    // text. The root does not shift the count of lines: the first line of the text is still
    // reported as 1.
    const Case cases[] = {
        {"<parameters>\n<p name=\"A\"/>\n</template>", XML_ERROR_TAG_MISMATCH, 3},
        {"<?xml version=\"1.0\"?><template/>", XML_ERROR_MISPLACED_XML_PI, 1},
        {"<a>\n\n\n<b x=1/>", XML_ERROR_INVALID_TOKEN, 4},
        {"<a b=\"1\" b=\"2\"/>", XML_ERROR_DUPLICATE_ATTRIBUTE, 1},
        {"\n<a>&undefined;</a>", XML_ERROR_UNDEFINED_ENTITY, 2},
        {"<a>\xC3\x28</a>", XML_ERROR_INVALID_TOKEN, 1},
        {"</start><x/>", XML_ERROR_JUNK_AFTER_DOC_ELEMENT, 1}, // closes the wrapper root
    };
    for (const Case& c : cases)
    {
        XmlParser reader;
        EXPECT_EQ(parseError(reader, c.text), expatText(c.code, c.line)) << c.text;
    }
}

TEST(XmlParser, AfterAnErrorEveryParseFailsAndWhatWasReadStays)
{
    XmlParser reader;
    const std::string first = parseError(reader, "<parameters><p name=\"A\"/></parameters>\n<template><knob "
                                                 "name=\"k\"/>\n</oops>");
    EXPECT_EQ(first, expatText(XML_ERROR_TAG_MISMATCH, 3));
    EXPECT_EQ(reader.getParameterCount(), 1);
    EXPECT_EQ(reader.getControlCount(), 1);
    EXPECT_EQ(parseError(reader, "<template/>"), first);
    // Even an empty text fails, with the message and line of the first error, as the failed state
    // lasts for the life of the reader.
    EXPECT_EQ(parseError(reader, ""), first);
    EXPECT_EQ(reader.getParameterCount(), 1);
}

TEST(XmlParser, LineNumbersCountThroughEveryLoad)
{
    XmlParser reader;
    parseText(reader, "<a/>\n<b/>\n");
    EXPECT_EQ(parseError(reader, "<c>\n</d>"), expatText(XML_ERROR_TAG_MISMATCH, 4));
}

TEST(XmlParser, HostileInputsFailOrPassWithoutHarm)
{
    // A DOCTYPE cannot stand inside an open root element, so both texts fail at it and no entity
    // is expanded or fetched.
    const std::string laughs =
        "<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;&lol;\">]>"
        "<lolz>&lol2;</lolz>";
    const std::string external = "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>";
    for (const std::string& text : {laughs, external})
    {
        XmlParser reader;
        EXPECT_NE(parseError(reader, text), "no error");
        EXPECT_EQ(reader.getControlCount(), 0);
    }

    // Deep nesting, closed and left open.
    const int depth = 100000;
    // 100000 levels: a reader that called itself once per level could run out of stack.
    std::string deep;
    for (int i = 0; i < depth; ++i)
        deep += "<template>";
    {
        XmlParser reader;
        std::string closed = deep;
        for (int i = 0; i < depth; ++i)
            closed += "</template>";
        parseText(reader, closed + "<template><knob name=\"k\"/></template>");
        // Every nested template is a nameless control in one place, then k.
        EXPECT_EQ(reader.getControlCount(), 2);
        XmlParser open;
        // Destroyed with its elements still open, so the reader has to clean up without having
        // seen the end tags.
        parseText(open, deep);
    }

    // A huge attribute value and a huge element name.
    {
        XmlParser reader;
        // 262144 characters in the attribute and 200000 in the name, both spread over many pieces,
        // so expat has to join them before the handler is called.
        parseText(reader, "<template><knob name=\"k\" ToolTip=\"" + std::string(1 << 18, 'x') + "\"/><" +
                              std::string(200000, 'e') + "/></template>");
        const auto c = controls(reader);
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(std::string(c[0].ToolTip).size(), 254u);
        EXPECT_EQ(std::string(c[1].type).size(), 63u);
    }
}

TEST(XmlParser, GettersCopyAtMostWhatIsAsked)
{
    XmlParser reader;
    parseText(reader, "<parameters><p name=\"A\"/><p name=\"B\"/></parameters>"
                      "<resources><png name=\"a\"/><png name=\"b\"/></resources>"
                      "<template><k name=\"1\"/><k name=\"2\"/></template>");
    OpcodeRecord p[3];
    // Returns the number copied, which is the smaller of the count asked for and the count held.
    EXPECT_EQ(reader.getParameters(p, 1), 1);
    EXPECT_STREQ(p[0].name, "A");
    EXPECT_STREQ(p[1].name, "");
    EXPECT_EQ(reader.getParameters(p, 3), 2);
    // A null target, like a count of 0 or below, copies nothing and returns 0.
    EXPECT_EQ(reader.getParameters(nullptr, 3), 0);
    ControlRecord c[3];
    EXPECT_EQ(reader.getControls(c, 5 - 4), 1);
    EXPECT_EQ(reader.getControls(c, 0), 0);
    EXPECT_EQ(reader.getControls(c, 3), 2);
    int32_t ids[3] = {0, 0, 42};
    EXPECT_EQ(reader.getResourceIds(ids, -1), 0);
    EXPECT_EQ(reader.getResourceIds(ids, 3), 2);
    // The slot past the two ids keeps its 42, so nothing is written beyond the count returned.
    EXPECT_EQ(ids[2], 42);
}

} // namespace
