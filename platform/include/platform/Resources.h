// Resources carried inside the plug-in's own module, looked up by numeric id and
// type name ("BINARY", "PNG"). On Windows they are real module resources; elsewhere
// they are data compiled into the module.
#pragma once

#include <cstddef>

namespace platform
{

struct ResourceData
{
    const unsigned char* data = nullptr;
    size_t size = 0;
};

// True and the bytes when the module holds the resource. The bytes stay valid while
// the module is loaded; callers copy what they keep.
bool loadModuleResource(int id, const char* type, ResourceData& out);

// One entry of the compiled-in table (non-Windows builds).
struct EmbeddedResource
{
    int id;
    const char* type;
    const unsigned char* data;
    size_t size;
};

// Replaces the module's table (tests: missing or altered resources). Null restores it.
void setResourceTableOverride(const EmbeddedResource* table, size_t count);

// The module's own table registers itself here when the module (or program) that
// links it starts: the compiled-in table of non-Windows builds, which the lookup
// reads, and on Windows the list of the real resources. Without one, a non-Windows
// build has no resources.
void registerModuleResources(const EmbeddedResource* table, size_t count);
// The registered table and its count; null and 0 when none was registered.
const EmbeddedResource* moduleResources(size_t* count);

} // namespace platform
