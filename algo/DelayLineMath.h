#pragma once

#include <cstdint>
#include <cstring>

// Per-sample helpers of the flanging core, shared by its scalar paths.
namespace delayline
{

// x unchanged when finite, 0 for an infinity or NaN.
inline float finiteOrZero(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7F800000u) == 0x7F800000u ? 0.0f : x;
}

// Cubic soft clip 1.5 s - 0.5 s^3, saturating at +-1; values within 1e-8 of zero pass unchanged.
inline float softClip(float s)
{
    if (s > 1e-8f)
        return s < 1.0f ? 1.5f * s - 0.5f * s * s * s : 1.0f;
    if (s < -1e-8f)
        return s > -1.0f ? 1.5f * s - 0.5f * s * s * s : -1.0f;
    return s;
}

} // namespace delayline
