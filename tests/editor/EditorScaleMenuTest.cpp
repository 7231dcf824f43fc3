// The menu of sizes a right click on the panel's background opens, through the
// module in a memory frame: the editor asks the host for the new size
// (audioMasterSizeWindow) and takes it only when the host agrees. The choice lasts
// for the process, so these tests have a program of their own.
#include <gtest/gtest.h>

#include "EditorDriver.h"

namespace
{

using namespace editor_driver;

// Rows of the menu at 100 %: 16 pixels each below a one-pixel border, opening at
// the pointer; the row's middle.
int32_t rowMiddle(int32_t menuTop, int32_t row, int32_t scale)
{
    return menuTop + 1 + row * 16 * scale + 8 * scale;
}

class ScaleMenu : public host_support::PluginTest
{
  protected:
    void SetUp() override
    {
        PluginTest::SetUp();
        ASSERT_EQ(vendor(host, kHeadlessUseMemoryFrame), 1);
        ASSERT_EQ(host.dispatch(effEditOpen), 1);
        host.dispatch(effEditIdle);
    }
    void TearDown() override { host.dispatch(effEditClose); }

    // The sizes the editor asked the host for, in order.
    std::vector<std::pair<int, int>> sizeRequests()
    {
        std::vector<std::pair<int, int>> out;
        for (const hostlib::HostCall& call : host.calls())
            if (call.opcode == audioMasterSizeWindow)
                out.emplace_back(call.index, static_cast<int>(call.value));
        return out;
    }
};

TEST_F(ScaleMenu, OpensOnTheBackgroundOnlyAndARefusedSizeKeepsTheWindow)
{
    const Pixels plain = pixels(host);
    // A right click on a knob is the knob's: no menu.
    click(host, 94, 64, kRight);
    EXPECT_EQ(pixels(host).data, plain.data);
    // On the title band it opens the menu.
    click(host, 20, 10, kRight);
    const Pixels menu = pixels(host);
    EXPECT_NE(menu.data, plain.data);
    EXPECT_NE(menu.data[static_cast<size_t>(40 * 189 + 50)], plain.data[static_cast<size_t>(40 * 189 + 50)]);

    host.clearCalls();
    click(host, 50, rowMiddle(10, 4, 1)); // "200 %"
    EXPECT_EQ(sizeRequests(), (std::vector<std::pair<int, int>>{{378, 500}}));
    // The host refused: the editor stays as it was, the menu closed.
    EXPECT_EQ(editorRect(host), std::make_pair(189, 250));
    const Pixels after = pixels(host);
    EXPECT_EQ(after.width, 189);
    EXPECT_EQ(after.data, plain.data);
}

TEST_F(ScaleMenu, OpensAboveTheNativeButtonsWhichWouldCoverIt)
{
    // Below the buttons, near Reset (125, 218, 52 x 20): clamped into the window at
    // (115, 168) the menu would lie under Reset, so it stands on top of it instead,
    // from y 136 down to Reset's top.
    click(host, 115, 245, kRight);
    host.clearCalls();
    click(host, 140, rowMiddle(136, 4, 1)); // "200 %", just above Reset
    EXPECT_EQ(sizeRequests(), (std::vector<std::pair<int, int>>{{378, 500}}));
    EXPECT_EQ(host.callCount(audioMasterAutomate), 0u) << "the click reached Reset";
}

TEST_F(ScaleMenu, AnAgreedSizeRedrawsAtItAndLastsForLaterOpenings)
{
    host.setWindowResizable(true);
    click(host, 20, 10, kRight);
    host.clearCalls();
    click(host, 50, rowMiddle(10, 4, 1)); // "200 %"
    EXPECT_EQ(sizeRequests(), (std::vector<std::pair<int, int>>{{378, 500}}));
    EXPECT_EQ(editorRect(host), std::make_pair(378, 500));
    const Pixels big = pixels(host);
    EXPECT_EQ(big.width, 378);
    EXPECT_EQ(big.height, 500);
    EXPECT_EQ(control(host, "KnobLfoDepth").left, 140);

    // The user's choice outranks the host's display scale at the next opening.
    host.dispatch(effEditClose);
    ASSERT_EQ(sendScale(host, 1.0f), 1);
    EXPECT_EQ(editorRect(host), std::make_pair(378, 500));
    ASSERT_EQ(host.dispatch(effEditOpen), 1);
    host.dispatch(effEditIdle);
    EXPECT_EQ(pixels(host).width, 378);

    // Back to 100 % from the menu at 200 %, its rows twice as high.
    click(host, 40, 20, kRight);
    click(host, 80, rowMiddle(20, 0, 2)); // "100 %"
    EXPECT_EQ(editorRect(host), std::make_pair(189, 250));
    EXPECT_EQ(pixels(host).width, 189);
}

} // namespace
