// Module loading and program facts for Windows.
#include "platform/DynamicLibrary.h"

#include <windows.h>

#include <io.h>

#include <utility>
#include <vector>

namespace platform
{

namespace
{

std::wstring widen(const std::string& text)
{
    int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string narrow(const wchar_t* text, int length)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], size, nullptr, nullptr);
    return out;
}

// The system's text for an error code, without the trailing line break.
std::string errorText(DWORD code, const std::string& fallback)
{
    wchar_t* buffer = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer)
        text = narrow(buffer, static_cast<int>(length));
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
    HMODULE module = LoadLibraryExW(widen(file).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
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
            return narrow(buffer.data(), static_cast<int>(n));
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
