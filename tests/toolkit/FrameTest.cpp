// The frame: ownership, dirty-region redrawing, event routing, modal view, the
// command hook chain, and an idle path that allocates nothing.
#include <atomic>
#include <cstdlib>
#include <new>

#include "TestSupport.h"

using namespace tktest;

namespace
{

// Atomic because any thread may allocate. Its constant initialisation means it already holds zero
// when static constructors allocate before main.
std::atomic<long> g_allocations{0};

// A view of one colour that counts its draws and deaths and records commands.
class ProbeView : public CView
{
  public:
    // The counter behind deaths must outlive the view, because the destructor writes to it. Null
    // means nobody counts. The top byte of argb is ignored when drawing, so tests may pass plain
    // 0xRRGGBB.
    ProbeView(const CRect& r, uint32_t argb, int* deaths = nullptr)
        : CView(r)
        , color(argb)
        , deathCount(deaths)
    {
    }
    ~ProbeView() override
    {
        if (deathCount)
            ++*deathCount;
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        // The casts keep the low byte of each shift: 0xABCDEF gives 0xAB, then 0xABCD cut to 0xCD,
        // then 0xEF.
        context->setFillColor(MakeCColor(static_cast<uint8_t>(color >> 16), static_cast<uint8_t>(color >> 8),
                                         static_cast<uint8_t>(color)));
        context->fillRect(size);
        // Without this the view would stay dirty and be drawn again on the next idle, and the
        // checks for "nothing dirty" would fail.
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override
    {
        ++downs;
        lastWhere = where;
        lastButtons = buttons;
        // Reporting the press as handled is what makes this view the target of the moves and the
        // release that follow.
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t&) override
    {
        ++moves;
        lastWhere = where;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const int32_t&) override
    {
        ++ups;
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const float& distance, const int32_t&) override
    {
        wheel += distance;
        return true;
    }
    intptr_t onCommand(const platform::NativeNotification& notification) override
    {
        ++commands;
        // Zero claims the command and ends the chain, 1 lets it travel on. The default id of -1
        // matches none of the commands sent here, so a view without an id passes everything on.
        return notification.id == commandId ? 0 : 1;
    }
    uint32_t color;
    int* deathCount;
    int draws = 0, downs = 0, moves = 0, ups = 0, commands = 0;
    float wheel = 0.0f;
    int32_t commandId = -1;
    CPoint lastWhere;
    int32_t lastButtons = 0;
};

class FrameTest : public HeadlessTest
{
};

} // namespace

// Counts every allocation of this test program; only the steady idle test reads it.
// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    // The standard array form of new forwards here, so arrays and containers are counted too.
    // Direct malloc calls are not.
    ++g_allocations;
    // malloc(0) may return null, which would look like exhausted memory, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
// Compilers may call this sized form instead of the plain one. Both must end in free, since the
// memory came from malloc.
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

TEST_F(FrameTest, OwnsItsViewsAndForgetsOnlyWhenAsked)
{
    openFrame(100, 100);
    int deaths = 0;
    ProbeView* a = new ProbeView(CRect(0, 0, 10, 10), 0xFF0000, &deaths);
    ProbeView* b = new ProbeView(CRect(10, 0, 20, 10), 0x00FF00, &deaths);
    ProbeView* c = new ProbeView(CRect(20, 0, 30, 10), 0x0000FF, &deaths);
    EXPECT_TRUE(frame->addView(a));
    EXPECT_FALSE(frame->addView(a)); // already there
    frame->addView(b);
    frame->addView(c);
    EXPECT_TRUE(frame->isChild(b));
    EXPECT_EQ(frame->getNbViews(), 3);
    EXPECT_EQ(a->getFrame(), frame);

    // Without forget the view survives outside the frame and can come back.
    EXPECT_TRUE(frame->removeView(b, false));
    EXPECT_FALSE(frame->isChild(b));
    EXPECT_EQ(b->getFrame(), nullptr);
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(frame->addView(b));
    EXPECT_TRUE(frame->removeView(c, true));
    EXPECT_EQ(deaths, 1);
    EXPECT_FALSE(frame->removeView(c, true)); // not a child any more

    // Takes a and b with it, so the count goes from 1 to 3. The fixture's pointer is then cleared,
    // as it must not keep pointing at a deleted frame.
    delete frame;
    frame = nullptr;
    EXPECT_EQ(deaths, 3);
}

TEST_F(FrameTest, RedrawsAndPresentsOnlyDirtyRegions)
{
    openFrame(100, 60);
    ProbeView* a = new ProbeView(CRect(0, 0, 20, 20), 0xFF0000);
    ProbeView* b = new ProbeView(CRect(50, 30, 70, 50), 0x00FF00);
    frame->addView(a);
    frame->addView(b);
    // New views start out dirty, so this first pass paints both. The counts and the cleared
    // presentation log after it are the baseline for the rest of the test.
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(5, 5)), 0xFF0000u);
    EXPECT_EQ(rgb(screen->pixel(55, 35)), 0x00FF00u);
    const int aDraws = a->draws, bDraws = b->draws;
    screen->clearPresented();

    // Nothing dirty: nothing drawn, nothing presented.
    frame->idle();
    EXPECT_EQ(a->draws, aDraws);
    EXPECT_EQ(screen->presentedCount(), 0u);

    // Only b is dirty: a is not drawn and only b's rectangle reaches the screen.
    b->color = 0x0000FF;
    b->setDirty();
    a->color = 0xFFFFFF; // changed but not marked: must stay red on screen
    frame->idle();
    EXPECT_EQ(a->draws, aDraws);
    EXPECT_EQ(b->draws, bDraws + 1);
    ASSERT_EQ(screen->presentedCount(), 1u);
    const platform::Rect r = screen->presentedArea(0);
    EXPECT_EQ(CRect(r.left, r.top, r.right, r.bottom), CRect(50, 30, 70, 50));
    EXPECT_EQ(rgb(screen->pixel(55, 35)), 0x0000FFu);
    EXPECT_EQ(rgb(screen->pixel(5, 5)), 0xFF0000u);
}

