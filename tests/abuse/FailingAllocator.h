// A replaced global operator new for the memory tests: it passes every request to
// malloc until told to fail those of at least a given size, as a host short of
// memory would. The module's allocations reach it because the module takes its
// operator new from the C++ runtime, which this program's definition overrides.
#pragma once

#include <cstddef>

namespace abuse
{

// Every allocation of at least `bytes` fails (bad_alloc, or null for nothrow) from
// now on, on every thread.
void failAllocationsFrom(std::size_t bytes);
// Back to passing everything through.
void stopFailingAllocations();
// Allocations failed on purpose since the program started.
std::size_t failedAllocations();

// Fails allocations of at least `bytes` while it lives.
class FailingAllocations
{
  public:
    explicit FailingAllocations(std::size_t bytes) { failAllocationsFrom(bytes); }
    ~FailingAllocations() { stopFailingAllocations(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

} // namespace abuse
