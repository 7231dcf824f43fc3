// The private 'ZvxH' calls: the editor in a memory frame, for hosts of ours.
#include "editor/HeadlessAccess.h"

#include "editor/CEditorBasis.h"
#include "platform/HeadlessFrame.h"
#include "platform/MessageBox.h"

namespace
{

platform::HeadlessFrame* headlessFrameOf(CFrame* frame)
{
    platform::IPlatformFrame* platformFrame = frame ? frame->getPlatformFrame() : nullptr;
    if (!platformFrame || !platformFrame->isHeadless())
        return nullptr;
    return static_cast<platform::HeadlessFrame*>(platformFrame);
}

} // namespace

intptr_t CEditorBasis::headlessCall(intptr_t command, void* ptr, float)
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
    default:
        break;
    }

    platform::HeadlessFrame* shown = headlessFrameOf(frame);
    if (!shown || !ptr)
        return 0;
    switch (command)
    {
    case kHeadlessGetPixels:
    {
        AEffGUIEditor::idle();
        auto* out = static_cast<HeadlessPixels*>(ptr);
        out->width = shown->width();
        out->height = shown->height();
        out->pixels = shown->pixels();
        return 1;
    }
    case kHeadlessMouse:
    {
        const auto* m = static_cast<const HeadlessMouse*>(ptr);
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
        key.virt = static_cast<uint8_t>(k->virt);
        key.modifier = static_cast<uint8_t>(k->modifier);
        return (k->down ? shown->injectKeyDown(key) : shown->injectKeyUp(key)) ? 1 : 0;
    }
    case kHeadlessWritePng:
        AEffGUIEditor::idle();
        return shown->writePng(static_cast<const char*>(ptr)) ? 1 : 0;
    default:
        return 0;
    }
}
