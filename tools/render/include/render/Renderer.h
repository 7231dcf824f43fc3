// zarvex-render's work: drive the plug-in module as a host does and stream an
// audio file through it, or list what the plug-in offers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "render/RenderChoices.h"

namespace render
{

// Folders searched for the module, in order: beside this program, ../lib/vst
// relative to it, ../plugin (the build tree), each folder of VST_PATH, ~/.vst, /usr/local/lib/vst,
// /usr/lib/vst.
std::vector<std::string> pluginSearchPath();

// The module used when --plugin is not given: ZARVEX_PLUGIN when set, otherwise the
// first found along pluginSearchPath(), otherwise the bare module name (which
// fails to load with the system's message).
std::string defaultPluginPath();

// Runs everything the options ask for: preset loading and saving, the listing
// (to out), the render; what -v reports and warnings go to err. Throws
// RenderError on any failure; no output file or preset file is left half-written.
void run(const RenderOptions& options, std::ostream& out, std::ostream& err);

} // namespace render