TEST_F(FrameTest, ATransparentViewIsRedrawnOverWhatLiesBelow)
{
    openFrame(40, 40);
    CBitmap* back = solidBitmap(40, 40, 0xFF202020u);
    frame->setBackground(back);
    back->forget();
    CBitmap* dot = solidBitmap(10, 10, 0x80FFFFFFu);
    CView* overlay = new CView(CRect(10, 10, 20, 20));
    overlay->setBackground(dot);
    overlay->setTransparency(true);
    dot->forget();
    frame->addView(overlay);
    frame->idle();
    // The blended colour is sampled, not computed, so rounding doesn't matter. Blending the
    // overlay over its own image would brighten it each time: grey 0x20 becomes about 0x90, then
    // about 0xC8.
    const uint32_t once = rgb(screen->pixel(15, 15));
    EXPECT_EQ(rgb(screen->pixel(5, 5)), 0x202020u);
    // Redrawing must not blend the half-transparent view over its own last image.
    for (int i = 0; i < 3; ++i)
    {
        overlay->setDirty();
        frame->idle();
    }
    EXPECT_EQ(rgb(screen->pixel(15, 15)), once);
    // Shows that the overlay was drawn at all; without it the comparison above would also pass for
    // a view that never appears.
    EXPECT_NE(once, 0x202020u);
}

TEST_F(FrameTest, ATransparentFrameBackgroundDoesNotBlendOverItself)
{
    openFrame(20, 20);
    CBitmap* back = solidBitmap(20, 20, 0x80FFFFFFu); // half-transparent white
    frame->setBackground(back);
    back->forget();
    frame->setTransparency(true);
    frame->idle();
    const uint32_t once = rgb(screen->pixel(5, 5));
    // White at alpha 0x80 over black gives 128, or 0x80, per channel. A second blend over that
    // result would give about 0xC0.
    EXPECT_EQ(once, 0x808080u) << "over the frame's black";
    for (int i = 0; i < 3; ++i)
        frame->redrawAll();
    EXPECT_EQ(rgb(screen->pixel(5, 5)), once);
}

TEST_F(FrameTest, HostUpdateAreaLimitsRedrawing)
{
    openFrame(100, 100);
    // Flushes the frame's own first paint, so that what is presented later comes from the added
    // view alone.
    frame->idle();
    ProbeView* a = new ProbeView(CRect(0, 0, 100, 100), 0xFF0000);
    frame->addView(a);
    editor.hasUpdateArea = true;
    editor.updateArea = CRect(0, 0, 50, 50);
    screen->clearPresented();
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(10, 10)), 0xFF0000u);
    EXPECT_EQ(rgb(screen->pixel(60, 60)), 0u);
    ASSERT_EQ(screen->presentedCount(), 1u);
    // The view is dirty up to 100 but the host's area ends at 50, so the presented rectangle is
    // the overlap of the two.
    EXPECT_EQ(screen->presentedArea(0).right, 50);
}

