// The memory-only frame.
#include "platform/HeadlessFrame.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace platform
{

namespace
{
// Open headless frames, oldest first (UI thread only).
constexpr size_t kMaxOpen = 32;
HeadlessFrame* g_open[kMaxOpen];
size_t g_nOpen = 0;

// Limits each edge separately, so a rectangle wholly outside comes back with left beyond right or
// top beyond bottom. Loops running from left to right then do nothing.
Rect clipped(const Rect& r, int32_t w, int32_t h)
{
    Rect c = r;
    if (c.left < 0)
        c.left = 0;
    if (c.top < 0)
        c.top = 0;
    if (c.right > w)
        c.right = w;
    if (c.bottom > h)
        c.bottom = h;
    return c;
}
} // namespace

HeadlessFrame::HeadlessFrame(int32_t width, int32_t height, IPlatformFrameCallback* callback)
    : m_pCallback(callback)
{
    setSize(width, height);
    // The list holds 32 frames; one created while it is full still works but is not listed, so
    // activeFrame() does not return it.
    if (g_nOpen < kMaxOpen)
        g_open[g_nOpen++] = this;
}

HeadlessFrame::~HeadlessFrame()
{
    for (size_t i = 0; i < g_nOpen; ++i)
    {
        if (g_open[i] == this)
        {
            // Closes the gap by shifting rather than swapping, because activeFrame() relies on the
            // last slot being the newest listed frame.
            for (size_t j = i + 1; j < g_nOpen; ++j)
                g_open[j - 1] = g_open[j];
            --g_nOpen;
            break;
        }
    }
    delete[] m_pPixels;
}

// Discards the old picture even when the size is unchanged, and invalidates pointers obtained from
// pixels(). The owner has to present again to replace the black.
bool HeadlessFrame::setSize(int32_t width, int32_t height)
{
    if (width < 0 || height < 0)
        return false;
    delete[] m_pPixels;
    m_nWidth = width;
    m_nHeight = height;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    // A frame of zero area still gets one element, so the pixel pointer is not null after a
    // successful call.
    m_pPixels = new uint32_t[count > 0 ? count : 1];
    for (size_t i = 0; i < count; ++i)
        m_pPixels[i] = 0xFF000000u;
    return true;
}

void HeadlessFrame::present(const uint32_t* pixels, int32_t stride, int32_t width, int32_t height,
                            const Rect& area)
{
    if (!pixels)
        return;
    // The owner's surface and this frame may differ in size after a resize race:
    // copy only what both hold.
    Rect a = clipped(clipped(area, width, height), m_nWidth, m_nHeight);
    // Records the area as requested, before clipping. The counter keeps rising past the array's
    // end, which is why presentedArea() checks both limits.
    if (m_nPresented < kMaxAreas)
        m_areas[m_nPresented] = area;
    ++m_nPresented;
    for (int32_t y = a.top; y < a.bottom; ++y)
    {
        // The stride counts pixels, not bytes, since the pointer steps in 32-bit units. Source
        // rows advance by it and destination rows by the frame's own width.
        const uint32_t* src = pixels + static_cast<size_t>(y) * stride;
        uint32_t* dst = m_pPixels + static_cast<size_t>(y) * m_nWidth;
        for (int32_t x = a.left; x < a.right; ++x)
            dst[x] = src[x] | 0xFF000000u;
    }
}

uint32_t HeadlessFrame::pixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return 0;
    return m_pPixels[static_cast<size_t>(y) * m_nWidth + x];
}

void HeadlessFrame::injectMouseDown(int32_t x, int32_t y, int32_t buttons)
{
    // The owner's handler runs inside this call, so whatever it presents there can be read from
    // the frame on return.
    m_pCallback->platformOnMouseDown(x, y, buttons);
}

void HeadlessFrame::injectMouseUp(int32_t x, int32_t y, int32_t buttons)
{
    m_pCallback->platformOnMouseUp(x, y, buttons);
}

void HeadlessFrame::injectMouseMoved(int32_t x, int32_t y, int32_t buttons)
{
    m_pCallback->platformOnMouseMoved(x, y, buttons);
}

void HeadlessFrame::injectMouseExited()
{
    m_pCallback->platformOnMouseExited();
}

void HeadlessFrame::injectWheel(int32_t x, int32_t y, float distance, int32_t buttons)
{
    m_pCallback->platformOnMouseWheel(x, y, distance, buttons);
}

bool HeadlessFrame::injectKeyDown(const KeyEvent& key)
{
    return m_pCallback->platformOnKeyDown(key);
}

bool HeadlessFrame::injectKeyUp(const KeyEvent& key)
{
    return m_pCallback->platformOnKeyUp(key);
}

intptr_t HeadlessFrame::injectNotify(const NativeNotification& notification)
{
    return m_pCallback->platformOnNotify(notification);
}

void HeadlessFrame::injectExpose()
{
    Rect all;
    all.right = m_nWidth;
    all.bottom = m_nHeight;
    m_pCallback->platformDrawRect(all);
}

Rect HeadlessFrame::presentedArea(size_t i) const
{
    // After 70 presents, indices 0 to 63 answer stored areas, while 64 to 69 were only counted and
    // give a default Rect.
    return i < m_nPresented && i < kMaxAreas ? m_areas[i] : Rect{};
}

bool HeadlessFrame::writePng(const char* path) const
{
    if (!path || m_nWidth <= 0 || m_nHeight <= 0)
        return false;
    std::FILE* file = std::fopen(path, "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Allocated before setjmp so that an error jump out of libpng does not skip the construction
    // or destruction of the vector.
    std::vector<unsigned char> row(static_cast<size_t>(m_nWidth) * 3);
    bool ok = false;
    // With no error handler supplied, libpng reports a failure by jumping back here with a nonzero
    // result. The block is then skipped, ok stays false and the cleanup below still runs.
    if (png && info && setjmp(png_jmpbuf(png)) == 0)
    {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(m_nWidth), static_cast<png_uint_32>(m_nHeight), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int32_t y = 0; y < m_nHeight; ++y)
        {
            const uint32_t* src = m_pPixels + static_cast<size_t>(y) * m_nWidth;
            for (int32_t x = 0; x < m_nWidth; ++x)
            {
                // Unpacks 0xAARRGGBB into red, green and blue and drops alpha: 0xFF102030 is
                // written as 10 20 30.
                row[x * 3 + 0] = static_cast<unsigned char>(src[x] >> 16);
                row[x * 3 + 1] = static_cast<unsigned char>(src[x] >> 8);
                row[x * 3 + 2] = static_cast<unsigned char>(src[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    // fclose comes first in the expression so that the file is closed even after a failed encode.
    // Its result counts too, because buffered data may only reach the disk here. A failed write
    // can leave an incomplete file behind.
    return std::fclose(file) == 0 && ok;
}

namespace headless
{
HeadlessFrame* activeFrame()
{
    return g_nOpen > 0 ? g_open[g_nOpen - 1] : nullptr;
}
} // namespace headless

} // namespace platform
