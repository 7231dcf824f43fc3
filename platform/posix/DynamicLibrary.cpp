// Module loading and program facts for Linux and other POSIX systems.
#include "platform/DynamicLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform
{

bool DynamicLibrary::open(const std::string& path)
{
    close();
    m_error.clear();
    // A bare name would make dlopen search the library path; a module is always
    // meant as a file here.
    std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    m_pHandle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_pHandle)
    {
        const char* text = dlerror();
        m_error = text ? text : "cannot load " + path;
        return false;
    }
    return true;
}

void DynamicLibrary::close()
{
    if (m_pHandle)
    {
        dlclose(m_pHandle);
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
    dlerror();
    void* address = dlsym(m_pHandle, name);
    if (!address)
    {
        const char* text = dlerror();
        m_error = text ? text : std::string("symbol not found: ") + name;
    }
    return address;
}

std::string executablePath()
{
    std::vector<char> buffer(4096);
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return std::string();
    return std::string(buffer.data(), static_cast<size_t>(n));
}

bool isTerminal(std::FILE* stream)
{
    return stream && isatty(fileno(stream)) == 1;
}

} // namespace platform
