// Builds without a system window back end: every frame is headless.
#include "platform/SystemFrame.h"

namespace platform::detail
{

IPlatformFrame* createSystemFrame(void*, int32_t, int32_t, IPlatformFrameCallback*)
{
    return nullptr;
}

int32_t systemDisplayDpi(void*)
{
    return 96;
}
void beginSystemGuiSession() {}
void endSystemGuiSession() {}

} // namespace platform::detail
