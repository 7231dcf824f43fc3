// What a system window back end (X11, Win32) supplies to the frame factory.
#pragma once

#include <cstdint>

#include "platform/PlatformFrame.h"

namespace platform::detail
{

// A child window of parent; null when the system cannot make one.
IPlatformFrame* createSystemFrame(void* parent, int32_t width, int32_t height,
                                  IPlatformFrameCallback* callback);
// Dots per inch of parent's display (null: the system's); 96 when unknown.
int32_t systemDisplayDpi(void* parent);
// The system's per-thread GUI set-up (OLE on Windows); once per outermost session.
void beginSystemGuiSession();
void endSystemGuiSession();

} // namespace platform::detail
