// The non-Windows back end of the base platform services.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "../common/Detail.h"
#include "platform/CodePage.h"

namespace platform::detail
{

int systemAnsiCodePage()
{
    return kCodePageUtf8;
}

// Other code pages do not exist here: keep ASCII, replace the rest.
size_t systemUtf8ToCodePage(int, const char* in, char* out, size_t outSize)
{
    size_t n = 0;
    for (; *in && n + 1 < outSize; ++in)
    {
        unsigned char c = static_cast<unsigned char>(*in);
        if (c >= 0x80 && (c & 0xC0) == 0x80)
            continue;
        out[n++] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    out[n] = 0;
    return n;
}

size_t systemCodePageToUtf8(int, const char* in, char* out, size_t outSize)
{
    size_t n = 0;
    for (; *in && n + 1 < outSize; ++in)
    {
        unsigned char c = static_cast<unsigned char>(*in);
        out[n++] = c < 0x80 ? static_cast<char>(c) : '?';
    }
    out[n] = 0;
    return n;
}

// No desktop to show a box on: the message goes to standard error.
void systemErrorBox(const char* text, const char* caption)
{
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    std::fflush(stderr);
}

uint32_t systemTickCountMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void systemSleepMs(int milliseconds)
{
    timespec ts{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

bool systemLoadResource(int id, const char* type, ResourceData& out)
{
    size_t count = 0;
    const EmbeddedResource* table = moduleResources(&count);
    for (size_t i = 0; table && i < count; ++i)
    {
        if (table[i].id == id && std::strcmp(table[i].type, type) == 0)
        {
            out.data = table[i].data;
            out.size = table[i].size;
            return true;
        }
    }
    return false;
}

} // namespace platform::detail
