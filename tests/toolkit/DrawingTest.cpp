// Geometry, the software surface, bitmaps and text.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Resources.h"

using namespace tktest;

TEST(CRectTest, BoundUniteNormalize)
{
    // bound holds the expected intersection and unite the smallest rectangle around both.
    struct Case
    {
        CRect a, b, bound, unite;
    };
    // The second row has no overlap: left and top become 20, and right and bottom are raised from
    // 10 to 20, which gives an empty rectangle instead of a negative size. In the last row a is
    // empty and must not pull the union towards (0, 0).
    const Case cases[] = {
        {CRect(0, 0, 10, 10), CRect(5, 5, 20, 20), CRect(5, 5, 10, 10), CRect(0, 0, 20, 20)},
        {CRect(0, 0, 10, 10), CRect(20, 20, 30, 30), CRect(20, 20, 20, 20), CRect(0, 0, 30, 30)},
        {CRect(0, 0, 10, 10), CRect(2, 2, 4, 4), CRect(2, 2, 4, 4), CRect(0, 0, 10, 10)},
        {CRect(0, 0, 0, 0), CRect(3, 3, 6, 6), CRect(3, 3, 3, 3), CRect(3, 3, 6, 6)},
    };
    for (const Case& c : cases)
    {
        // Each operation gets its own copy, so the result of one can't influence the other.
        CRect b = c.a;
        EXPECT_EQ(b.bound(c.b), c.bound);
        CRect u = c.a;
        EXPECT_EQ(u.unite(c.b), c.unite);
    }
    // Left and right as well as top and bottom are the wrong way round; normalize swaps both
    // pairs.
    CRect r(10, 20, 0, 5);
    EXPECT_EQ(r.normalize(), CRect(0, 5, 10, 20));
    EXPECT_TRUE(CRect(0, 0, 10, 10).pointInside(CPoint(9, 9)));
    // Right and bottom are exclusive: 9 is inside a rectangle that ends at 10, and 10 is not.
    EXPECT_FALSE(CRect(0, 0, 10, 10).pointInside(CPoint(10, 9)));
}

TEST(CDrawContextTest, FillIsCutToTheClipAndBlendsByAlpha)
{
    CDrawContext c(20, 20);
    c.setClipRect(CRect(5, 5, 10, 10));
    c.setFillColor(MakeCColor(255, 0, 0));
    c.fillRect(CRect(0, 0, 20, 20));
    // A clip from 5 to 10 lets pixels 5 to 9 through, so the checks sit on both sides of each
    // edge.
    EXPECT_EQ(rgb(c.getPixel(5, 5)), 0xFF0000u);
    EXPECT_EQ(rgb(c.getPixel(9, 9)), 0xFF0000u);
    EXPECT_EQ(rgb(c.getPixel(4, 5)), 0u);
    EXPECT_EQ(rgb(c.getPixel(10, 9)), 0u);

    // Half-transparent white over black gives mid grey: 255 * 128 / 255 rounded.
    c.resetClipRect();
    c.setFillColor(MakeCColor(255, 255, 255, 128));
    c.fillRect(CRect(12, 12, 14, 14));
    EXPECT_EQ(rgb(c.getPixel(12, 12)), 0x808080u);
}

TEST(CDrawContextTest, OffsetMovesDrawingAndClip)
{
    CDrawContext c(20, 20);
    c.setOffset(CPoint(10, 10));
    // The clip is given relative to the offset, so 0 to 5 means surface pixels 10 to 14.
    c.setClipRect(CRect(0, 0, 5, 5));
    c.setFillColor(MakeCColor(0, 255, 0));
    c.fillRect(CRect(-10, -10, 20, 20));
    EXPECT_EQ(rgb(c.getPixel(10, 10)), 0x00FF00u);
    EXPECT_EQ(rgb(c.getPixel(14, 14)), 0x00FF00u);
    EXPECT_EQ(rgb(c.getPixel(9, 10)), 0u);
    EXPECT_EQ(rgb(c.getPixel(15, 15)), 0u);
    CRect clip;
    // The clip is also reported relative to the offset, so it reads back as it was set.
    EXPECT_EQ(c.getClipRect(clip), CRect(0, 0, 5, 5));
}

