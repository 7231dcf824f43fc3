#include "render/EditorPicture.h"

#include <memory>

#include "editor/CEditorBasis.h"
#include "platform/HeadlessFrame.h"
#include "plugin/ZarvexPlugIn.h"
#include "render/RenderChoices.h"

namespace render
{

namespace
{

// The plug-in made here needs a VST 2 host and hears nothing else of us.
intptr_t VST_CALLBACK pictureHost(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

} // namespace

bool writeEditorPicture(int32_t program, const std::vector<unsigned char>& programChunk,
                        const std::string& path, float scale)
{
    std::unique_ptr<ZarvexPlugIn> plugin(new ZarvexPlugIn(&pictureHost));
    plugin->completeCreation();
    plugin->setProgram(program);
    if (!programChunk.empty())
        plugin->setChunk(const_cast<unsigned char*>(programChunk.data()),
                         static_cast<int32_t>(programChunk.size()), true);
    auto* editor = dynamic_cast<CEditorBasis*>(plugin->getEditor());
    if (!editor)
        throw RenderError("the plug-in has no editor to show");
    // As a host tells its display scale; the picture then needs no display's DPI.
    editor->setContentScaleFactor(scale);
    // Without a parent window the editor opens in a memory frame.
    if (!editor->open(nullptr))
        throw RenderError("the plug-in could not open its editor");
    editor->idle();
    CFrame* frame = editor->getFrame();
    platform::IPlatformFrame* shown = frame ? frame->getPlatformFrame() : nullptr;
    const bool written =
        shown && shown->isHeadless() && static_cast<platform::HeadlessFrame*>(shown)->writePng(path.c_str());
    editor->close();
    return written;
}

} // namespace render
