// The glyph atlas generated at build time (DejaVu Sans, sizes 9..36 pixels of em,
// 8-bit coverage). One slot per Latin-1 character; the slots 128..159 hold the
// characters Windows-1252 has there (kSlotCodePoints, 0 for none).
#pragma once

#include <cstdint>

namespace toolkit::atlas
{

constexpr int kMinSize = 9;
constexpr int kMaxSize = 36;
constexpr int kSizeCount = kMaxSize - kMinSize + 1;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;

struct Glyph
{
    int16_t advance; // pixels to the next pen position
    int16_t left;    // bitmap's left edge from the pen
    int16_t top;     // bitmap's top edge above the baseline
    uint16_t width;
    uint16_t height;
    uint32_t offset; // into kGlyphBits, width * height bytes
};

struct Face
{
    int32_t size;
    int32_t ascent;      // pixels above the baseline
    int32_t descent;     // pixels below it
    int32_t height;      // line distance
    const Glyph* glyphs; // kLastChar - kFirstChar + 1 entries
};

extern const unsigned char kGlyphBits[];
extern const Glyph kGlyphs[];
extern const Face kFaces[kSizeCount];
extern const uint16_t kSlotCodePoints[32];

} // namespace toolkit::atlas
