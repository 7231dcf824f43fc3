// A software RGBA drawing surface: 32-bit 0xAARRGGBB pixels, a clip rectangle,
// an origin offset for nested views, filled and framed rectangles, lines, bitmap
// blits and anti-aliased text from the built-in DejaVu Sans atlas.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/Types.h"

class CDrawContext
{
  public:
    // An owned surface of width x height opaque black pixels.
    CDrawContext(int32_t width, int32_t height);
    ~CDrawContext();
    CDrawContext(const CDrawContext&) = delete;
    CDrawContext& operator=(const CDrawContext&) = delete;

    int32_t getWidth() const { return m_nWidth; }
    int32_t getHeight() const { return m_nHeight; }
    // Pixels, getWidth() per row.
    const uint32_t* getPixels() const { return m_pPixels; }
    uint32_t* getPixels() { return m_pPixels; }
    // One pixel in surface coordinates (no offset); 0 outside.
    uint32_t getPixel(int32_t x, int32_t y) const;
    // New size; the content becomes black.
    void resize(int32_t width, int32_t height);

    // Origin of the coordinates that the drawing calls take, in surface pixels.
    void setOffset(const CPoint& offset) { m_offset = offset; }
    const CPoint& getOffset() const { return m_offset; }

    // Clip in drawing coordinates (the current offset applies); always cut to the
    // surface.
    void setClipRect(const CRect& clip);
    // The clip in drawing coordinates.
    CRect& getClipRect(CRect& clip) const;
    void resetClipRect();

    void setFillColor(const CColor& color) { m_fillColor = color; }
    const CColor& getFillColor() const { return m_fillColor; }
    void setFrameColor(const CColor& color) { m_frameColor = color; }
    const CColor& getFrameColor() const { return m_frameColor; }
    void setFontColor(const CColor& color) { m_fontColor = color; }
    const CColor& getFontColor() const { return m_fontColor; }
    // Drawing scale of the editor (1 to 2): setFont draws its point sizes this much
    // larger. Coordinates are not scaled; the views are built at the scale's places.
    void setScale(float scale) { m_fScale = scale; }
    float getScale() const { return m_fScale; }
    // A standard font; size > 0 chooses the point size (9..18) instead of the table's.
    void setFont(CFont font, int32_t size = 0);
    // A standard font at a size already in pixels (9..36), which the scale leaves.
    void setFontPixels(CFont font, int32_t pixels);
    CFont getFont() const { return m_font; }
    // Pixel size of the current font: its point size at the scale (9..36).
    int32_t getFontSize() const { return m_nFontSize; }

    // Fills rect with the fill colour, blended by its alpha.
    void fillRect(const CRect& rect);
    // A 1-pixel frame along the inside of rect in the frame colour.
    void drawRect(const CRect& rect);
    // A 1-pixel line in the frame colour from a to b, both ends included.
    void drawLine(const CPoint& a, const CPoint& b);
    void moveTo(const CPoint& p) { m_pen = p; }
    void lineTo(const CPoint& p)
    {
        drawLine(m_pen, p);
        m_pen = p;
    }
    // One pixel blended by the colour's alpha.
    void drawPoint(const CPoint& p, const CColor& color);

    // UTF-8 text in the font colour, vertically centred in rect and aligned as asked,
    // cut to rect. opaque first fills rect with the fill colour. Latin-1 and the
    // further characters of Windows-1252 are drawn; anything else as '?'.
    void drawString(const char* utf8, const CRect& rect, bool opaque = false,
                    CHoriTxtAlign align = kCenterText);
    // Advance width in pixels of the text in the current font.
    int32_t getStringWidth(const char* utf8) const;
    // Advance width of the first maxBytes bytes of the text at a pixel size (9..36).
    static int32_t measureString(const char* utf8, int32_t points, size_t maxBytes = static_cast<size_t>(-1));

    // Blits srcW x srcH straight-alpha pixels (srcStride per row): the part starting
    // at srcOffset into dest. opacity 0..255 scales the source alpha; blend false
    // copies opaque.
    void blit(const uint32_t* src, int32_t srcStride, int32_t srcW, int32_t srcH, const CRect& dest,
              const CPoint& srcOffset, bool blend, uint8_t opacity = 255);

    // Writes the surface as an 8-bit RGB PNG; false when the file cannot be written.
    bool writePng(const char* path) const;

  private:
    void blendPixel(int32_t x, int32_t y, uint32_t color, uint32_t alpha);
    CRect deviceClip(const CRect& rect) const;

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint32_t* m_pPixels = nullptr;
    CPoint m_offset;
    CRect m_clip; // surface coordinates
    CPoint m_pen;
    CColor m_fillColor = kWhiteCColor;
    CColor m_frameColor = kBlackCColor;
    CColor m_fontColor = kWhiteCColor;
    CFont m_font = kSystemFont;
    int32_t m_nFontSize = 12;
    float m_fScale = 1.0f;
};
