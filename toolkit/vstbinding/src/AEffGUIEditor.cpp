// The editor binding.
#include "vstbinding/AEffGUIEditor.h"

#include "platform/Clock.h"

// Connects a frame to the host's effect and to a GUI session that lasts from constructor to
// destructor. Idle redraws come either straight through idle or through doIdleStuff, which paces
// itself by lLastTicks and afterwards lets the host idle.
std::atomic<int32_t> AEffGUIEditor::knobMode{kCircularMode};

AEffGUIEditor::AEffGUIEditor(AudioEffect* effect_)
    : AEffEditor(effect_)
{
    lLastTicks = getTicks();
    platform::beginGuiSession();
}

AEffGUIEditor::~AEffGUIEditor()
{
    platform::endGuiSession();
}

bool AEffGUIEditor::getRect(ERect** ppRect)
{
    if (!ppRect)
        return false;
    *ppRect = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    return true;
}

void AEffGUIEditor::idle()
{
    if (inIdleStuff || !frame)
        return;
    frame->idle();
}

bool AEffGUIEditor::setKnobMode(int32_t val)
{
    knobMode = val;
    return true;
}

void AEffGUIEditor::draw(ERect*)
{
    if (frame)
        frame->redrawAll();
}

void AEffGUIEditor::doIdleStuff()
{
    uint32_t now = getTicks();
    // Signed distance to the next allowed time survives the clock's wrap.
    int32_t early = static_cast<int32_t>(lLastTicks - now);
    // With 100 ms left, the sleep leaves about 96 and the call gives up; with 40 left it goes on
    // and redraws early.
    if (early > 0)
    {
        platform::sleepMs(4);
        now = getTicks();
        early = static_cast<int32_t>(lLastTicks - now);
        if (early > 50)
            return;
    }
    idle();
    if (frame)
        frame->update();
    lLastTicks = now + 100;
    if (effect)
    {
        // Raised only after the idle call above, which would otherwise return without redrawing.
        // If masterIdle leads back into idle, the flag stops a nested redraw.
        inIdleStuff = true;
        effect->masterIdle();
        inIdleStuff = false;
    }
}

void AEffGUIEditor::beginEdit(int32_t index)
{
    if (effect)
        effect->beginEdit(index);
}

void AEffGUIEditor::endEdit(int32_t index)
{
    if (effect)
        effect->endEdit(index);
}

bool AEffGUIEditor::getUpdateArea(CRect& area)
{
    ERect r{};
    if (!effect || !effect->getEditClipRect(r))
        return false;
    area = CRect(r.left, r.top, r.right, r.bottom);
    return true;
}

uint32_t AEffGUIEditor::getTicks() const
{
    return platform::tickCountMs();
}
