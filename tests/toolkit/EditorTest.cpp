// The editor binding: rectangle, knob mode, edit gestures to the host, idle
// redrawing and the timing of doIdleStuff.
#include <vector>

#include "TestSupport.h"
#include "vstbinding/AEffGUIEditor.h"

using namespace tktest;

namespace
{

// What the fake host was asked, in order. It is global because the callback is a plain function
// with no link to the fixture, so SetUp has to empty it for each test.
std::vector<int32_t> g_hostCalls;

intptr_t VST_CALLBACK fakeHost(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float)
{
    // Packs opcode and index into one number; indices stay distinct below 1000. Idle requests
    // become -1 whatever their index, so a test can count them.
    g_hostCalls.push_back(opcode == audioMasterIdle ? -1 : opcode * 1000 + index);
    return 0;
}

uint32_t g_now = 0;
uint32_t fakeClock()
{
    return g_now;
}

class TestEditor : public AEffGUIEditor
{
  public:
    explicit TestEditor(AudioEffect* effect)
        : AEffGUIEditor(effect)
    {
        rect.right = 120;
        rect.bottom = 80;
    }
    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 120, 80), parent, this);
        return true;
    }
    void close() override
    {
        // The frame goes before the base class closes, the reverse of open. Clearing the pointer
        // means a second close deletes nothing.
        delete frame;
        frame = nullptr;
        AEffGUIEditor::close();
    }
    bool isInIdleStuff() const { return inIdleStuff; }
};

class EditorTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        g_hostCalls.clear();
        g_now = 10000;
        // Clock and backend are set before the effect and editor exist, and TearDown resets them
        // only after both are gone.
        platform::setClockSource(fakeClock);
        platform::setFrameBackend(platform::FrameBackend::Headless);
        effect = new AudioEffect(fakeHost, 1, 1);
        editor = new TestEditor(effect); // the effect owns it
    }
    void TearDown() override
    {
        delete effect;
        platform::setClockSource(nullptr);
        platform::setFrameBackend(platform::FrameBackend::System);
    }
    AudioEffect* effect = nullptr;
    TestEditor* editor = nullptr;
};

} // namespace

TEST_F(EditorTest, RegistersWithTheEffectAndGivesItsRectangle)
{
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_NE(effect->getAeffect()->flags & effFlagsHasEditor, 0);
    ERect* r = nullptr;
    ASSERT_TRUE(editor->getRect(&r));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->right, 120);
    EXPECT_EQ(r->bottom, 80);
    EXPECT_FALSE(editor->getRect(nullptr));
}

TEST_F(EditorTest, KnobModeIsSharedByAllEditors)
{
    // No effect owns this editor, so the test deletes it. It never sets a mode itself: whatever it
    // reports came in through the other one.
    TestEditor* other = new TestEditor(nullptr);
    EXPECT_TRUE(editor->setKnobMode(kLinearMode));
    EXPECT_EQ(other->getKnobMode(), kLinearMode);
    editor->open(nullptr);
    EXPECT_EQ(editor->getFrame()->getKnobMode(), kLinearMode);
    editor->close();
    editor->setKnobMode(kCircularMode);
    EXPECT_EQ(other->getKnobMode(), kCircularMode);
    delete other;
}

TEST_F(EditorTest, EditGesturesReachTheHost)
{
    editor->open(nullptr);
    RecordingListener listener;
    CKnob* knob = new CKnob(CRect(0, 0, 40, 40), &listener, 5, nullptr, nullptr);
    editor->getFrame()->addView(knob);
    knob->beginEdit();
    knob->endEdit();
    // Comparing the whole log also rules out extra calls, such as a second begin or an idle
    // request. The 5 is the knob's tag, arriving as the host's index.
    const std::vector<int32_t> expected = {audioMasterBeginEdit * 1000 + 5, audioMasterEndEdit * 1000 + 5};
    EXPECT_EQ(g_hostCalls, expected);
    editor->close();
}

TEST_F(EditorTest, IdleRedrawsTheFrameAndHonoursTheHostClip)
{
    editor->open(nullptr);
    platform::HeadlessFrame* screen = platform::headless::activeFrame();
    ASSERT_NE(screen, nullptr);
    CBitmap* red = solidBitmap(120, 80, 0xFFFF0000u);
    CView* view = new CView(CRect(0, 0, 120, 80));
    view->setBackground(red);
    red->forget();
    editor->getFrame()->addView(view);
    // The host shows only the left half (private opcode 1025).
    ERect clip{0, 0, 80, 60};
    // ERect is ordered top, left, bottom, right, so this clip is 60 wide and 80 high: x = 10 is
    // painted, x = 100 stays black.
    effect->dispatcher(effSetEditClipRect, 0, 0, &clip, 0.0f);
    editor->idle();
    EXPECT_EQ(rgb(screen->pixel(10, 10)), 0xFF0000u);
    EXPECT_EQ(rgb(screen->pixel(100, 10)), 0u);
    editor->close();
    EXPECT_EQ(platform::headless::activeFrame(), nullptr);
}

TEST_F(EditorTest, DoIdleStuffRunsAtMostEveryHundredMilliseconds)
{
    editor->open(nullptr);
    // Counts over the whole log, so the expected numbers accumulate: 1, 2, 2, 3.
    auto idles = []
    {
        int n = 0;
        for (int32_t c : g_hostCalls)
            n += c == -1;
        return n;
    };
    editor->doIdleStuff();
    EXPECT_EQ(idles(), 1);
    EXPECT_FALSE(editor->isInIdleStuff());
    // 60 ms later: still 40 ms early; after a short wait it goes ahead.
    g_now += 60;
    editor->doIdleStuff();
    EXPECT_EQ(idles(), 2);
    // 10 ms after that: 90 ms early, gives up.
    g_now += 10;
    editor->doIdleStuff();
    EXPECT_EQ(idles(), 2);
    // The clock now reads 10170, which is 110 ms after the last call that went through, at 10060.
    g_now += 100;
    editor->doIdleStuff();
    EXPECT_EQ(idles(), 3);
    editor->close();
}
