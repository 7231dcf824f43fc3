// Code pages other than UTF-8 and Windows-1252, through the system's conversion
// tables (UTF-16 in between).
#include <windows.h>

#include <cstring>
#include <string>

#include "../common/Detail.h"
#include "Wide.h"
#include "standardLib/Text.h"

namespace platform::detail
{

namespace
{

// Bytes of the longest prefix of text that fits in limit bytes and ends on a whole
// character of the code page.
size_t wholeCharacters(UINT codePage, const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    if (codePage == CP_UTF8)
        return standardLib::utf8CutLength(text.c_str(), limit);
    CPINFO info{};
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize <= 1)
        return limit;
    size_t n = 0;
    while (n < limit)
    {
        size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[n])) ? 2 : 1;
        if (n + step > limit)
            break;
        n += step;
    }
    return n;
}

size_t convert(UINT from, UINT to, const char* in, char* out, size_t outSize)
{
    const std::wstring wide = toWide(from, in);
    std::string text = fromWide(to, wide.c_str());
    size_t n = wholeCharacters(to, text, outSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return n;
}

} // namespace

int systemAnsiCodePage()
{
    return static_cast<int>(GetACP());
}

// Characters the code page lacks become the system's default character ('?');
// an unknown code page gives an empty text.
size_t systemUtf8ToCodePage(int codePage, const char* in, char* out, size_t outSize)
{
    return convert(CP_UTF8, static_cast<UINT>(codePage), in, out, outSize);
}

size_t systemCodePageToUtf8(int codePage, const char* in, char* out, size_t outSize)
{
    return convert(static_cast<UINT>(codePage), CP_UTF8, in, out, outSize);
}

} // namespace platform::detail
