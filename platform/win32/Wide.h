// UTF-16 conversions for the Win32 back end: the system's wide calls in one place.
#pragma once

#include <windows.h>

#include <string>

namespace platform::detail
{

// text in codePage as UTF-16; empty for null, empty or unconvertible text. flags:
// MultiByteToWideChar's (MB_ERR_INVALID_CHARS refuses malformed input).
std::wstring toWide(UINT codePage, const char* text, DWORD flags = 0);

// length units of text (-1: up to its terminator) in codePage; empty when the
// system cannot convert it.
std::string fromWide(UINT codePage, const wchar_t* text, int length = -1);

} // namespace platform::detail
