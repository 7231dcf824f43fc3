#include "platform/CodePage.h"

#include <cstdint>
#include <cstring>

#include "Detail.h"
#include "standardLib/Text.h"

namespace platform
{

namespace
{

// Windows-1252 bytes 0x80 to 0x9F; 0 marks the five unassigned ones.
constexpr uint16_t kWestern80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

unsigned char westernFromCodePoint(int32_t cp)
{
    if (cp < 0)
        return '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    // Searches the table backwards: 0x20AC sits at index 0 and gives byte 0x80. Zero slots are
    // skipped so that an unassigned byte is never produced.
    for (int i = 0; i < 32; ++i)
        if (kWestern80[i] != 0 && kWestern80[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return '?';
}

// Never leaves half a UTF-8 sequence at the end.
size_t copyBounded(const char* in, char* out, size_t outSize)
{
    standardLib::copyUtf8(out, outSize, in);
    return std::strlen(out);
}

} // namespace

int32_t nextUtf8CodePoint(const unsigned char*& p)
{
    unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = 0;
    int32_t cp = 0;
    if ((c & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = c & 0x1F;
    }
    else if ((c & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = c & 0x0F;
    }
    else if ((c & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = c & 0x07;
    }
    else
        return -1;
    for (int i = 0; i < extra; ++i)
    {
        // The offending byte is left unread. It may be the string's terminator, and stepping past
        // it would send the caller's loop beyond the end of the text.
        if ((*p & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

size_t encodeUtf8(int32_t codePoint, char* out)
{
    const uint32_t cp = static_cast<uint32_t>(codePoint);
    if (cp < 0x80)
    {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

int ansiCodePage()
{
    return detail::systemAnsiCodePage();
}

namespace
{

size_t utf8ToWestern(const char* in, char* out, size_t outSize)
{
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    while (*p && n + 1 < outSize)
        out[n++] = static_cast<char>(westernFromCodePoint(nextUtf8CodePoint(p)));
    out[n] = 0;
    return n;
}

size_t westernToUtf8(const char* in, char* out, size_t outSize)
{
    size_t n = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(in); *p; ++p)
    {
        int32_t cp = *p;
        if (cp >= 0x80 && cp < 0xA0)
            cp = kWestern80[cp - 0x80] ? kWestern80[cp - 0x80] : '?';
        char encoded[4];
        size_t length = encodeUtf8(cp, encoded);
        if (n + length + 1 > outSize)
            break;
        for (size_t i = 0; i < length; ++i)
            out[n++] = encoded[i];
    }
    out[n] = 0;
    return n;
}

// Either direction: UTF-8 on both sides is a bounded copy, Western (1252) our own
// table, any other code page the system's.
size_t convert(int codePage, const char* in, char* out, size_t outSize,
               size_t (*system)(int, const char*, char*, size_t),
               size_t (*western)(const char*, char*, size_t))
{
    if (!out || outSize == 0)
        return 0;
    if (!in)
    {
        out[0] = 0;
        return 0;
    }
    if (codePage == kCodePageUtf8)
        return copyBounded(in, out, outSize);
    if (codePage != kCodePageWestern)
        return system(codePage, in, out, outSize);
    return western(in, out, outSize);
}

} // namespace

size_t utf8ToCodePage(int codePage, const char* in, char* out, size_t outSize)
{
    return convert(codePage, in, out, outSize, detail::systemUtf8ToCodePage, utf8ToWestern);
}

size_t codePageToUtf8(int codePage, const char* in, char* out, size_t outSize)
{
    return convert(codePage, in, out, outSize, detail::systemCodePageToUtf8, westernToUtf8);
}

} // namespace platform
