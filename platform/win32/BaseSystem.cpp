// The Windows back end of the base platform services: message boxes, the clock and
// the resources of the module this code is linked into.
#include <windows.h>

#include <string>

#include "../common/Detail.h"
#include "Wide.h"

namespace platform::detail
{

namespace
{

// Our texts are UTF-8; a text that is not valid UTF-8 is taken in the ANSI code page.
std::wstring messageText(const char* text)
{
    std::wstring wide = detail::toWide(CP_UTF8, text, MB_ERR_INVALID_CHARS);
    return wide.empty() ? detail::toWide(CP_ACP, text) : wide;
}

// The module (DLL or program) that holds this function, so a plug-in finds its own
// resources and not the host's.
HMODULE ownModule()
{
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ownModule), &module))
        return nullptr;
    return module;
}

} // namespace

void systemErrorBox(const char* text, const char* caption)
{
    MessageBoxW(nullptr, messageText(text).c_str(), messageText(caption).c_str(),
                MB_OK | MB_TOPMOST | MB_ICONERROR);
}

// Milliseconds since start-up like GetTickCount, but from the performance counter:
// GetTickCount only moves in steps of 10 to 16 ms, too coarse for idle pacing.
uint32_t systemTickCountMs()
{
    static const LONGLONG frequency = []
    {
        LARGE_INTEGER f{};
        return QueryPerformanceFrequency(&f) && f.QuadPart > 0 ? f.QuadPart : 0;
    }();
    LARGE_INTEGER now{};
    if (frequency == 0 || !QueryPerformanceCounter(&now))
        return static_cast<uint32_t>(GetTickCount());
    // Whole seconds and the rest apart, so the product cannot overflow.
    LONGLONG seconds = now.QuadPart / frequency;
    LONGLONG rest = now.QuadPart % frequency;
    return static_cast<uint32_t>(static_cast<unsigned long long>(seconds) * 1000u +
                                 static_cast<unsigned long long>(rest * 1000 / frequency));
}

void systemSleepMs(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

// Looked up without a language: the loader falls back to whatever language the
// module stores the resource under (the description is stored as German).
bool systemLoadResource(int id, const char* type, ResourceData& out)
{
    // Numeric names are 16 bits; anything else would be read as a string pointer.
    if (id <= 0 || id > 0xFFFF)
        return false;
    HMODULE module = ownModule();
    if (!module)
        return false;
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found)
        return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded)
        return false;
    const void* bytes = LockResource(loaded);
    DWORD size = SizeofResource(module, found);
    if (!bytes && size != 0)
        return false;
    out.data = static_cast<const unsigned char*>(bytes);
    out.size = size;
    return true;
}

} // namespace platform::detail
