// Small text helpers every layer shares: bounded copies, UTF-8-safe cuts, the
// letter-case-blind compare of names and hex digits.
#pragma once

#include <cstddef>
#include <cstring>

namespace standardLib
{

// The length of text cut to at most maxBytes bytes, never inside a UTF-8 sequence.
inline size_t utf8CutLength(const char* text, size_t maxBytes)
{
    size_t n = 0;
    while (n < maxBytes && text[n])
        ++n;
    // A continuation byte after the cut means the last character is incomplete.
    if (text[n])
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

// Copies text into out (size bytes with the terminator), cut to size - 1 bytes;
// with utf8, a longer text is cut at its last whole character. A null text gives
// an empty one.
inline void copyText(char* out, size_t size, const char* text, bool utf8 = false)
{
    if (!out || size == 0)
        return;
    const size_t n = !text ? 0 : utf8 ? utf8CutLength(text, size - 1) : strnlen(text, size - 1);
    if (n)
        std::memmove(out, text, n);
    out[n] = 0;
}

// The same for a fixed-size field.
template <size_t N> void copyText(char (&field)[N], const char* text)
{
    copyText(field, N, text);
}

// copyText for UTF-8 text.
inline void copyUtf8(char* out, size_t size, const char* text)
{
    copyText(out, size, text, true);
}

// ASCII letters compare without regard to case; every other byte as it is.
inline bool equalsIgnoringCase(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (; *a && *b; ++a, ++b)
    {
        const char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 'a' + 'A') : *a;
        const char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 'a' + 'A') : *b;
        if (x != y)
            return false;
    }
    return *a == *b;
}

// The value of a hex digit in either case; -1 for any other character.
constexpr int hexDigit(char c)
{
    return (c >= '0' && c <= '9')   ? c - '0'
           : (c >= 'a' && c <= 'f') ? c - 'a' + 10
           : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                    : -1;
}

} // namespace standardLib
