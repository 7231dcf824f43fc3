// Modal messages to the user: top-most, error icon, no owner window.
#pragma once

namespace platform
{

// Shows the box and returns when the user has closed it. Any thread.
void showErrorBox(const char* text, const char* caption);

// Receives every box instead of the desktop (tests, headless hosts). Null restores
// the system's own boxes. Not thread-safe against a concurrent showErrorBox.
using MessageSink = void (*)(const char* text, const char* caption, void* user);
void setMessageSink(MessageSink sink, void* user);

} // namespace platform
