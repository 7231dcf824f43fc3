// PNG decoding through libpng's simplified reader into straight-alpha pixels.
#include "toolkit/Bitmap.h"

#include <png.h>

#include <cstring>

#include "platform/Resources.h"
#include "toolkit/DrawContext.h"

// Turns PNG data, taken from a module resource or from memory, into a packed array of 32-bit
// pixels and paints it through CDrawContext::blit. Both PNG constructors rely on decode, which
// sets the pixels and the size only after the whole image was read. The draw methods do nothing
// without pixels; they differ in whether alpha is blended and at what strength.
CBitmap::CBitmap(int32_t resourceId)
    : m_nResourceId(resourceId)
{
    platform::ResourceData data;
    if (platform::loadModuleResource(resourceId, "PNG", data))
        decode(data.data, data.size);
}

CBitmap::CBitmap(const unsigned char* png, size_t size)
{
    decode(png, size);
}

CBitmap::CBitmap(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    m_nWidth = width;
    m_nHeight = height;
    // The trailing parentheses zero the array, so a new bitmap starts fully transparent.
    m_pPixels = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]();
}

CBitmap::~CBitmap()
{
    delete[] m_pPixels;
}

bool CBitmap::decode(const unsigned char* png, size_t size)
{
    if (!png || size == 0)
        return false;
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png, size))
        return false;
    // Refuse absurd sizes instead of trying to allocate them.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        // Reading has begun but will not be finished, so libpng's state has to be released here.
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    size_t count = static_cast<size_t>(image.width) * image.height;
    unsigned char* rgba = new unsigned char[count * 4];
    if (!png_image_finish_read(&image, nullptr, rgba, 0, nullptr))
    {
        png_image_free(&image);
        delete[] rgba;
        return false;
    }
    m_pPixels = new uint32_t[count];
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char* p = rgba + i * 4;
        // Packs R, G, B, A bytes as 0xAARRGGBB: 10 20 30 FF (hex) becomes 0xFF102030. Widening
        // p[3] first keeps the shift by 24 out of signed int.
        m_pPixels[i] = (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[0]) << 16) |
                       (static_cast<uint32_t>(p[1]) << 8) | p[2];
    }
    delete[] rgba;
    m_nWidth = static_cast<int32_t>(image.width);
    m_nHeight = static_cast<int32_t>(image.height);
    return true;
}

void CBitmap::draw(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context && m_pPixels)
        context->blit(m_pPixels, m_nWidth, m_nWidth, m_nHeight, rect, offset, !m_bNoAlpha);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& rect, const CPoint& offset)
{
    if (context && m_pPixels)
        context->blit(m_pPixels, m_nWidth, m_nWidth, m_nHeight, rect, offset, true);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& rect, const CPoint& offset, uint8_t alpha)
{
    if (context && m_pPixels)
        context->blit(m_pPixels, m_nWidth, m_nWidth, m_nHeight, rect, offset, true, alpha);
}
