// zarvex-render's work: drive the plug-in module as a host does and stream an
// audio file through it, or list what the plug-in offers.
#pragma once

#include <iosfwd>
#include <string>

#include "tools/render/RenderChoices.h"

namespace render
{

// The module used when --plugin is not given: ZARVEX_PLUGIN when set, otherwise the
// module beside this program when there is one, otherwise
// plugin/<module> in the build tree the running program belongs to.
std::string defaultPluginPath();

// Runs everything the options ask for: preset loading and saving, the listing
// (to out), the render. Throws RenderError on any failure; no output file or
// preset file is left half-written.
void run(const RenderOptions& options, std::ostream& out);

} // namespace render
