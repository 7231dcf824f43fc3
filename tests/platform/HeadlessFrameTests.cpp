// The headless back end and the run-time choice of back end.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/HeadlessFrame.h"

namespace
{
// Counts draw requests and keeps the last press. Notification 5 is answered with 0 and others with
// 1, so a test can tell that the answer travels back through the frame.
class NullCallback : public platform::IPlatformFrameCallback
{
  public:
    void platformDrawRect(const platform::Rect&) override { ++draws; }
    void platformOnMouseDown(int32_t x, int32_t y, int32_t) override { lastX = x, lastY = y; }
    void platformOnMouseUp(int32_t, int32_t, int32_t) override {}
    void platformOnMouseMoved(int32_t, int32_t, int32_t) override {}
    void platformOnMouseExited() override {}
    void platformOnMouseWheel(int32_t, int32_t, float, int32_t) override {}
    bool platformOnKeyDown(const platform::KeyEvent&) override { return true; }
    bool platformOnKeyUp(const platform::KeyEvent&) override { return false; }
    intptr_t platformOnNotify(const platform::NativeNotification& n) override { return n.id == 5 ? 0 : 1; }
    int draws = 0;
    int lastX = -1, lastY = -1;
};
} // namespace

TEST(HeadlessFrameTest, ChosenAtRunTimeAndFoundWhileOpen)
{
    NullCallback cb;
    // The choice of back end outlives this call and affects later frames, which is why it is set
    // back to System further down.
    platform::setFrameBackend(platform::FrameBackend::Headless);
    EXPECT_EQ(platform::frameBackend(), platform::FrameBackend::Headless);
    // Any non-null address will do as a parent here, since the headless back end is the one
    // chosen.
    int fakeWindow = 0;
    platform::IPlatformFrame* a = platform::createPlatformFrame(&fakeWindow, 10, 10, &cb);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->isHeadless());
    EXPECT_EQ(platform::headless::activeFrame(), a);
    // The newest frame becomes the active one, and deleting it must bring back the older frame
    // that is still open.
    platform::IPlatformFrame* b = platform::createPlatformFrame(nullptr, 4, 4, &cb);
    EXPECT_EQ(platform::headless::activeFrame(), b);
    delete b;
    EXPECT_EQ(platform::headless::activeFrame(), a);
    delete a;
    EXPECT_EQ(platform::headless::activeFrame(), nullptr);
    platform::setFrameBackend(platform::FrameBackend::System);
    // Without a parent window there is nothing to be a child of: headless.
    platform::IPlatformFrame* c = platform::createPlatformFrame(nullptr, 4, 4, &cb);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isHeadless());
    delete c;
    // A frame without a callback is refused, even where a headless one could be made.
    EXPECT_EQ(platform::createPlatformFrame(nullptr, 4, 4, nullptr), nullptr);
}

TEST(HeadlessFrameTest, PresentCopiesOnlyTheAreaInsideBothSizes)
{
    NullCallback cb;
    platform::HeadlessFrame f(4, 3, &cb);
    std::vector<uint32_t> src(8 * 8, 0x00ABCDEFu);
    // The area reaches far beyond both the 8 x 8 source and the 4 x 3 frame, so only x 1 to 3 and
    // y 1 to 2 may change. Pixel (0, 0) keeps its opaque black.
    f.present(src.data(), 8, 8, 8, platform::Rect{1, 1, 100, 100});
    EXPECT_EQ(f.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(f.pixel(1, 1), 0xFFABCDEFu) << "shown opaque";
    EXPECT_EQ(f.pixel(3, 2), 0xFFABCDEFu);
    EXPECT_EQ(f.pixel(4, 2), 0u) << "outside";
    EXPECT_EQ(f.presentedCount(), 1u);
    // The log keeps the area as it was passed, not the clipped one: right is 100, not 4.
    EXPECT_EQ(f.presentedArea(0).right, 100);
    // A null source must leave the picture as it was.
    f.present(nullptr, 8, 8, 8, platform::Rect{0, 0, 4, 3});
    EXPECT_EQ(f.pixel(0, 0), 0xFF000000u);
}

TEST(HeadlessFrameTest, InjectsEventsAndWritesPng)
{
    NullCallback cb;
    platform::HeadlessFrame f(3, 2, &cb);
    f.injectMouseDown(2, 1, platform::kEventLeftButton);
    EXPECT_EQ(cb.lastX, 2);
    EXPECT_EQ(cb.lastY, 1);
    platform::NativeNotification command;
    command.id = 5;
    EXPECT_EQ(f.injectNotify(command), 0);
    command.id = 6;
    EXPECT_EQ(f.injectNotify(command), 1);
    f.injectExpose();
    EXPECT_EQ(cb.draws, 1);
    const char* path = "headless-frame-test.png";
    ASSERT_TRUE(f.writePng(path));
    std::FILE* file = std::fopen(path, "rb");
    ASSERT_NE(file, nullptr);
    // Zeroed, so that a short read cannot pass the signature checks below.
    unsigned char sig[8] = {};
    EXPECT_EQ(std::fread(sig, 1, 8, file), 8u);
    std::fclose(file);
    std::remove(path);
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    // A folder that does not exist must give false.
    EXPECT_FALSE(f.writePng("no-such-folder/frame.png"));
}
