// Numbers the signal path, the knobs and the tools share.
#pragma once

namespace standardLib
{

constexpr double kPi = 3.14159265358979323846;
constexpr float kPiF = static_cast<float>(kPi);

} // namespace standardLib
