// Milliseconds for idle timing and meter ballistics.
#pragma once

#include <cstdint>

namespace platform
{

// A steadily rising millisecond count (wraps after about 49 days).
uint32_t tickCountMs();
void sleepMs(int milliseconds);

// Replaces the clock (tests); null restores the system clock.
using ClockSource = uint32_t (*)();
void setClockSource(ClockSource source);

} // namespace platform
