// The key under which the GUI description resource is enciphered, and the
// deciphering loop the editor runs on the resource bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "description/Cast256.h"

// A 128-bit key held as four 32-bit words (first byte most significant).
class DescriptionKey
{
  public:
    static constexpr size_t kKeyBytes = 16;

    // Starts with the built-in default key.
    DescriptionKey() { setUp(nullptr); }
    explicit DescriptionKey(const uint8_t* key) { setUp(key); }

    // Copies 16 key bytes; a null key takes the built-in default instead.
    void setUp(const uint8_t* key);

    // RFC 2612 key schedule. keyBits is 128 in this system; the key holds only
    // 128 bits, so larger values are treated as 128 and smaller ones use the
    // leading whole words of the key, padded with zeros.
    void expand(int keyBits, cast256::Schedule& out) const;

    // The key as 16 bytes, first word first, most significant byte first.
    void getBytes(uint8_t* out16) const;

  private:
    uint32_t m_iWords[4] = {};
};

namespace description
{

// The program's description key, 16 raw bytes: the build enciphers the
// description under it (build setting ZARVEX_DESCRIPTION_KEY). Not a secret; it
// only keeps the layout from being read as plain text in the module.
extern const uint8_t kProgramDescriptionKey[DescriptionKey::kKeyBytes];

// The deciphering loop: reads 16-byte blocks from in until it runs dry, deciphers
// each in electronic-codebook mode and writes all 16 bytes to out. A short last
// block is completed with zeros and written whole; nothing is stripped. Cannot
// fail: a wrong key just gives meaningless bytes. Any thread; state is local.
void decipherDescription(std::istream& in, std::ostream& out, const DescriptionKey& key);

// The same under the program's description key: what the editor's
// decipherDescription does.
void decipherDescription(std::istream& in, std::ostream& out);

// The build step's inverse: text padded with zero bytes to a multiple of 16,
// each block enciphered by itself. An empty text gives no bytes.
std::string encipherDescription(const std::string& text, const DescriptionKey& key);

// Parses 32 hex digits into a 16-byte key; false (out untouched) for anything else.
bool parseKeyHex(const char* hex, uint8_t* out16);

} // namespace description
