// Loading a plug-in module into the running program, and the few facts about the
// running program a command-line host needs. Host side only: the plug-in never
// loads modules.
#pragma once

#include <cstdio>
#include <string>

namespace platform
{

// One loaded module (shared object or DLL). Unloads it when destroyed. Not copyable;
// movable. Not thread-safe: one owner at a time.
class DynamicLibrary
{
  public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // Loads the module at path (UTF-8), resolving all its symbols now and keeping
    // them local to it. Unloads a module held before. False with lastError() set.
    bool open(const std::string& path);
    // Unloads the module; addresses taken from it become invalid. Safe when closed.
    void close();
    bool isOpen() const { return m_pHandle != nullptr; }

    // Address of an exported symbol, or null with lastError() set.
    void* symbol(const char* name);

    // The system's text for the last failure of open or symbol ("" when none).
    const std::string& lastError() const { return m_error; }

  private:
    void* m_pHandle = nullptr;
    std::string m_error;
};

// File path of the running program (UTF-8), or "" when the system cannot tell.
std::string executablePath();

// True when the stream is connected to a terminal (progress output only then).
bool isTerminal(std::FILE* stream);

} // namespace platform
