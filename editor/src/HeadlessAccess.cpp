// The 'ZvxH' calls of the test build: the editor in a memory frame.
#include "editor/HeadlessAccess.h"

#include <cstring>

#include "description/ControlRecord.h"
#include "editor/CEditorBasis.h"
#include "platform/HeadlessFrame.h"
#include "platform/MessageBox.h"
#include "standardLib/Text.h"

namespace
{

using standardLib::copyText;

// Gives the memory frame behind an editor's frame, or null when there is no frame, no platform
// frame yet, or the platform frame is not headless.
platform::HeadlessFrame* headlessFrameOf(CFrame* frame)
{
    platform::IPlatformFrame* platformFrame = frame ? frame->getPlatformFrame() : nullptr;
    if (!platformFrame || !platformFrame->isHeadless())
        return nullptr;
    // The cast does no run-time check of its own; the isHeadless test above is what makes it
    // valid, so the two must stay together.
    return static_cast<platform::HeadlessFrame*>(platformFrame);
}

// Most derived first: the first class a control is a kind of names it.
const char* const kKinds[] = {"CAnimLogKnob",    "CLogKnob",   "CAnimKnob",     "CKnob",
                              "CNumberEdit",     "CTextEdit",  "CParamDisplay", "CVstWButton",
                              "CAboutBox",       "CVuMeterPH", "CVuMeter",      "CHorizontalSlider",
                              "CVerticalSlider", "CControl"};

// Fills the record for out.index; false outside the records.
bool describeControl(const CEditorBasis& editor, HeadlessControl& out)
{
    const ControlRecord* r = editor.getControlRecord(out.index);
    if (!r)
        return false;
    // A record can exist without a built control. That still counts as success: name and parameter
    // are filled in, built is 0 and the remaining fields hold blanks.
    CControl* control = editor.getControl(out.index);
    out.built = control ? 1 : 0;
    out.parameter = r->parameter;
    copyText(out.name, sizeof(out.name), r->name);
    // Cleared before the early return, so a caller that reuses one struct for several indices
    // never reads the previous control's kind, text or place.
    out.kind[0] = 0;
    out.text[0] = 0;
    out.value = 0.0f;
    out.left = out.top = out.right = out.bottom = 0;
    if (!control)
        return true;
    // place is a copy, so converting it to frame coordinates leaves the control's own rectangle
    // alone. Mouse calls can then aim at the reported numbers.
    CRect place = control->getViewSize();
    control->localToFrame(place);
    out.left = place.left;
    out.top = place.top;
    out.right = place.right;
    out.bottom = place.bottom;
    out.value = control->getValue();
    // Stops at the first match, so a base class listed ahead of its subclass would hide it: with
    // CKnob first, a CAnimKnob would be reported as CKnob. A control that matches nothing keeps
    // the empty kind.
    for (const char* kind : kKinds)
        if (control->isTypeOf(kind))
        {
            copyText(out.kind, sizeof(out.kind), kind);
            break;
        }
    // Only a CTextEdit or a class derived from it yields text; for other controls the field stays
    // empty.
    if (auto* edit = dynamic_cast<CTextEdit*>(control))
        copyText(out.text, sizeof(out.text), edit->getTextPointer());
    return true;
}

} // namespace

// Answers 1 for success and 0 for failure. The first switch holds the commands that work without
// an open memory frame; whatever it doesn't know falls through to the second, which needs both
// that frame and a non-null ptr. A new command belongs in the switch that matches its needs.
intptr_t headlessCall(CEditorBasis& editor, intptr_t command, void* ptr)
{
    switch (command)
    {
    case kHeadlessUseMemoryFrame:
        platform::setFrameBackend(platform::FrameBackend::Headless);
        return 1;
    case kHeadlessUseSystemWindows:
        platform::setFrameBackend(platform::FrameBackend::System);
        return 1;
    case kHeadlessMessageSink:
    {
        auto* sink = static_cast<const HeadlessMessageSink*>(ptr);
        if (!sink)
            return 0;
        platform::setMessageSink(sink->show, sink->user);
        return 1;
    }
    case kHeadlessControlCount:
    {
        auto* out = static_cast<HeadlessControlCount*>(ptr);
        if (!out)
            return 0;
        out->records = editor.getControlRecordCount();
        out->built = editor.getControlCount();
        return 1;
    }
    case kHeadlessControlInfo:
        // The struct is input and output at once: the caller sets index, the rest is filled in.
        return ptr && describeControl(editor, *static_cast<HeadlessControl*>(ptr)) ? 1 : 0;
    default:
        break;
    }

    // From here on, shown and ptr are known to be non-null, so the cases below use them without a
    // test.
    platform::HeadlessFrame* shown = headlessFrameOf(editor.getFrame());
    if (!shown || !ptr)
        return 0;
    switch (command)
    {
    case kHeadlessGetPixels:
    {
        // The qualified name calls the base class's idle directly, bypassing any override in the
        // editor. It runs before the size and pixels are read so that they include what it
        // changes.
        editor.AEffGUIEditor::idle();
        auto* out = static_cast<HeadlessPixels*>(ptr);
        out->width = shown->width();
        out->height = shown->height();
        out->pixels = shown->pixels();
        return 1;
    }
    case kHeadlessMouse:
    {
        const auto* m = static_cast<const HeadlessMouse*>(ptr);
        // An unknown kind injects nothing and answers 0; distance is read for the wheel alone.
        switch (m->kind)
        {
        case kHeadlessMouseDown:
            shown->injectMouseDown(m->x, m->y, m->buttons);
            return 1;
        case kHeadlessMouseUp:
            shown->injectMouseUp(m->x, m->y, m->buttons);
            return 1;
        case kHeadlessMouseMoved:
            shown->injectMouseMoved(m->x, m->y, m->buttons);
            return 1;
        case kHeadlessMouseWheel:
            shown->injectWheel(m->x, m->y, m->distance, m->buttons);
            return 1;
        default:
            return 0;
        }
    }
    case kHeadlessKey:
    {
        const auto* k = static_cast<const HeadlessKey*>(ptr);
        platform::KeyEvent key;
        key.character = k->character;
        // Only the low 8 bits survive the cast: 256 would arrive as 0.
        key.virt = static_cast<uint8_t>(k->virt);
        key.modifier = static_cast<uint8_t>(k->modifier);
        // The answer is the frame's own verdict on the key, so 0 here does not mean that the
        // command was unknown.
        return (k->down ? shown->injectKeyDown(key) : shown->injectKeyUp(key)) ? 1 : 0;
    }
    case kHeadlessWritePng:
        editor.AEffGUIEditor::idle();
        return shown->writePng(static_cast<const char*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}
