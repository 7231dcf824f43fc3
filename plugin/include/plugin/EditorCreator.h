// How the shell gets its editor. The shell declares these two calls and does not
// know the editor layer; the module links their definitions (the real editor's,
// ZarvexEditorCreator.cpp), the way a format wrapper joins a plug-in and its UI.
// So the shell builds, links and tests without the toolkit or any window library.
#pragma once

#include <cstdint>
#include <string>

class AEffEditor;
class COpcodesBasis;
class ZarvexPlugIn;

// Creates the plug-in's editor on table, for the GUI description resource
// descriptionId; the editor registers itself with plugin and hands its keys to
// the plug-in's onEditorKey.
AEffEditor* createZarvexEditor(ZarvexPlugIn& plugin, COpcodesBasis& table, int32_t descriptionId);
// Loads the description of an editor made by createZarvexEditor and installs its
// descriptors into the table. False, with the reason in error, when the
// description cannot be found or read (what the editor layer throws for it stays
// there); anything else, such as std::bad_alloc, comes out as an exception.
bool loadZarvexEditorDescription(AEffEditor& editor, std::string& error);