TEST(CDrawContextTest, FrameRectTouchesOnlyTheBorder)
{
    CDrawContext c(10, 10);
    c.setFrameColor(MakeCColor(0, 0, 255));
    c.drawRect(CRect(2, 2, 8, 8));
    EXPECT_EQ(rgb(c.getPixel(2, 2)), 0x0000FFu);
    // The right and bottom lines run at 7, the last pixel inside the exclusive edge of 8.
    EXPECT_EQ(rgb(c.getPixel(7, 7)), 0x0000FFu);
    EXPECT_EQ(rgb(c.getPixel(7, 2)), 0x0000FFu);
    EXPECT_EQ(rgb(c.getPixel(2, 5)), 0x0000FFu);
    EXPECT_EQ(rgb(c.getPixel(5, 5)), 0u);
    EXPECT_EQ(rgb(c.getPixel(8, 8)), 0u);
}

TEST(CBitmapTest, BlitCopiesFromTheSourceOffsetAndStaysInsideTheSource)
{
    // 4 x 4 bitmap, pixel (x, y) = x + 16 * y in the blue byte.
    CBitmap b(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            b.getPixels()[y * 4 + x] = 0xFF000000u | static_cast<uint32_t>(x + 16 * y);
    CDrawContext c(10, 10);
    b.draw(&c, CRect(1, 1, 9, 9), CPoint(2, 1));
    EXPECT_EQ(rgb(c.getPixel(1, 1)), static_cast<uint32_t>(2 + 16 * 1));
    EXPECT_EQ(rgb(c.getPixel(2, 3)), static_cast<uint32_t>(3 + 16 * 3));
    // Beyond the bitmap's right and bottom edge nothing is drawn.
    EXPECT_EQ(rgb(c.getPixel(3, 1)), 0u);
    EXPECT_EQ(rgb(c.getPixel(1, 4)), 0u);
}

TEST(CBitmapTest, TransparentBlitBlendsByAlphaAndOpaqueBlitDoesNot)
{
    CBitmap* b = solidBitmap(2, 2, 0x80FF0000u); // red, alpha 128
    CDrawContext c(4, 2);
    c.setFillColor(MakeCColor(0, 0, 255));
    c.fillRect(CRect(0, 0, 4, 2));
    b->drawTransparent(&c, CRect(0, 0, 2, 2));
    // 255 * 128 / 255 = 128 red, 255 * 127 / 255 = 127 blue.
    EXPECT_EQ(rgb(c.getPixel(0, 0)), 0x80007Fu);
    // The pixels still carry alpha 128; with this flag the draw ignores it and red arrives at full
    // strength.
    b->setNoAlpha(true);
    b->draw(&c, CRect(2, 0, 4, 2));
    EXPECT_EQ(rgb(c.getPixel(2, 0)), 0xFF0000u);
    b->forget();
}

TEST(CBitmapTest, TransparentBlitIsCutToTheClip)
{
    CBitmap* b = solidBitmap(8, 8, 0xFFFFFFFFu);
    CDrawContext c(8, 8);
    c.setClipRect(CRect(2, 2, 4, 4));
    b->drawTransparent(&c, CRect(0, 0, 8, 8));
    // The clip spans 2 to 4, so pixels 2 and 3 are drawn while 1 and 4 stay black.
    EXPECT_EQ(rgb(c.getPixel(2, 2)), 0xFFFFFFu);
    EXPECT_EQ(rgb(c.getPixel(3, 3)), 0xFFFFFFu);
    EXPECT_EQ(rgb(c.getPixel(1, 2)), 0u);
    EXPECT_EQ(rgb(c.getPixel(4, 4)), 0u);
    b->forget();
}

namespace
{
// Encodes 8-bit RGBA pixels, four bytes each in rows from the top, as a PNG held in memory. rgba
// must hold w * h * 4 bytes.
std::vector<unsigned char> encodePng(int w, int h, const std::vector<unsigned char>& rgba)
{
    png_image image;
    // libpng expects the structure zeroed before the version and the format are filled in.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer, libpng only reports the size needed; the second call then writes into a
    // vector of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    std::vector<unsigned char> out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    out.resize(size);
    return out;
}
} // namespace

TEST(CBitmapTest, DecodesPngResourcesWithStraightAlpha)
{
    // 2 x 1: opaque green, then red at alpha 64 (straight: red stays 255).
    const std::vector<unsigned char> rgba = {0, 255, 0, 255, 255, 0, 0, 64};
    const std::vector<unsigned char> png = encodePng(2, 1, rgba);
    // Both entries share the same valid bytes, so 1002 can fail only because of its type.
    const platform::EmbeddedResource table[] = {{1001, "PNG", png.data(), png.size()},
                                                {1002, "BINARY", png.data(), png.size()}};
    platform::setResourceTableOverride(table, 2);

    CBitmap fromResource(1001);
    ASSERT_TRUE(fromResource.isLoaded());
    EXPECT_EQ(fromResource.getWidth(), 2);
    EXPECT_EQ(fromResource.getHeight(), 1);
    EXPECT_EQ(fromResource.getResourceID(), 1001);
    EXPECT_EQ(fromResource.getPixels()[0], 0xFF00FF00u);
    // Alpha 64 is 0x40 and red stays 0xFF; premultiplied red would have come out as 0x40.
    EXPECT_EQ(fromResource.getPixels()[1], 0x40FF0000u);

    // Wrong type, missing id: not loaded, drawing does nothing.
    CBitmap wrongType(1002);
    EXPECT_FALSE(wrongType.isLoaded());
    CBitmap missing(4711);
    EXPECT_FALSE(missing.isLoaded());
    EXPECT_EQ(missing.getWidth(), 0);
    CDrawContext c(2, 2);
    missing.draw(&c, CRect(0, 0, 2, 2));
    EXPECT_EQ(rgb(c.getPixel(0, 0)), 0u);
    // The table is a local array, so the override has to be taken back before the test returns, or
    // later lookups would read dead memory.
    platform::setResourceTableOverride(nullptr, 0);
}

TEST(CBitmapTest, RejectsDamagedPng)
{
    std::vector<unsigned char> png = encodePng(2, 2, std::vector<unsigned char>(16, 200));
    // The first half of a valid file: it begins like a PNG but its data ends early.
    const std::vector<unsigned char> cut(png.begin(), png.begin() + static_cast<long>(png.size() / 2));
    EXPECT_FALSE(CBitmap(cut.data(), cut.size()).isLoaded());
    const unsigned char junk[] = "not a png at all";
    EXPECT_FALSE(CBitmap(junk, sizeof(junk)).isLoaded());
    EXPECT_FALSE(CBitmap(nullptr, 0).isLoaded());
}

namespace
{
// Pixels with any ink (not the background) inside and outside rect.
void countInk(const CDrawContext& c, const CRect& rect, int& inside, int& outside)
{
    inside = outside = 0;
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x)
            if (rgb(c.getPixel(x, y)) != 0)
                (rect.pointInside(CPoint(x, y)) ? inside : outside)++;
}
} // namespace

