// The editor at its larger scales, through the module in a memory frame: the host
// tells the scale with 'PreS' 'AeCs', sees the window's size in effEditGetRect,
// and the controls stand, draw and answer at the scale's places.
#include <gtest/gtest.h>

#include <cmath>

#include "EditorDriver.h"

namespace
{

using namespace editor_driver;

int scaled(int length, float scale)
{
    return static_cast<int>(std::lround(length * static_cast<double>(scale)));
}

class ScaledEditor : public host_support::PluginTest
{
  protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(vendor(host, kHeadlessUseMemoryFrame), 1);
    }
    void TearDown() override { host.dispatch(effEditClose); }

    void openAt(float scale)
    {
        host.dispatch(effEditClose);
        ASSERT_EQ(sendScale(host, scale), 1);
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        host.dispatch(effEditIdle);
    }

    // Drags the depth knob up by pixels from 30 % and answers the change of its value.
    float depthChangeOfDrag(int32_t pixels)
    {
        host.setParameter(2, 0.3f);
        host.dispatch(effEditIdle);
        HeadlessControl knob = control(host, "KnobLfoDepth");
        const int32_t x = (knob.left + knob.right) / 2, y = (knob.top + knob.bottom) / 2;
        mouse(host, kHeadlessMouseDown, x, y, kLeft);
        for (int32_t step = 1; step <= 4; ++step)
            mouse(host, kHeadlessMouseMoved, x, y - pixels * step / 4, kLeft);
        mouse(host, kHeadlessMouseUp, x, y - pixels, 0);
        host.dispatch(effEditIdle);
        return host.getParameter(2) - 0.3f;
    }
};

class EveryScale : public ScaledEditor, public ::testing::WithParamInterface<float>
{
};

TEST_P(EveryScale, WindowAndControlsTakeTheDescriptionsPlacesScaled)
{
    const float s = GetParam();
    ASSERT_EQ(sendScale(host, s), 1);
    // Hosts size their window before they open the editor.
    EXPECT_EQ(editorRect(host), std::make_pair(scaled(189, s), scaled(250, s)));
    ASSERT_EQ(host.dispatch(effEditOpen), 1);
    EXPECT_EQ(editorRect(host), std::make_pair(scaled(189, s), scaled(250, s)));
    Pixels shown = pixels(host);
    EXPECT_EQ(shown.width, scaled(189, s));
    EXPECT_EQ(shown.height, scaled(250, s));

    // The description's places at 100 %: x, y, width, height.
    struct Place
    {
        const char* name;
        int x, y, width, height;
    };
    const Place places[] = {{"KnobLfoDepth", 70, 40, 49, 49},
                            {"KnobFeedBack", 41, 123, 49, 49},
                            {"ShapeTri", 62, 220, 46, 16},
                            {"Reset", 125, 218, 52, 20}};
    for (const Place& p : places)
    {
        HeadlessControl c = control(host, p.name);
        EXPECT_EQ(c.left, scaled(p.x, s)) << p.name;
        EXPECT_EQ(c.top, scaled(p.y, s)) << p.name;
        EXPECT_EQ(c.right - c.left, scaled(p.width, s)) << p.name;
        EXPECT_EQ(c.bottom - c.top, scaled(p.height, s)) << p.name;
    }
    // Number fields keep their one-pixel inset at every scale.
    HeadlessControl field = control(host, "EditWet");
    EXPECT_EQ(field.left, scaled(132, s));
    EXPECT_EQ(field.right - field.left, scaled(42, s) - 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, EveryScale, ::testing::Values(1.25f, 1.5f, 1.75f, 2.0f));

TEST_F(ScaledEditor, FactorsBetweenTheScalesRoundDown)
{
    const std::pair<float, std::pair<int, int>> cases[] = {
        {0.5f, {189, 250}}, {1.0f, {189, 250}}, {1.3f, {236, 313}}, {1.99f, {331, 438}}, {3.0f, {378, 500}}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(sendScale(host, c.first), 1) << c.first;
        EXPECT_EQ(editorRect(host), c.second) << c.first;
    }
}

TEST_F(ScaledEditor, ADragAtTwiceTheDistanceAtTwoMovesTheKnobAsAtOne)
{
    openAt(1.0f);
    const float atOne = depthChangeOfDrag(40);
    EXPECT_NEAR(atOne, 0.2f, 0.021f);
    openAt(2.0f);
    EXPECT_FLOAT_EQ(depthChangeOfDrag(80), atOne);
}

TEST_F(ScaledEditor, ShapeAndResetAnswerWhereTheyAreDrawnAtTwo)
{
    openAt(2.0f);
    const Pixels before = pixels(host);
    // "Tri" at the middle of its 100 % place (62, 220, 46 x 16), doubled.
    click(host, (62 + 23) * 2, (220 + 8) * 2);
    EXPECT_EQ(host.getParameter(0), 1.0f);
    const Pixels after = pixels(host);
    // Its radio mark was drawn there and changed.
    bool changed = false;
    for (int y = 440; y < 472; ++y)
        for (int x = 124; x < 150; ++x)
            changed = changed || before.data[static_cast<size_t>(y * 378 + x)] !=
                                     after.data[static_cast<size_t>(y * 378 + x)];
    EXPECT_TRUE(changed);

    host.setParameter(4, 0.1f);
    host.dispatch(effEditIdle);
    // Reset at the middle of (125, 218, 52 x 20), doubled.
    click(host, (125 + 26) * 2, (218 + 10) * 2);
    EXPECT_EQ(host.getParameter(0), 0.0f);
    EXPECT_NEAR(host.getParameter(4), 0.795f, 1e-6f);
}

} // namespace
