// The table of compiled-in resources that non-Windows builds generate, made here
// from the module's real resources, so code that lists the module's resources works
// the same in the Windows build.
#include <cstddef>

#include "platform/Resources.h"

namespace
{

// The entries of Zarvex.rc.
struct Entry
{
    int id;
    const char* type;
};
constexpr Entry kEntries[] = {{2001, "BINARY"}, {1001, "PNG"}, {1002, "PNG"}, {1003, "PNG"},
                              {1101, "PNG"},    {1102, "PNG"}, {1103, "PNG"}, {1201, "PNG"},
                              {1202, "PNG"},    {1203, "PNG"}, {1301, "PNG"}, {1302, "PNG"},
                              {1303, "PNG"},    {1401, "PNG"}, {1402, "PNG"}, {1403, "PNG"}};
constexpr size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

platform::EmbeddedResource g_table[kEntryCount];
size_t g_count = 0;

// Filled when the module loads, before any test can replace the resource lookup.
struct TableFiller
{
    TableFiller()
    {
        for (const Entry& entry : kEntries)
        {
            platform::ResourceData data;
            if (platform::loadModuleResource(entry.id, entry.type, data))
                g_table[g_count++] = {entry.id, entry.type, data.data, data.size};
        }
        platform::registerModuleResources(g_table, g_count);
    }
};
const TableFiller g_filler;

} // namespace
