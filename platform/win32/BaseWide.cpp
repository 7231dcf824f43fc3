// UTF-16 conversions for the Win32 back end.
#include "Wide.h"

namespace platform::detail
{

std::wstring toWide(UINT codePage, const char* text, DWORD flags)
{
    if (!text || !*text)
        return std::wstring();
    const int length = MultiByteToWideChar(codePage, flags, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, flags, text, -1, &wide[0], length) <= 0)
        return std::wstring();
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string fromWide(UINT codePage, const wchar_t* text, int length)
{
    if (!text || length == 0 || (length < 0 && !*text))
        return std::string();
    const int size = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(codePage, 0, text, length, &out[0], size, nullptr, nullptr) <= 0)
        return std::string();
    // Up to the terminator: the system counted and wrote it too.
    if (length < 0)
        out.resize(static_cast<size_t>(size - 1));
    return out;
}

} // namespace platform::detail