TEST_F(FrameTest, MouseGoesToTheTopmostViewInItsContainersCoordinates)
{
    openFrame(100, 100);
    ProbeView* under = new ProbeView(CRect(0, 0, 50, 50), 0x111111);
    ProbeView* over = new ProbeView(CRect(10, 10, 30, 30), 0x222222);
    frame->addView(under);
    frame->addView(over);
    CViewContainer* box = new CViewContainer(CRect(60, 60, 100, 100), frame);
    ProbeView* inner = new ProbeView(CRect(5, 5, 15, 15), 0x333333);
    box->addView(inner);
    frame->addView(box);

    // The point lies in both views; the one added later is on top and gets the press.
    click(20, 20, kLButton | kShift);
    EXPECT_EQ(over->downs, 1);
    EXPECT_EQ(over->ups, 1);
    EXPECT_EQ(under->downs, 0);
    EXPECT_EQ(over->lastButtons, kLButton | kShift);

    // Moves and the release go to the pressed view even outside it.
    screen->injectMouseDown(40, 40, kLButton);
    screen->injectMouseMoved(90, 5, kLButton);
    screen->injectMouseUp(90, 5, kLButton);
    EXPECT_EQ(under->downs, 1);
    EXPECT_EQ(under->lastWhere, CPoint(90, 5));
    EXPECT_EQ(under->ups, 1);

    // The box starts at (60, 60), so the point becomes (7, 8) inside it, which falls within
    // inner's 5 to 15. localToFrame adds the same offset back.
    click(67, 68);
    EXPECT_EQ(inner->downs, 1);
    EXPECT_EQ(inner->lastWhere, CPoint(7, 8)); // relative to the container
    CPoint p(7, 8);
    EXPECT_EQ(inner->localToFrame(p), CPoint(67, 68));

    screen->injectWheel(20, 20, 1.0f, 0);
    screen->injectWheel(20, 20, 1.0f, 0);
    EXPECT_FLOAT_EQ(over->wheel, 2.0f);

    // Mouse disabled: the press falls through to the view below.
    over->setMouseEnabled(false);
    click(20, 20);
    EXPECT_EQ(under->downs, 2);
}

TEST_F(FrameTest, ModalViewTakesEveryPressUntilCleared)
{
    openFrame(100, 100);
    ProbeView* button = new ProbeView(CRect(0, 0, 100, 100), 0x101010);
    frame->addView(button);
    // The frame takes a reference of its own; the test keeps the creator's.
    ProbeView* modal = new ProbeView(CRect(20, 20, 40, 40), 0xABCDEF);
    EXPECT_TRUE(frame->setModalView(modal));
    ProbeView* second = new ProbeView(CRect(), 0);
    EXPECT_FALSE(frame->setModalView(second)) << "only one modal view";
    // The refused view was not kept by the frame, so dropping the creator's reference frees it.
    second->forget();
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(30, 30)), 0xABCDEFu);
    click(5, 5); // outside the modal view, still the modal view's
    EXPECT_EQ(modal->downs, 1);
    EXPECT_EQ(button->downs, 0);
    EXPECT_TRUE(frame->setModalView(nullptr));
    // Clearing the modal view released the frame's reference. The creator's is left, and the
    // forget at the end of the test gives it up.
    EXPECT_EQ(modal->getNbReference(), 1);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(30, 30)), 0x101010u);
    click(5, 5);
    EXPECT_EQ(button->downs, 1);
    modal->forget();
}

TEST_F(FrameTest, ContainerDrawsItsChildrenAtItsOffsetAndInsideItself)
{
    openFrame(100, 100);
    CViewContainer* box = new CViewContainer(CRect(60, 60, 90, 90), frame);
    box->setBackgroundColor(MakeCColor(0, 0, 200));
    // The child reaches beyond the container's right edge: cut there.
    ProbeView* child = new ProbeView(CRect(5, 5, 50, 15), 0x00FF00);
    box->addView(child);
    frame->addView(box);
    frame->idle();
    EXPECT_EQ(rgb(screen->pixel(61, 61)), 0x0000C8u);
    // 60 + 5 = 65 is the child's first column on screen. It would reach 60 + 50 = 110 but the box
    // ends at 90, so column 89 is the last one painted.
    EXPECT_EQ(rgb(screen->pixel(65, 65)), 0x00FF00u);
    EXPECT_EQ(rgb(screen->pixel(89, 65)), 0x00FF00u);
    EXPECT_EQ(rgb(screen->pixel(90, 65)), 0u);
    EXPECT_EQ(rgb(screen->pixel(4, 4)), 0u) << "not at the child's own coordinates";
    // A dirty child inside a clean container redraws only its own area.
    screen->clearPresented();
    child->color = 0xFF00FF;
    child->setDirty();
    frame->idle();
    ASSERT_EQ(screen->presentedCount(), 1u);
    const platform::Rect r = screen->presentedArea(0);
    EXPECT_EQ(CRect(r.left, r.top, r.right, r.bottom), CRect(65, 65, 90, 75));
    EXPECT_EQ(rgb(screen->pixel(65, 65)), 0xFF00FFu);
}

