// What each operating-system back end supplies to the common platform code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Resources.h"

namespace platform::detail
{

int systemAnsiCodePage();
// Conversions for code pages other than UTF-8 and Windows-1252.
size_t systemUtf8ToCodePage(int codePage, const char* in, char* out, size_t outSize);
size_t systemCodePageToUtf8(int codePage, const char* in, char* out, size_t outSize);

void systemErrorBox(const char* text, const char* caption);
uint32_t systemTickCountMs();
void systemSleepMs(int milliseconds);
bool systemLoadResource(int id, const char* type, ResourceData& out);

} // namespace platform::detail