TEST(TextTest, NinePointTextIsInkedInsideItsRectangleOnly)
{
    CDrawContext c(120, 24);
    c.setFont(kNormalFontVerySmall);
    EXPECT_EQ(c.getFontSize(), 9);
    c.setFontColor(kWhiteCColor);
    // Smaller than the surface on all four sides, so letters that stick out would be counted as
    // outside.
    const CRect box(4, 6, 116, 18);
    c.drawString("25.0 ms", box, false, kLeftText);
    int inside = 0, outside = 0;
    countInk(c, box, inside, outside);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // Anti-aliased: some pixels are between black and white.
    int grey = 0;
    for (int i = 0; i < 120 * 24; ++i)
    {
        // White on black gives equal colour channels, so the lowest byte alone tells the grey
        // level.
        const uint32_t v = c.getPixels()[i] & 0xFF;
        grey += v > 0 && v < 255;
    }
    EXPECT_GT(grey, 5);
}

TEST(TextTest, AlignmentAndWidth)
{
    CDrawContext c(100, 20);
    c.setFont(kNormalFont);
    const int32_t w = c.getStringWidth("0.25");
    // A loose range that catches a missing or wildly scaled font without fixing the exact width.
    EXPECT_GT(w, 10);
    EXPECT_LT(w, 40);
    EXPECT_EQ(c.getStringWidth(""), 0);
    EXPECT_GT(c.getStringWidth("0.25 Hz"), w);
    // Right-aligned text ends at the right edge; left-aligned starts at the left.
    c.drawString("0.25", CRect(0, 0, 100, 20), false, kRightText);
    int minX = 100, maxX = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            if (rgb(c.getPixel(x, y)))
            {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    // The text may begin no further left than its measured width from the right edge, with one
    // pixel of tolerance.
    EXPECT_GE(minX, 100 - w - 1);
    EXPECT_LE(maxX, 99);
}

TEST(TextTest, SizesGrowAndLatin1HasItsOwnGlyphs)
{
    int32_t previous = 0;
    for (int32_t size = kMinFontSize; size <= kMaxFontSize; ++size)
    {
        const int32_t w = CDrawContext::measureString("Wet 100 %", size);
        // Neighbouring sizes may round to the same width, so equality is allowed here; the check
        // after the loop demands real growth from the smallest size to the largest.
        EXPECT_GE(w, previous) << size;
        previous = w;
    }
    EXPECT_GT(previous, CDrawContext::measureString("Wet 100 %", kMinFontSize));
    // An accented letter is drawn as itself, not as the '?' of unknown characters.
    auto ink = [](const char* text)
    {
        // Returns the pixels of one text on a fresh surface, so two texts can be compared by their
        // images.
        CDrawContext c(30, 30);
        c.setFont(kNormalFontVeryBig);
        c.drawString(text, CRect(0, 0, 30, 30));
        std::vector<uint32_t> px(c.getPixels(), c.getPixels() + 30 * 30);
        return px;
    };
    EXPECT_NE(ink("\xC3\xA9"), ink("?")); // é
    EXPECT_NE(ink("\xC3\xA9"), ink("e"));
    EXPECT_NE(ink("\xE2\x82\xAC"), ink("?")); // Windows-1252 has the euro sign
    EXPECT_EQ(ink("\xE2\x86\x92"), ink("?")); // an arrow lies beyond it
    // A lead byte without its second byte is drawn as '?', like a character the font can't show.
    EXPECT_EQ(ink("\xC3"), ink("?"));         // a cut sequence
}

TEST(TextTest, WritesALegibleSampleAtNinePoints)
{
    // A sample for a person to look at: 9-point text of the editor's fields, scaled
    // up by 4 so the pixels show.
    CDrawContext c(200, 60);
    c.setFillColor(MakeCColor(40, 40, 48));
    c.fillRect(CRect(0, 0, 200, 60));
    c.setFont(kNormalFontVerySmall);
    c.setFontColor(kWhiteCColor);
    c.drawString("25.0 ms  0.25  12.5 %", CRect(2, 2, 198, 16), false, kLeftText);
    c.drawString("Tempo r\xC3\xA9glable \xC3\xA0 l'\xC5\x93il", CRect(2, 18, 198, 32), false, kLeftText);
    c.setFont(kNormalFontVeryBig);
    c.drawString("Zarvex 18 pt", CRect(2, 34, 198, 58), false, kLeftText);
    CDrawContext big(800, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 800; ++x)
            big.getPixels()[y * 800 + x] = c.getPixel(x / 4, y / 4);
    const std::string path = std::string(ZARVEX_TEST_OUTPUT_DIR) + "/text-9pt.png";
    EXPECT_TRUE(big.writePng(path.c_str()));
    // The folder doesn't exist, so the file can't be created and writePng must report it.
    EXPECT_FALSE(big.writePng("no-such-folder/x.png"));
}

TEST(TextTest, AScaledSurfaceDrawsEachPointSizeAtItsScaledPixels)
{
    struct Case
    {
        float scale;
        CFont font;
        int32_t pixels;
    };
    const Case cases[] = {{1.0f, kNormalFontVerySmall, 9},
                          {1.25f, kNormalFontVerySmall, 11},
                          {1.5f, kNormalFontSmall, 17},
                          {1.75f, kNormalFont, 21},
                          {2.0f, kNormalFontVeryBig, 36}};
    for (const Case& c : cases)
    {
        CDrawContext surface(200, 60);
        surface.setScale(c.scale);
        surface.setFont(c.font);
        EXPECT_EQ(surface.getFontSize(), c.pixels) << c.scale;
        // The atlas has its own face at that size: the text is as wide as measured there.
        EXPECT_EQ(surface.getStringWidth("Feedback"), CDrawContext::measureString("Feedback", c.pixels));
    }
    // Twice the scale, about twice the width: drawn from the font, not stretched.
    const int32_t nine = CDrawContext::measureString("Feedback", 9);
    const int32_t eighteen = CDrawContext::measureString("Feedback", 18);
    EXPECT_NEAR(eighteen, 2 * nine, 2 * nine / 12); // hinted advances round apart
    // A size already in pixels stays as given.
    CDrawContext surface(20, 20);
    surface.setScale(2.0f);
    surface.setFontPixels(kSystemFont, 24);
    EXPECT_EQ(surface.getFontSize(), 24);
}
