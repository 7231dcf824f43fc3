// Versions of the two framework layers: four numbers each. The plug-in layer must
// match exactly what the effect was built for; the signal-processing layer
// accepts a range (standardLib/Version.h).
#pragma once

#include <cstdint>

#include "standardLib/Version.h"

namespace pluginLib
{

struct Version
{
    int32_t part[4];
};

// What this build of the plug-in layer is.
extern const Version kLibraryVersion;

// What the effect classes were written against.
constexpr Version kBuiltForVersion = {{2003, 4, 30, 0}};
constexpr standardLib::Version kStandardLibBuiltFor = {{2007, 10, 15, 0}};

// Shows "Please use version: ..." (caption "PluginLib") when pluginBuiltFor differs
// from kLibraryVersion and "Please check version: ..." (caption "StandardLib") when
// standardLibBuiltFor lies outside the range standardLib accepts. Answers the number
// of boxes shown. Never stops construction.
int checkFrameworkVersions(const Version& pluginBuiltFor, const standardLib::Version& standardLibBuiltFor);

} // namespace pluginLib
