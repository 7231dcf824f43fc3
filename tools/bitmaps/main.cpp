// zarvex-bitmaps: draws the editor's three bitmaps at each of its scales.
//
//   zarvex-bitmaps <output folder>
//
// background.png (1001, 189 x 250), knob.png (1002, a filmstrip of 91 frames of
// 49 x 49) and field.png (1003, 42 x 12) at 100 %; at 125, 150, 175 and 200 %
// the same three as background-125.png and so on, round(size x scale) pixels.
// Run by hand when the look changes; the PNG files are committed and the build
// only embeds them. The places drawn here are the control places of
// resources/description.xml, scaled and rounded as the editor places its views.
//
// Shapes are drawn from their signed distance to the pixel centre, which gives
// one pixel of anti-aliasing at every edge at every scale (the shapes are
// measured in 100 % units and scaled, never the pixels); text comes from the
// toolkit's own DejaVu Sans atlas at the scale's size. Light falls from the top
// left throughout.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "standardLib/MathConstants.h"
#include "toolkit/DrawContext.h"

namespace
{

using standardLib::kPi;

// The scale being drawn; every coordinate below is in 100 % units.
double g_scale = 1.0;

// A length in 100 % units as device pixels, rounded as the editor rounds places.
int px(double v)
{
    return static_cast<int>(std::lround(v * g_scale));
}

// A 100 % coordinate moved onto the pixel grid of the scale (in 100 % units).
double snap(double v)
{
    return static_cast<double>(px(v)) / g_scale;
}

struct Rgba
{
    double r, g, b, a;
};

Rgba hex(unsigned rgb, double alpha = 1.0)
{
    return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0, alpha};
}

