// What module handles do on every system; opening, closing and symbol lookup are
// the back ends'.
#include "platform/DynamicLibrary.h"

#include <utility>

namespace platform
{

DynamicLibrary::~DynamicLibrary()
{
    close();
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : m_pHandle(std::exchange(other.m_pHandle, nullptr))
    , m_error(std::move(other.m_error))
{
}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept
{
    if (this != &other)
    {
        close();
        m_pHandle = std::exchange(other.m_pHandle, nullptr);
        m_error = std::move(other.m_error);
    }
    return *this;
}

} // namespace platform
