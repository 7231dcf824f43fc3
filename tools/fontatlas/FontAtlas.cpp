// zarvex-fontatlas <font.ttf> <out.cpp>
// Renders Latin-1 (32..126, 160..255) and, in the slots 128..159, the characters
// Windows-1252 puts there (the editor's texts come from that code page) at every
// toolkit size (9..36 pixels of em: 9..18 at each of the editor's scales) into
// 8-bit coverage bitmaps, light hinting, and writes them as a C++ source for the
// toolkit (declarations in the toolkit's FontAtlas.h).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace
{

constexpr int kMinSize = 9;
// 18 pixels at twice the editor's largest scale.
constexpr int kMaxSize = 36;
constexpr int kFirstChar = 32;
constexpr int kLastChar = 255;

struct Glyph
{
    int advance = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    size_t offset = 0;
};

// Unicode code points of Windows-1252's bytes 0x80..0x9F; 0 where it has none.
const unsigned kCp1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The character drawn in a slot, or 0 for an empty slot.
unsigned codePointOfSlot(int c)
{
    if (c == 127)
        return 0;
    if (c >= 128 && c < 160)
        return kCp1252[c - 128];
    return static_cast<unsigned>(c);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: zarvex-fontatlas <font.ttf> <out.cpp>\n");
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0)
    {
        std::fprintf(stderr, "zarvex-fontatlas: cannot open font %s\n", argv[1]);
        return 1;
    }

    std::vector<unsigned char> bits;
    std::vector<Glyph> glyphs;
    struct FaceInfo
    {
        int size, ascent, descent, height;
    };
    std::vector<FaceInfo> faces;

    for (int size = kMinSize; size <= kMaxSize; ++size)
    {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0)
        {
            std::fprintf(stderr, "zarvex-fontatlas: size %d refused\n", size);
            return 1;
        }
        const FT_Size_Metrics& m = face->size->metrics;
        faces.push_back({size, static_cast<int>((m.ascender + 63) >> 6),
                         static_cast<int>((-m.descender + 63) >> 6), static_cast<int>((m.height + 63) >> 6)});
        for (int c = kFirstChar; c <= kLastChar; ++c)
        {
            Glyph g;
            g.offset = bits.size();
            if (const unsigned cp = codePointOfSlot(c))
            {
                if (FT_Get_Char_Index(face, cp) == 0 ||
                    FT_Load_Char(face, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
                {
                    std::fprintf(stderr, "zarvex-fontatlas: glyph %d missing at size %d\n", c, size);
                    return 1;
                }
                FT_GlyphSlot slot = face->glyph;
                const FT_Bitmap& bm = slot->bitmap;
                if (bm.pixel_mode != FT_PIXEL_MODE_GRAY && bm.rows > 0)
                {
                    std::fprintf(stderr, "zarvex-fontatlas: glyph %d is not grey\n", c);
                    return 1;
                }
                g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int>(bm.width);
                g.height = static_cast<int>(bm.rows);
                for (int y = 0; y < g.height; ++y)
                    for (int x = 0; x < g.width; ++x)
                        bits.push_back(bm.buffer[y * bm.pitch + x]);
            }
            glyphs.push_back(g);
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::string out;
    out += "// Generated at build time by zarvex-fontatlas from DejaVu Sans. Do not edit.\n";
    out += "#include \"FontAtlas.h\"\n\nnamespace toolkit::atlas\n{\n\n";
    out += "const unsigned char kGlyphBits[] = {\n";
    char buf[128];
    for (size_t i = 0; i < bits.size(); ++i)
    {
        std::snprintf(buf, sizeof(buf), "%u,", bits[i]);
        out += buf;
        if (i % 24 == 23)
            out += "\n";
    }
    out += "0};\n\nconst Glyph kGlyphs[] = {\n";
    for (const Glyph& g : glyphs)
    {
        std::snprintf(buf, sizeof(buf), "{%d,%d,%d,%d,%d,%zu},\n", g.advance, g.left, g.top, g.width,
                      g.height, g.offset);
        out += buf;
    }
    out += "};\n\nconst Face kFaces[kSizeCount] = {\n";
    for (size_t i = 0; i < faces.size(); ++i)
    {
        std::snprintf(buf, sizeof(buf), "{%d,%d,%d,%d,&kGlyphs[%zu]},\n", faces[i].size, faces[i].ascent,
                      faces[i].descent, faces[i].height, i * (kLastChar - kFirstChar + 1));
        out += buf;
    }
    out += "};\n\nconst uint16_t kSlotCodePoints[32] = {";
    for (int i = 0; i < 32; ++i)
    {
        std::snprintf(buf, sizeof(buf), "%u,", kCp1252[i]);
        out += buf;
    }
    out += "};\n\n} // namespace toolkit::atlas\n";

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0)
    {
        std::fprintf(stderr, "zarvex-fontatlas: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
