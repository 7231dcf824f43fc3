// The real editor for the shell: ZarvexEditor on the plug-in's table, keys to the
// plug-in's key hook.
#include "description/DescriptionError.h"
#include "editor/ZarvexEditor.h"
#include "plugin/EditorCreator.h"
#include "plugin/ZarvexPlugIn.h"

AEffEditor* createZarvexEditor(ZarvexPlugIn& plugin, COpcodesBasis& table, int32_t descriptionId)
{
    ResourceDescriptor descriptor;
    descriptor.first = descriptionId;
    descriptor.main = descriptionId;
    descriptor.last = descriptionId;
    descriptor.fileName = "ui.bin";
    auto* zarvexEditor = new ZarvexEditor(&plugin, &table, &descriptor); // registers itself
    zarvexEditor->setKeyHook([](void* user, VstKeyCode& key)
                             { return static_cast<ZarvexPlugIn*>(user)->onEditorKey(key); },
                             &plugin);
    return zarvexEditor;
}

bool loadZarvexEditorDescription(AEffEditor& editor, std::string& error)
{
    try
    {
        static_cast<ZarvexEditor&>(editor).initDescription();
        return true;
    }
    catch (const description::DescriptionError& failure)
    {
        error = failure.what();
        return false;
    }
}
