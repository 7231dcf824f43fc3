// Code pages other than UTF-8 and Windows-1252, through the system's conversion
// tables (UTF-16 in between).
#include <windows.h>

#include <cstring>
#include <string>

#include "../common/Detail.h"

namespace platform::detail
{

namespace
{

std::wstring toWide(UINT codePage, const char* in)
{
    int length = MultiByteToWideChar(codePage, 0, in, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, 0, in, -1, &wide[0], length) <= 0)
        return std::wstring();
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string fromWide(UINT codePage, const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    int length = WideCharToMultiByte(codePage, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::string();
    std::string text(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(codePage, 0, wide.c_str(), -1, &text[0], length, nullptr, nullptr) <= 0)
        return std::string();
    text.resize(static_cast<size_t>(length - 1));
    return text;
}

// Bytes of the longest prefix of text that fits in limit bytes and ends on a whole
// character of the code page.
size_t wholeCharacters(UINT codePage, const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    if (codePage == CP_UTF8)
    {
        size_t cut = limit;
        // Step back over continuation bytes to the lead byte of the split character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return cut;
    }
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
    std::string text = fromWide(to, toWide(from, in));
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
