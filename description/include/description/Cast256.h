// CAST-256 block cipher (RFC 2612): 128-bit blocks, keys of 128 to 256 bits.
// Byte order is the RFC's: a block is four 32-bit words A, B, C, D, each read from
// four consecutive bytes with the first byte most significant; keys are read the
// same way. Pure functions of their arguments; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cast256
{

constexpr size_t kBlockBytes = 16;

// 12 quad-rounds of four subkeys each.
struct Schedule
{
    uint32_t km[48]; // masking subkeys, quad-round i uses km[4i .. 4i+3]
    uint32_t kr[48]; // rotation subkeys (0..31), same layout
};

// RFC 2612 key schedule. keyBytes is 16, 20, 24, 28 or 32; a shorter key is
// padded with zero bytes to 32 (so 16 gives the 128-bit schedule). Other lengths
// are cut to 32 and rounded down to whole words, which the RFC does not define.
void expandKey(const uint8_t* key, size_t keyBytes, Schedule& out);

// One block; in and out may be the same buffer.
void encryptBlock(const uint8_t* in, uint8_t* out, const Schedule& schedule);
void decryptBlock(const uint8_t* in, uint8_t* out, const Schedule& schedule);

// Electronic-codebook mode over nBlocks whole blocks, each block by itself (no
// chaining, no initialisation vector); in and out may be the same buffer.
void encryptEcb(const uint8_t* in, uint8_t* out, size_t nBlocks, const Schedule& schedule);
void decryptEcb(const uint8_t* in, uint8_t* out, size_t nBlocks, const Schedule& schedule);

} // namespace cast256
