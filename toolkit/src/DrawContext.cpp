// The software surface. Colours blend "source over" with straight alpha.
#include "toolkit/DrawContext.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FontAtlas.h"
#include "platform/CodePage.h"

namespace
{

// Callers add 127 to round.
inline uint32_t div255(uint32_t x)
{
    // With 127 added this rounds to nearest: a product of 127 gives 0, and 128 gives 1.
    return x / 255;
}

// Mixes src into dst with weight a, ignoring src's own top byte. The colour sums treat dst as
// opaque, which holds on this surface: resize fills it with alpha 255 and blending keeps it there.
// White over opaque black at a = 128 gives (255 * 128 + 127) / 255 = 128 per channel, and alpha
// 128 + 127 = 255.
inline uint32_t blend(uint32_t dst, uint32_t src, uint32_t a)
{
    if (a >= 255)
        return src | 0xFF000000u;
    if (a == 0)
        return dst;
    uint32_t ia = 255 - a;
    uint32_t r = div255(((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * ia + 127);
    uint32_t g = div255(((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * ia + 127);
    uint32_t b = div255((src & 0xFF) * a + (dst & 0xFF) * ia + 127);
    uint32_t da = dst >> 24;
    uint32_t outA = a + div255(da * ia + 127);
    return (std::min<uint32_t>(outA, 255) << 24) | (std::min<uint32_t>(r, 255) << 16) |
           (std::min<uint32_t>(g, 255) << 8) | std::min<uint32_t>(b, 255);
}

// Next code point of UTF-8 text; malformed bytes give '?'.
int32_t nextCodePoint(const unsigned char*& p)
{
    const int32_t cp = platform::nextUtf8CodePoint(p);
    return cp < 0 ? '?' : cp;
}

const toolkit::atlas::Face& faceOf(int32_t size)
{
    // Clamping keeps the index inside kFaces: size 8 uses the face for 9 at index 0, size 50 the
    // one for 36 at index 27.
    size = std::clamp(size, toolkit::atlas::kMinSize, toolkit::atlas::kMaxSize);
    return toolkit::atlas::kFaces[size - toolkit::atlas::kMinSize];
}

const toolkit::atlas::Glyph& glyphOf(const toolkit::atlas::Face& face, int32_t cp)
{
    // Latin-1 characters are their own slot. Code points above 255 are searched in the table,
    // where a match at index i gives slot 128 + i. Control characters and anything not found keep
    // the question mark, so the index below is within the face's glyphs.
    int32_t slot = '?';
    if ((cp >= toolkit::atlas::kFirstChar && cp < 127) || (cp >= 160 && cp <= toolkit::atlas::kLastChar))
        slot = cp;
    else if (cp > 255)
        for (int32_t i = 0; i < 32; ++i)
            if (toolkit::atlas::kSlotCodePoints[i] == cp)
                slot = 128 + i;
    return face.glyphs[slot - toolkit::atlas::kFirstChar];
}

} // namespace

CDrawContext::CDrawContext(int32_t width, int32_t height)
{
    resize(width, height);
}

CDrawContext::~CDrawContext()
{
    delete[] m_pPixels;
}

void CDrawContext::resize(int32_t width, int32_t height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The old picture is not kept; callers have to redraw everything after a resize.
    delete[] m_pPixels;
    m_nWidth = width;
    m_nHeight = height;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // At least one element is allocated, so the pointer is valid even for an empty surface.
    m_pPixels = new uint32_t[count > 0 ? count : 1];
    std::fill(m_pPixels, m_pPixels + count, 0xFF000000u);
    resetClipRect();
}

uint32_t CDrawContext::getPixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return 0;
    return m_pPixels[static_cast<size_t>(y) * m_nWidth + x];
}

void CDrawContext::setClipRect(const CRect& clip)
{
    // The rectangle comes in local coordinates and is stored in surface coordinates, so the offset
    // must be set first: with offset 10, a clip from 0 to 50 is kept as 10 to 60. It replaces the
    // earlier clip and does not intersect with it. The final cut to the surface is what lets
    // drawing code index pixels without further checks.
    m_clip = clip;
    m_clip.offset(m_offset.h, m_offset.v);
    m_clip.bound(CRect(0, 0, m_nWidth, m_nHeight));
}

CRect& CDrawContext::getClipRect(CRect& clip) const
{
    clip = m_clip;
    // Undoes the shift of setClipRect, so a clip read and set again under the same offset is
    // unchanged.
    clip.offset(-m_offset.h, -m_offset.v);
    return clip;
}

void CDrawContext::resetClipRect()
{
    m_clip = CRect(0, 0, m_nWidth, m_nHeight);
}

void CDrawContext::setFont(CFont font, int32_t size)
{
    m_font = font;
    // A size of zero or less selects the font's standard size. The scale is applied here, whereas
    // setFontPixels takes a final pixel size and bypasses it.
    m_nFontSize = scaledFontSize(size > 0 ? size : standardFontSize(font), m_fScale);
}

void CDrawContext::setFontPixels(CFont font, int32_t pixels)
{
    m_font = font;
    m_nFontSize = std::clamp(pixels, kMinFontSize, kMaxScaledFontSize);
}

// Turns a local rectangle into the part of the surface that may be painted. Reversed corners are
// put in order first; a result outside the clip is empty, so the loops over it do not run.
CRect CDrawContext::deviceClip(const CRect& rect) const
{
    CRect r = rect;
    r.normalize();
    r.offset(m_offset.h, m_offset.v);
    return r.bound(m_clip);
}

void CDrawContext::blendPixel(int32_t x, int32_t y, uint32_t color, uint32_t alpha)
{
    // Takes surface coordinates and tests nothing: the caller must have clipped them already.
    uint32_t& d = m_pPixels[static_cast<size_t>(y) * m_nWidth + x];
    d = blend(d, color, alpha);
}

void CDrawContext::fillRect(const CRect& rect)
{
    CRect r = deviceClip(rect);
    uint32_t color = m_fillColor.toPixel();
    uint32_t a = m_fillColor.alpha;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            blendPixel(x, y, color, a);
}

void CDrawContext::drawRect(const CRect& rect)
{
    CRect r = rect;
    r.normalize();
    if (r.isEmpty())
        return;
    // Right and bottom are exclusive, and the sides leave out the corner rows so that a
    // translucent colour is not blended twice there. A 10 by 10 frame at 0 uses rows 0 and 9 in
    // full and rows 1 to 8 for the sides. The height and width tests do the same for frames one or
    // two pixels thick.
    drawLine(CPoint(r.left, r.top), CPoint(r.right - 1, r.top));
    if (r.height() > 1)
        drawLine(CPoint(r.left, r.bottom - 1), CPoint(r.right - 1, r.bottom - 1));
    if (r.height() > 2)
    {
        drawLine(CPoint(r.left, r.top + 1), CPoint(r.left, r.bottom - 2));
        if (r.width() > 1)
            drawLine(CPoint(r.right - 1, r.top + 1), CPoint(r.right - 1, r.bottom - 2));
    }
}

void CDrawContext::drawPoint(const CPoint& p, const CColor& color)
{
    int32_t x = p.h + m_offset.h;
    int32_t y = p.v + m_offset.v;
    if (m_clip.pointInside(CPoint(x, y)))
        blendPixel(x, y, color.toPixel(), color.alpha);
}

void CDrawContext::drawLine(const CPoint& a, const CPoint& b)
{
    // Bresenham; each pixel clipped on its own.
    int32_t x0 = a.h, y0 = a.v;
    const int32_t x1 = b.h, y1 = b.v;
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    // dy is held negative, so err carries both axes' error in one number. From (0,0) to (3,1), err
    // starts at 3 - 1 = 2 and the points are (0,0), (1,0), (2,1), (3,1). Both ends are drawn, and
    // equal ends give one point.
    int32_t err = dx + dy;
    for (;;)
    {
        drawPoint(CPoint(x0, y0), m_frameColor);
        if (x0 == x1 && y0 == y1)
            break;
        int32_t e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y0 += sy;
        }
    }
}

void CDrawContext::blit(const uint32_t* src, int32_t srcStride, int32_t srcW, int32_t srcH, const CRect& dest,
                        const CPoint& srcOffset, bool blendIt, uint8_t opacity)
{
    if (!src || srcW <= 0 || srcH <= 0)
        return;
    CRect nd = dest;
    nd.normalize();
    CRect d = nd;
    // Only what the source holds: cut the destination to the source's extent.
    CRect srcExtent(d.left - srcOffset.h, d.top - srcOffset.v, d.left - srcOffset.h + srcW,
                    d.top - srcOffset.v + srcH);
    // With a source 8 wide, srcOffset.h 5 and a destination starting at 10, the extent is 5 to 13,
    // so at most columns 10 to 12 are painted. This also keeps the source indices below from going
    // negative or past the source.
    d.bound(srcExtent);
    CRect dev = deviceClip(d);
    if (dev.isEmpty())
        return;
    // Source pixel of device pixel (x, y): (x - offset - dest.left + srcOffset).
    const int32_t sx0 = srcOffset.h - nd.left - m_offset.h;
    // Uses nd, not d, because the cuts may have moved d's corner. For columns, offset 100,
    // destination left 10 and srcOffset.h 5 give sx0 = -105, so surface column 110 reads source
    // column 5.
    const int32_t sy0 = srcOffset.v - nd.top - m_offset.v;
    for (int32_t y = dev.top; y < dev.bottom; ++y)
    {
        const uint32_t* row = src + static_cast<size_t>(y + sy0) * srcStride;
        uint32_t* out = m_pPixels + static_cast<size_t>(y) * m_nWidth;
        for (int32_t x = dev.left; x < dev.right; ++x)
        {
            uint32_t s = row[x + sx0];
            if (!blendIt)
            {
                // A plain copy still forces alpha to 255, which keeps the surface opaque for later
                // blends.
                out[x] = s | 0xFF000000u;
                continue;
            }
            uint32_t a = s >> 24;
            if (opacity != 255)
                a = div255(a * opacity + 127);
            out[x] = blend(out[x], s, a);
        }
    }
}

int32_t CDrawContext::getStringWidth(const char* utf8) const
{
    return measureString(utf8, m_nFontSize);
}

int32_t CDrawContext::measureString(const char* utf8, int32_t points, size_t maxBytes)
{
    if (!utf8)
        return 0;
    const toolkit::atlas::Face& face = faceOf(points);
    int32_t width = 0;
    const unsigned char* start = reinterpret_cast<const unsigned char*>(utf8);
    const unsigned char* p = start;
    // The limit is tested before each character, so a multi-byte character that starts below
    // maxBytes is counted whole.
    while (*p && static_cast<size_t>(p - start) < maxBytes)
        width += glyphOf(face, nextCodePoint(p)).advance;
    return width;
}

void CDrawContext::drawString(const char* utf8, const CRect& rect, bool opaque, CHoriTxtAlign align)
{
    CRect r = rect;
    r.normalize();
    // Filled before the empty-text return, so setting a text to nothing still erases the old one.
    if (opaque)
        fillRect(r);
    if (!utf8 || !*utf8)
        return;
    const toolkit::atlas::Face& face = faceOf(m_nFontSize);
    const int32_t textWidth = getStringWidth(utf8);
    int32_t penX = r.left;
    // For text wider than the rectangle the difference is negative: centred text spills over both
    // sides and right-aligned text over the left, and the clip below cuts it.
    if (align == kCenterText)
        penX = r.left + (r.width() - textWidth) / 2;
    else if (align == kRightText)
        penX = r.right - textWidth;
    // Centres ascent plus descent in the rectangle: height 20, ascent 12 and descent 3 put the
    // baseline (20 - 15) / 2 + 12 = 14 below the top.
    const int32_t baseline = r.top + (r.height() - (face.ascent + face.descent)) / 2 + face.ascent;

    // Cut to the text rectangle as well as the clip.
    const CRect clip = deviceClip(r);
    const uint32_t color = m_fontColor.toPixel();
    const uint32_t colorAlpha = m_fontColor.alpha;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p)
    {
        const toolkit::atlas::Glyph& g = glyphOf(face, nextCodePoint(p));
        const int32_t gx = penX + g.left + m_offset.h;
        const int32_t gy = baseline - g.top + m_offset.v;
        const unsigned char* bits = toolkit::atlas::kGlyphBits + g.offset;
        for (int32_t y = 0; y < g.height; ++y)
        {
            const int32_t py = gy + y;
            if (py < clip.top || py >= clip.bottom)
                continue;
            for (int32_t x = 0; x < g.width; ++x)
            {
                const int32_t px = gx + x;
                if (px < clip.left || px >= clip.right)
                    continue;
                uint32_t cover = bits[y * g.width + x];
                // Glyph coverage is scaled by the font colour's alpha: full coverage at alpha 128
                // blends with 128.
                if (cover)
                    blendPixel(px, py, color, div255(cover * colorAlpha + 127));
            }
        }
        penX += g.advance;
    }
}

bool CDrawContext::writePng(const char* path) const
{
    if (!path || m_nWidth <= 0 || m_nHeight <= 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(m_nWidth);
    image.height = static_cast<png_uint_32>(m_nHeight);
    // Three bytes per pixel: alpha is dropped. The stride of 0 in the write call tells libpng the
    // rows are tightly packed.
    image.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb(static_cast<size_t>(m_nWidth) * m_nHeight * 3);
    for (size_t i = 0, n = static_cast<size_t>(m_nWidth) * m_nHeight; i < n; ++i)
    {
        rgb[i * 3 + 0] = static_cast<unsigned char>(m_pPixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(m_pPixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(m_pPixels[i]);
    }
    return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}
