/*
 * Keeps a 128-bit key as four words, expands it for the cipher and converts the description text
 * between plain and enciphered form, 16 bytes at a time. Both directions expand the key once with
 * 128 bits and then treat blocks independently. Text whose length is no multiple of 16 comes back
 * with its zero padding, as the length is not stored.
 */
#include "description/DescriptionKey.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "standardLib/Text.h"

namespace
{

// Used only when no key is given; the editor always gives the program's key.
constexpr uint8_t kBuiltInDefaultKey[DescriptionKey::kKeyBytes] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};

} // namespace

void DescriptionKey::setUp(const uint8_t* key)
{
    const uint8_t* k = key ? key : kBuiltInDefaultKey;
    for (int w = 0; w < 4; ++w)
        m_iWords[w] = (static_cast<uint32_t>(k[4 * w]) << 24) | (static_cast<uint32_t>(k[4 * w + 1]) << 16) |
                      (static_cast<uint32_t>(k[4 * w + 2]) << 8) | static_cast<uint32_t>(k[4 * w + 3]);
}

void DescriptionKey::getBytes(uint8_t* out16) const
{
    for (int w = 0; w < 4; ++w)
    {
        out16[4 * w] = static_cast<uint8_t>(m_iWords[w] >> 24);
        out16[4 * w + 1] = static_cast<uint8_t>(m_iWords[w] >> 16);
        out16[4 * w + 2] = static_cast<uint8_t>(m_iWords[w] >> 8);
        out16[4 * w + 3] = static_cast<uint8_t>(m_iWords[w]);
    }
}

void DescriptionKey::expand(int keyBits, cast256::Schedule& out) const
{
    uint8_t bytes[kKeyBytes];
    getBytes(bytes);
    // 128 bits give 16 bytes. 100 bits give 12, hence three key words, and expandKey leaves the
    // rest zero. Negative sizes are caught before the unsigned cast.
    size_t n = keyBits <= 0 ? 0 : static_cast<size_t>(keyBits) / 8;
    if (n > kKeyBytes)
        n = kKeyBytes;
    cast256::expandKey(bytes, n, out);
}

namespace description
{

void decipherDescription(std::istream& in, std::ostream& out, const DescriptionKey& key)
{
    cast256::Schedule schedule;
    key.expand(128, schedule);
    for (;;)
    {
        // Cleared on each pass, so a short last read is followed by zeros and not by bytes of the
        // previous block.
        uint8_t block[cast256::kBlockBytes] = {};
        in.read(reinterpret_cast<char*>(block), sizeof block);
        // A short read sets the stream's fail state although it delivered bytes, so the count
        // decides here. An input of 20 bytes gives 32 bytes of output.
        const std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        cast256::decryptBlock(block, block, schedule);
        out.write(reinterpret_cast<const char*>(block), sizeof block);
        if (n < std::streamsize(sizeof block))
            break;
    }
}

void decipherDescription(std::istream& in, std::ostream& out)
{
    decipherDescription(in, out, DescriptionKey(kProgramDescriptionKey));
}

std::string encipherDescription(const std::string& text, const DescriptionKey& key)
{
    cast256::Schedule schedule;
    key.expand(128, schedule);
    std::string out(text);
    // Rounds up to whole blocks: 20 bytes become 32, 16 stay 16 and 0 stay 0.
    out.resize((text.size() + cast256::kBlockBytes - 1) / cast256::kBlockBytes * cast256::kBlockBytes, '\0');
    auto* p = reinterpret_cast<uint8_t*>(&out[0]);
    cast256::encryptEcb(p, p, out.size() / cast256::kBlockBytes, schedule);
    return out;
}

bool parseKeyHex(const char* hex, uint8_t* out16)
{
    if (!hex || std::strlen(hex) != 2 * DescriptionKey::kKeyBytes)
        return false;
    // Digits are decoded into a local buffer first, so a bad digit halfway through leaves out16
    // untouched.
    uint8_t bytes[DescriptionKey::kKeyBytes];
    for (size_t i = 0; i < DescriptionKey::kKeyBytes; ++i)
    {
        const int hi = standardLib::hexDigit(hex[2 * i]);
        const int lo = standardLib::hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    std::memcpy(out16, bytes, sizeof bytes);
    return true;
}

} // namespace description
