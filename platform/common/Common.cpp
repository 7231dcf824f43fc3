#include <atomic>
#include <cstring>

#include "Detail.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

namespace platform
{

namespace
{
std::atomic<MessageSink> g_sink{nullptr};
std::atomic<void*> g_sinkUser{nullptr};
std::atomic<ClockSource> g_clock{nullptr};
const EmbeddedResource* g_overrideTable = nullptr;
size_t g_overrideCount = 0;
bool g_overrideActive = false;
// Constant-initialised, so a table may register before this file's initialisers run.
// Written by the module's static initialiser and read by any thread that opens an
// editor: atomics, the table published after its count.
std::atomic<const EmbeddedResource*> g_moduleTable{nullptr};
std::atomic<size_t> g_moduleCount{0};
} // namespace

void showErrorBox(const char* text, const char* caption)
{
    if (!text)
        text = "";
    if (!caption)
        caption = "";
    if (MessageSink sink = g_sink.load())
        sink(text, caption, g_sinkUser.load());
    else
        detail::systemErrorBox(text, caption);
}

void setMessageSink(MessageSink sink, void* user)
{
    g_sinkUser.store(user);
    // Stored after the user pointer, so a thread that sees the new sink finds its user pointer
    // already in place.
    g_sink.store(sink);
}

uint32_t tickCountMs()
{
    if (ClockSource source = g_clock.load())
        return source();
    return detail::systemTickCountMs();
}

void sleepMs(int milliseconds)
{
    if (milliseconds > 0)
        detail::systemSleepMs(milliseconds);
}

void setClockSource(ClockSource source)
{
    g_clock.store(source);
}

bool loadModuleResource(int id, const char* type, ResourceData& out)
{
    out = ResourceData{};
    if (!type)
        return false;
    if (!g_overrideActive)
        return detail::systemLoadResource(id, type, out);
    for (size_t i = 0; i < g_overrideCount; ++i)
    {
        const EmbeddedResource& r = g_overrideTable[i];
        if (r.id == id && r.type && std::strcmp(r.type, type) == 0)
        {
            out.data = r.data;
            out.size = r.size;
            return true;
        }
    }
    return false;
}

// Keeps the pointer, not a copy, so the table must outlive its use. A non-null table with count 0
// makes every lookup fail; null returns to system resources.
void setResourceTableOverride(const EmbeddedResource* table, size_t count)
{
    g_overrideTable = table;
    g_overrideCount = table ? count : 0;
    g_overrideActive = table != nullptr;
}

void registerModuleResources(const EmbeddedResource* table, size_t count)
{
    g_moduleCount.store(table ? count : 0, std::memory_order_relaxed);
    g_moduleTable.store(table, std::memory_order_release);
}

const EmbeddedResource* moduleResources(size_t* count)
{
    const EmbeddedResource* table = g_moduleTable.load(std::memory_order_acquire);
    if (count)
        *count = table ? g_moduleCount.load(std::memory_order_relaxed) : 0;
    return table;
}

} // namespace platform
