// zarvex-render --screenshot: Zarvex's editor as it opens, drawn in this process
// in a memory frame from the plug-in's own libraries, so that the module hosts
// load needs no call of ours to show it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace render
{

// Makes a Zarvex plug-in here, switches it to program and applies programChunk
// (the loaded module's program state; empty: none), opens its editor without a
// window and writes what it shows to path as PNG. False when the file cannot be
// written; throws RenderError when the editor cannot be opened. scale: one of the
// editor's scales (1, 1.25, 1.5, 1.75, 2).
bool writeEditorPicture(int32_t program, const std::vector<unsigned char>& programChunk,
                        const std::string& path, float scale = 1.0f);

} // namespace render
