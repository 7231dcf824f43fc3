// The program's description key, taken from the build setting so that the
// encipher step and the module agree.
#include "description/DescriptionKey.h"
#include "standardLib/Text.h"

#ifndef ZARVEX_DESCRIPTION_KEY_HEX
#error "ZARVEX_DESCRIPTION_KEY_HEX must be defined by the build (32 hex digits)"
#endif

namespace
{

using standardLib::hexDigit;

constexpr const char kKeyHex[] = ZARVEX_DESCRIPTION_KEY_HEX;
// sizeof counts the terminating NUL, so 32 digits make 33.
static_assert(sizeof kKeyHex == 2 * DescriptionKey::kKeyBytes + 1, "the description key is 32 hex digits");

// Runs at compile time; the bound i + 1 leaves out the NUL, which is no hex digit.
constexpr bool allHex()
{
    for (size_t i = 0; i + 1 < sizeof kKeyHex; ++i)
        if (hexDigit(kKeyHex[i]) < 0)
            return false;
    return true;
}
static_assert(allHex(), "the description key is 32 hex digits");

// Digits 2i and 2i + 1 form byte i, high half first: "3f" gives 3 * 16 + 15 = 63. i must stay
// below 16.
constexpr uint8_t keyByte(size_t i)
{
    return static_cast<uint8_t>(hexDigit(kKeyHex[2 * i]) * 16 + hexDigit(kKeyHex[2 * i + 1]));
}

} // namespace

namespace description
{

const uint8_t kProgramDescriptionKey[DescriptionKey::kKeyBytes] = {
    keyByte(0), keyByte(1), keyByte(2),  keyByte(3),  keyByte(4),  keyByte(5),  keyByte(6),  keyByte(7),
    keyByte(8), keyByte(9), keyByte(10), keyByte(11), keyByte(12), keyByte(13), keyByte(14), keyByte(15)};

} // namespace description
