// Bitmaps decoded from PNG (module resources or memory), kept as 32-bit
// 0xAARRGGBB pixels with straight (not premultiplied) alpha.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/Types.h"

class CDrawContext;

class CBitmap : public CReferenceCounter
{
  public:
    // Decodes the module's "PNG" resource of that id; not loaded when it is missing
    // or not a valid PNG (width and height 0).
    explicit CBitmap(int32_t resourceId);
    // Decodes PNG bytes.
    CBitmap(const unsigned char* png, size_t size);
    // A width x height bitmap of transparent black pixels.
    CBitmap(int32_t width, int32_t height);
    ~CBitmap() override;
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    bool isLoaded() const { return m_pPixels != nullptr; }
    int32_t getResourceID() const { return m_nResourceId; }
    int32_t getWidth() const { return m_nWidth; }
    int32_t getHeight() const { return m_nHeight; }
    const uint32_t* getPixels() const { return m_pPixels; }
    uint32_t* getPixels() { return m_pPixels; }

    // Draws the bitmap area that starts at offset (bitmap pixels) into rect, one
    // pixel per pixel, cut to the bitmap and the context's clip. Blends by the
    // bitmap's alpha unless setNoAlpha(true), then copies it opaque.
    virtual void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    // As draw, always blended by the alpha channel.
    virtual void drawTransparent(CDrawContext* context, const CRect& rect,
                                 const CPoint& offset = CPoint(0, 0));
    // As drawTransparent with an overall opacity (0..255) on top of the alpha channel.
    virtual void drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset,
                                uint8_t alpha);

    // Ignore the alpha channel in draw (opaque blits).
    void setNoAlpha(bool state) { m_bNoAlpha = state; }
    bool getNoAlpha() const { return m_bNoAlpha; }

  private:
    bool decode(const unsigned char* png, size_t size);

    int32_t m_nResourceId = -1;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    uint32_t* m_pPixels = nullptr;
    bool m_bNoAlpha = false;
};
