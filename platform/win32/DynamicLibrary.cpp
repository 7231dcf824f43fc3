// Module loading and program facts for Windows.
#include "platform/DynamicLibrary.h"

#include <windows.h>

#include <io.h>

#include <utility>
#include <vector>

#include "Wide.h"

namespace platform
{

namespace
{

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD code, const std::string& fallback)
{
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer)
        text = detail::fromWide(CP_UTF8, buffer, static_cast<int>(length));
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        text = fallback + " (error " + std::to_string(code) + ")";
    return text;
}

} // namespace

bool DynamicLibrary::open(const std::string& path)
{
    close();
    m_error.clear();
    // A bare name would make the loader search the system folders; a module is
    // always meant as a file here.
    std::string file = path.find_first_of("/\\") == std::string::npos ? ".\\" + path : path;
    // With a path, the module's own folder is searched for the DLLs it needs.
    HMODULE module =
        LoadLibraryExW(detail::toWide(CP_UTF8, file.c_str()).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
    {
        // As dlerror does, the text names the module.
        m_error = path + ": " + errorText(GetLastError(), "cannot load");
        return false;
    }
    m_pHandle = reinterpret_cast<void*>(module);
    return true;
}

void DynamicLibrary::close()
{
    if (m_pHandle)
    {
        FreeLibrary(reinterpret_cast<HMODULE>(m_pHandle));
        m_pHandle = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name)
{
    if (!m_pHandle || !name)
    {
        m_error = "no module loaded";
        return nullptr;
    }
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(m_pHandle), name);
    if (!address)
    {
        m_error = std::string(name) + ": " + errorText(GetLastError(), "symbol not found");
        return nullptr;
    }
    return reinterpret_cast<void*>(address);
}

std::string executablePath()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;)
    {
        DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return std::string();
        // A full buffer means the path was cut: try again with more room.
        if (n < buffer.size())
            return detail::fromWide(CP_UTF8, buffer.data(), static_cast<int>(n));
        if (buffer.size() >= 32768)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool isTerminal(std::FILE* stream)
{
    return stream && _isatty(_fileno(stream)) != 0;
}

} // namespace platform
