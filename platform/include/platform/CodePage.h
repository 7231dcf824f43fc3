// Text conversion between UTF-8 and the system's ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{

constexpr int kCodePageUtf8 = 65001;
constexpr int kCodePageWestern = 1252;

// The system's ANSI code page: the Windows setting there, UTF-8 elsewhere.
int ansiCodePage();

// Decodes the UTF-8 sequence at p and moves p past it; answers the code point, or
// -1 for a malformed sequence (p then stands after the bytes that were consumed).
int32_t nextUtf8CodePoint(const unsigned char*& p);

// Writes the UTF-8 bytes of a code point (below 0x110000) to out, 1 to 4 of them
// without a terminator, and answers their count.
size_t encodeUtf8(int32_t codePoint, char* out);

// UTF-8 to the given code page. Writes at most outSize bytes including the
// terminator and answers the length written (without it). Characters the code page
// lacks become '?'. Malformed UTF-8 bytes become '?'.
size_t utf8ToCodePage(int codePage, const char* in, char* out, size_t outSize);

// The given code page to UTF-8, same contract.
size_t codePageToUtf8(int codePage, const char* in, char* out, size_t outSize);

} // namespace platform
