// Constant tables of the cipher, shared by the key schedule and the rounds.
#pragma once

#include <cstdint>

namespace cast256::detail
{

// S1..S4, indexed by one byte, each entry a 32-bit word.
extern const uint32_t kSBox[4][256];

} // namespace cast256::detail