TEST_F(FrameTest, CommandsPassFromViewToViewUntilOneAnswersZero)
{
    openFrame(100, 100);
    ProbeView* a = new ProbeView(CRect(0, 0, 10, 10), 0);
    ProbeView* b = new ProbeView(CRect(0, 0, 10, 10), 0);
    CViewContainer* box = new CViewContainer(CRect(0, 0, 50, 50), frame);
    ProbeView* c = new ProbeView(CRect(0, 0, 10, 10), 0);
    // The container hands a command to its children at its own place in the order, so the views
    // are asked as a, c, b. The equal rectangles don't matter, since commands are not routed by
    // position.
    box->addView(c);
    frame->addView(a);
    frame->addView(box);
    frame->addView(b);
    a->commandId = 7;
    c->commandId = 9;
    b->commandId = 9;

    platform::NativeNotification command;
    command.id = 9;
    EXPECT_EQ(screen->injectNotify(command), 0);
    EXPECT_EQ(a->commands, 1);
    EXPECT_EQ(c->commands, 1);
    EXPECT_EQ(b->commands, 0) << "the chain stops at the first view that answers 0";

    command.id = 42;
    EXPECT_EQ(screen->injectNotify(command), 1) << "nobody's command";
    // The counts run on from the first command. Nobody claims 42, so all three are asked, and for
    // b it is the first time.
    EXPECT_EQ(a->commands, 2);
    EXPECT_EQ(c->commands, 2);
    EXPECT_EQ(b->commands, 1);
}

TEST_F(FrameTest, SetSizeResizesSurfaceAndScreen)
{
    openFrame(10, 10);
    EXPECT_TRUE(frame->setSize(189, 250));
    EXPECT_EQ(frame->getWidth(), 189);
    EXPECT_EQ(frame->getBackBuffer()->getHeight(), 250);
    EXPECT_EQ(screen->width(), 189);
    EXPECT_EQ(screen->height(), 250);
    frame->addView(new ProbeView(CRect(180, 240, 189, 250), 0x00FF00));
    frame->idle();
    // The last pixel of the new size, width - 1 and height - 1. It lies far outside the original
    // 10 x 10, so both the surface and the screen must have grown.
    EXPECT_EQ(rgb(screen->pixel(188, 249)), 0x00FF00u);
    EXPECT_FALSE(frame->setSize(-1, 5));
}

TEST_F(FrameTest, SteadyIdleAllocatesNothing)
{
    openFrame(189, 250);
    RecordingListener listener;
    CBitmap* strip = filmstrip(49, 49, 91);
    CAnimKnob* knob = new CAnimKnob(CRect(10, 10, 59, 59), &listener, 0, 91, 49, strip);
    strip->forget();
    frame->addView(knob);
    CParamDisplay* display = new CParamDisplay(CRect(10, 70, 60, 84));
    display->setFont(kNormalFontVerySmall);
    frame->addView(display);
    CTextEdit* edit = new CTextEdit(CRect(70, 70, 120, 84), &listener, 1, "12.5");
    frame->addView(edit);
    new CTooltipSupport(frame, nullptr, 500);
    const char tip[] = "Verz\xC3\xB6gerung";
    // The size is in bytes and includes the terminating zero: 4 + 2 + 6 letters' bytes + 1 = 13,
    // as the escaped letter takes two bytes in UTF-8.
    knob->setAttribute(kCViewTooltipAttribute, sizeof(tip), tip);
    // Warm-up: whatever is allocated on first use, including by the first mouse move, has to
    // happen before the baseline is read.
    for (int i = 0; i < 5; ++i)
        frame->idle();
    screen->injectMouseMoved(20, 20, 0);
    frame->idle();

    const long before = g_allocations.load();
    for (int i = 0; i < 200; ++i)
    {
        // Runs from 0 to 1 in steps of 1/90, one step for each of the 91 frames, so 200 rounds
        // pass through the strip more than twice. The pointer stays within x = 20 to 24, inside
        // the knob.
        knob->setValue((i % 91) / 90.0f);
        display->setValue(i * 0.5f);
        screen->injectMouseMoved(20 + i % 5, 20, 0);
        frame->idle();
    }
    EXPECT_EQ(g_allocations.load() - before, 0);
    // Guards against an idle that allocates nothing because it draws nothing: the screen must show
    // the knob's current frame.
    EXPECT_EQ(rgb(screen->pixel(30, 30)), rgb(codeColor(knob->currentFrame())));
}