Rgba mix(const Rgba& a, const Rgba& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Straight-alpha floating-point image.
class Image
{
  public:
    Image(int width, int height, Rgba fill = {0, 0, 0, 0})
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), fill)
    {
    }
    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgba& at(int x, int y)
    {
        return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
    }
    const Rgba& at(int x, int y) const
    {
        return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
    }

    // Source-over of colour c with coverage (0..1) at one pixel.
    void blend(int x, int y, Rgba c, double coverage)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        double sa = std::clamp(c.a * coverage, 0.0, 1.0);
        if (sa <= 0.0)
            return;
        Rgba& d = at(x, y);
        double oa = sa + d.a * (1.0 - sa);
        if (oa <= 0.0)
            return;
        d.r = (c.r * sa + d.r * d.a * (1.0 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1.0 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1.0 - sa)) / oa;
        d.a = oa;
    }

    // Fills the shape of sdf (negative inside) with paint(x, y) within the box x0..x1,
    // y0..y1; box, shape and paint in 100 % units. The edge is one device pixel
    // wide; a softness above 1 widens it (shadows) by that many 100 % units.
    template <typename Sdf, typename Paint>
    void fill(double x0, double y0, double x1, double y1, Sdf sdf, Paint paint, double softness = 1.0)
    {
        const int dx0 = std::max(static_cast<int>(std::floor(x0 * g_scale)), 0);
        const int dy0 = std::max(static_cast<int>(std::floor(y0 * g_scale)), 0);
        const int dx1 = std::min(static_cast<int>(std::ceil(x1 * g_scale)), m_width);
        const int dy1 = std::min(static_cast<int>(std::ceil(y1 * g_scale)), m_height);
        const double edge = softness > 1.0 ? softness * g_scale : softness;
        for (int y = dy0; y < dy1; ++y)
            for (int x = dx0; x < dx1; ++x)
            {
                double ux = (x + 0.5) / g_scale, uy = (y + 0.5) / g_scale;
                double d = sdf(ux, uy) * g_scale;
                double coverage = std::clamp(0.5 - d / edge, 0.0, 1.0);
                if (coverage > 0.0)
                    blend(x, y, paint(ux, uy), coverage);
            }
    }
    template <typename Sdf>
    void fill(double x0, double y0, double x1, double y1, Sdf sdf, Rgba c, double softness = 1.0)
    {
        fill(
            x0, y0, x1, y1, sdf, [c](double, double) { return c; }, softness);
    }

    // Copies another image in at device pixel (dx, dy), source over.
    void draw(const Image& src, int dx, int dy)
    {
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                blend(dx + x, dy + y, src.at(x, y), 1.0);
    }

    bool writePng(const std::string& path, bool alpha) const
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return false;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png ? png_create_info_struct(png) : nullptr;
        if (!png || !info || setjmp(png_jmpbuf(png)))
        {
            png_destroy_write_struct(&png, &info);
            std::fclose(file);
            return false;
        }
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(m_width), png_uint_32(m_height), 8,
                     alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        const int channels = alpha ? 4 : 3;
        std::vector<png_byte> row(static_cast<size_t>(m_width) * static_cast<size_t>(channels));
        auto byte = [](double v) { return png_byte(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
        for (int y = 0; y < m_height; ++y)
        {
            for (int x = 0; x < m_width; ++x)
            {
                const Rgba& p = at(x, y);
                png_byte* out = &row[static_cast<size_t>(x) * static_cast<size_t>(channels)];
                // Fully transparent pixels carry no colour: keeps the file stable.
                const double k = p.a > 0.0 ? 1.0 : 0.0;
                out[0] = byte(p.r * k);
                out[1] = byte(p.g * k);
                out[2] = byte(p.b * k);
                if (alpha)
                    out[3] = byte(p.a);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        return std::fclose(file) == 0;
    }

  private:
    int m_width;
    int m_height;
    std::vector<Rgba> m_pixels;
};

// ---- signed distances (pixels; negative inside) ----

auto circle(double cx, double cy, double r)
{
    return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

auto ring(double cx, double cy, double r, double halfWidth)
{
    return [=](double x, double y) { return std::fabs(std::hypot(x - cx, y - cy) - r) - halfWidth; };
}

auto roundRect(double x0, double y0, double x1, double y1, double radius)
{
    return [=](double x, double y)
    {
        double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
        double hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
        double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
        double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
        return outside + std::min(std::max(qx, qy), 0.0) - radius;
    };
}

// A line of round caps from a to b.
auto capsule(double ax, double ay, double bx, double by, double halfWidth)
{
    return [=](double x, double y)
    {
        double dx = bx - ax, dy = by - ay;
        double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) - halfWidth;
    };
}

// Knob angles: radians counter-clockwise from 3 o'clock, y up, as the toolkit
// knob counts them (minimum at 5 pi / 4, 3 pi / 2 clockwise to the maximum).
constexpr double kStartAngle = 5.0 * kPi / 4.0;
constexpr double kRangeAngle = -3.0 * kPi / 2.0;

// An arc of the knob's sweep from value v0 to v1 (0..1), round ends.
auto sweepArc(double cx, double cy, double r, double halfWidth, double v0, double v1)
{
    return [=](double x, double y)
    {
        // The point's value along the sweep, or the nearer end outside it.
        double a = std::atan2(-(y - cy), x - cx);
        double along = kStartAngle - a; // clockwise distance from the start
        along = std::fmod(along + 4.0 * kPi, 2.0 * kPi);
        double v = along / -kRangeAngle;
        if (v > 1.0)
            v = (v - 1.0) < (2.0 * kPi / -kRangeAngle - v) ? 1.0 : 0.0; // in the gap: nearer end
        v = std::clamp(v, v0, v1);
        double angle = kStartAngle + kRangeAngle * v;
        double px = cx + r * std::cos(angle), py = cy - r * std::sin(angle);
        return std::hypot(x - px, y - py) - halfWidth;
    };
}

// ---- text through the toolkit's atlas ----

// Draws text (UTF-8) in colour c in the box at x, y (100 % units); letters spaced
// by extra pixels. The toolkit's surface gives the coverage (white on black) at
// the scale's font size, which tints c.
void text(Image& image, const std::string& s, int x, int y, int width, int height, int points, Rgba c,
          CHoriTxtAlign align, int spacing = 0)
{
    x = px(x);
    y = px(y);
    width = px(width);
    height = px(height);
    spacing = px(spacing);
    CDrawContext surface(width, height);
    surface.setScale(static_cast<float>(g_scale));
    surface.setFontColor(kWhiteCColor);
    surface.setFont(kNormalFont, points);
    if (spacing == 0)
        surface.drawString(s.c_str(), CRect(0, 0, width, height), false, align);
    else
    {
        int total = 0;
        for (char ch : s)
            total += surface.getStringWidth(std::string(1, ch).c_str()) + spacing;
        total -= spacing;
        int pen = align == kLeftText ? 0 : align == kRightText ? width - total : (width - total) / 2;
        for (char ch : s)
        {
            std::string one(1, ch);
            int w = surface.getStringWidth(one.c_str());
            surface.drawString(one.c_str(), CRect(pen, 0, pen + w, height), false, kLeftText);
            pen += w + spacing;
        }
    }
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            double coverage = ((surface.getPixel(i, j) >> 16) & 255) / 255.0;
            if (coverage > 0.0)
                image.blend(x + i, y + j, c, coverage);
        }
}

// ---- the look ----

const Rgba kAccent = hex(0xF0A23A); // amber: value arcs and the title rule
const Rgba kPanelTop = hex(0x3E454E);
const Rgba kPanelBottom = hex(0x272B31);
const Rgba kLabel = hex(0xB4BCC6);
const Rgba kEdgeDark = hex(0x121417);

struct Place
{
    int x, y;
    const char* label;
};

// Control places, as in the description.
const Place kKnobs[] = {
    {12, 40, "RATE"}, {70, 40, "DEPTH"}, {128, 40, "WET"}, {41, 123, "FEEDBACK"}, {99, 123, "DELAY"}};
constexpr int kKnobSize = 49;
const Place kFields[] = {{16, 93, ""}, {74, 93, ""}, {132, 93, ""}, {45, 176, ""}, {103, 176, ""}};
constexpr int kFieldWidth = 42;
constexpr int kFieldHeight = 12;
constexpr int kFrames = 91;

Image drawKnobFrame(double value)
{
    Image im(px(kKnobSize), px(kKnobSize));
    // The centre of the frame's pixels, in 100 % units.
    const double c = px(kKnobSize) / 2.0 / g_scale;
    const int n = kKnobSize + 1;

    // The sweep: a dark groove, lit in amber up to the value.
    im.fill(0, 0, n, n, sweepArc(c, c, 21.0, 2.2, 0.0, 1.0), hex(0x15171B));
    im.fill(0, 0, n, n, sweepArc(c, c, 21.0, 1.4, 0.0, 1.0), hex(0x2C3137));
    if (value > 0.0)
        im.fill(0, 0, n, n, sweepArc(c, c, 21.0, 1.6, 0.0, value), kAccent);

    // Cast shadow below the body, then the body with light from the top left.
    im.fill(0, 0, n, n, circle(c + 0.8, c + 2.0, 16.5), hex(0x000000, 0.55), 3.0);
    im.fill(0, 0, n, n, circle(c, c, 16.5),
            [&](double x, double y)
            {
                double t = ((y - (c - 16.5)) / 33.0) * 0.8 + ((x - (c - 16.5)) / 33.0) * 0.2;
                return mix(hex(0x6B737D), hex(0x262A30), t);
            });
    // The cap: a flatter face, slightly concave (darker at the top).
    im.fill(0, 0, n, n, circle(c, c, 13.6),
            [&](double x, double y)
            {
                double t = ((y - (c - 13.6)) / 27.2) * 0.85 + ((x - (c - 13.6)) / 27.2) * 0.15;
                return mix(hex(0x3A4048), hex(0x4E555E), t);
            });
    // Rim light on the top left edge of the cap.
    im.fill(0, 0, n, n, ring(c, c, 13.6, 0.45),
            [&](double x, double y)
            {
                double t = std::clamp(((x - c) + (y - c)) / 27.2 + 0.5, 0.0, 1.0);
                return mix(hex(0xFFFFFF, 0.35), hex(0x000000, 0.25), t);
            });

    // The pointer, with a faint shadow, from near the centre to the cap's edge.
    const double angle = kStartAngle + kRangeAngle * value;
    const double ux = std::cos(angle), uy = -std::sin(angle);
    im.fill(0, 0, n, n,
            capsule(c + 4.5 * ux + 0.6, c + 4.5 * uy + 0.9, c + 11.8 * ux + 0.6, c + 11.8 * uy + 0.9, 1.3),
            hex(0x000000, 0.45), 1.6);
    im.fill(0, 0, n, n, capsule(c + 4.5 * ux, c + 4.5 * uy, c + 11.8 * ux, c + 11.8 * uy, 1.2),
            hex(0xF4F1EA));
    return im;
}

Image drawFilmstrip()
{
    Image strip(px(kKnobSize), px(kKnobSize) * kFrames);
    for (int k = 0; k < kFrames; ++k)
        strip.draw(drawKnobFrame(static_cast<double>(k) / (kFrames - 1)), 0, k * px(kKnobSize));
    return strip;
}

Image drawField()
{
    Image im(px(kFieldWidth), px(kFieldHeight));
    // The field's own size on the scale's grid, in 100 % units.
    const double w = snap(kFieldWidth), h = snap(kFieldHeight);
    im.fill(0, 0, w, h, roundRect(0, 0, w, h, 2.0),
            [h](double, double y) { return mix(hex(0xD4D9DF), hex(0xEEF1F4), y / h); });
    // Inner shadow along the top: the field sits below the panel.
    im.fill(0, 0, w, 3, roundRect(0.5, 0.5, w - 0.5, 2.0, 1.0), hex(0x000000, 0.10));
    im.fill(
        0, 0, w, h,
        [w, h](double x, double y) { return std::fabs(roundRect(0, 0, w, h, 2.0)(x, y) + 0.5) - 0.5; },
        hex(0x1A1D21, 0.55));
    return im;
}

Image drawBackground()
{
    // The window's size on the scale's grid, in 100 % units (189 x 250 at 100 %).
    const double w = snap(189), h = snap(250);
    Image im(px(189), px(250), hex(0x000000));

    // Panel: a soft vertical gradient.
    im.fill(0, 0, w, h, roundRect(0, 0, w, h, 0.0),
            [&](double, double y) { return mix(kPanelTop, kPanelBottom, y / h); });

    // Title band with the product name and a thin amber rule under it.
    im.fill(0, 0, w, 28, roundRect(0, 0, w, 28, 0.0),
            [](double, double y) { return mix(hex(0x25292E), hex(0x1D2024), y / 28.0); });
    im.fill(0, 28, w, 29, roundRect(0, 28, w, 29, 0.0), hex(0x0E1012));
    im.fill(12, 25, 60, 27, roundRect(12, 25.5, 54, 26.5, 0.5), kAccent);
    text(im, "Zarvex", 11, 3, 90, 22, 18, hex(0xEEF0F3), kLeftText);
    text(im, "FLANGER", 100, 8, 78, 14, 9, kAccent, kRightText, 1);

    // Knob wells and their labels.
    for (const Place& k : kKnobs)
    {
        // Centred on the knob's view as the editor places it.
        const double cx = snap(k.x) + px(kKnobSize) / 2.0 / g_scale;
        const double cy = snap(k.y) + px(kKnobSize) / 2.0 / g_scale;
        im.fill(k.x - 2, k.y - 2, k.x + kKnobSize + 2, k.y + kKnobSize + 2, circle(cx, cy, 23.8),
                hex(0x000000, 0.16));
        im.fill(k.x - 2, k.y - 2, k.x + kKnobSize + 2, k.y + kKnobSize + 2, ring(cx, cy, 23.8, 0.5),
                [&](double x, double y)
                {
                    double t = std::clamp(((x - cx) * 0.3 + (y - cy)) / 40.0 + 0.5, 0.0, 1.0);
                    return mix(hex(0x000000, 0.35), hex(0xFFFFFF, 0.10), t);
                });
        text(im, k.label, k.x - 10, k.y - 11, kKnobSize + 20, 11, 9, kLabel, kCenterText, 1);
    }

    // Field recesses: a dark line above and left, a light one below.
    for (const Place& f : kFields)
    {
        const double x0 = snap(f.x) - 1, y0 = snap(f.y) - 1;
        const double x1 = snap(f.x) + snap(kFieldWidth) + 1, y1 = snap(f.y) + snap(kFieldHeight) + 1;
        im.fill(f.x - 2, f.y - 2, f.x + kFieldWidth + 2, f.y + kFieldHeight + 3,
                roundRect(x0, y0 + 1, x1, y1 + 1, 2.5), hex(0xFFFFFF, 0.09));
        im.fill(f.x - 2, f.y - 2, f.x + kFieldWidth + 2, f.y + kFieldHeight + 2,
                roundRect(x0, y0, x1, y1, 2.5), hex(0x0B0C0E, 0.85));
    }

    // Lower band: the LFO shape switch and the reset button.
    im.fill(0, 200, w, 201, roundRect(0, 200, w, 201, 0.0), hex(0x15181B));
    im.fill(0, 201, w, 202, roundRect(0, 201, w, 202, 0.0), hex(0xFFFFFF, 0.06));
    im.fill(0, 202, w, h, roundRect(0, 202, w, h, 0.0),
            [&](double, double y) { return mix(hex(0x2A2E34), hex(0x202328), (y - 202) / 48.0); });
    text(im, "LFO SHAPE", 12, 206, 100, 11, 9, kLabel, kLeftText, 1);
    // The two shape buttons stand on one plate of the buttons' own dialog face,
    // so that they read as one switch; a hairline parts them.
    im.fill(8, 216, 112, 240, roundRect(9.5, 217.5, 110.5, 238.5, 3.0), hex(0x0B0C0E, 0.8));
    im.fill(8, 216, 112, 240, roundRect(10, 218, 110, 238, 2.5), hex(0xF0F0F0));
    im.fill(59, 220, 61, 236, roundRect(59.5, 220, 60.5, 236, 0.0), hex(0xC4C8CC));

    // Outline of the whole window, with a faint inner highlight at the top.
    im.fill(
        0, 0, w, h,
        [&](double x, double y) { return std::fabs(roundRect(0, 0, w, h, 0.0)(x, y) + 0.5) - 0.5; },
        kEdgeDark);
    im.fill(1, 1, w - 1, 2, roundRect(1, 1, w - 1, 2, 0.0), hex(0xFFFFFF, 0.07));
    return im;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: zarvex-bitmaps <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    // The editor's scales in percent; 100 % carries no suffix.
    const int kPercents[] = {100, 125, 150, 175, 200};
    bool ok = true;
    for (int percent : kPercents)
    {
        g_scale = percent / 100.0;
        const std::string suffix = percent == 100 ? "" : "-" + std::to_string(percent);
        ok = drawBackground().writePng(folder + "/background" + suffix + ".png", false) && ok;
        ok = drawFilmstrip().writePng(folder + "/knob" + suffix + ".png", true) && ok;
        ok = drawField().writePng(folder + "/field" + suffix + ".png", false) && ok;
    }
    if (!ok)
    {
        std::fprintf(stderr, "zarvex-bitmaps: cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
