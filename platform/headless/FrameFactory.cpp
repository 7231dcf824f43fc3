// The run-time choice of window back end.
#include <atomic>

#include "platform/HeadlessFrame.h"
#include "platform/SystemFrame.h"

namespace platform
{

namespace
{
std::atomic<FrameBackend> g_backend{FrameBackend::System};
// Sessions nest per thread, as the system's own (OLE) initialisation does; editors of
// several instances may be created on different threads at once.
thread_local int t_guiSessions = 0;
} // namespace

void setFrameBackend(FrameBackend backend)
{
    g_backend.store(backend);
}

FrameBackend frameBackend()
{
    return g_backend.load();
}

IPlatformFrame* createPlatformFrame(void* parent, int32_t width, int32_t height,
                                    IPlatformFrameCallback* callback)
{
    if (!callback || width < 0 || height < 0)
        return nullptr;
    if (g_backend.load() == FrameBackend::Headless || !parent)
        return new HeadlessFrame(width, height, callback);
    return detail::createSystemFrame(parent, width, height, callback);
}

int32_t displayDpi(void* parent)
{
    if (g_backend.load() == FrameBackend::Headless)
        return 96;
    const int32_t dpi = detail::systemDisplayDpi(parent);
    return dpi > 0 ? dpi : 96;
}

void beginGuiSession()
{
    if (t_guiSessions++ == 0)
        detail::beginSystemGuiSession();
}

void endGuiSession()
{
    if (t_guiSessions <= 0)
        return;
    if (--t_guiSessions == 0)
        detail::endSystemGuiSession();
}

} // namespace platform
