// Geometry helpers, the colour constants and the standard font table.
#include "toolkit/Types.h"

#include <algorithm>
#include <cmath>

// Rectangle arithmetic in place, plus colour constants and default font sizes. The rectangle
// methods change the object and return it, so calls can be chained.
CRect& CRect::bound(const CRect& o)
{
    left = std::max(left, o.left);
    top = std::max(top, o.top);
    right = std::min(right, o.right);
    bottom = std::min(bottom, o.bottom);
    // Rectangles that do not meet collapse to zero size: 0 to 10 bound by 20 to 30 gives 20 to 20.
    if (right < left)
        right = left;
    if (bottom < top)
        bottom = top;
    return *this;
}

CRect& CRect::unite(const CRect& o)
{
    // Empty rectangles are skipped so that their position does not stretch the result.
    if (o.isEmpty())
        return *this;
    if (isEmpty())
        return *this = o;
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
    return *this;
}

CRect& CRect::normalize()
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return *this;
}

CColor MakeCColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
{
    CColor c;
    c.red = red;
    c.green = green;
    c.blue = blue;
    c.alpha = alpha;
    return c;
}

// Built by a function at start-up, so globals in other files should not rely on them during their
// own initialization.
const CColor kTransparentCColor = MakeCColor(255, 255, 255, 0);
const CColor kBlackCColor = MakeCColor(0, 0, 0);
const CColor kWhiteCColor = MakeCColor(255, 255, 255);
const CColor kGreyCColor = MakeCColor(127, 127, 127);
const CColor kRedCColor = MakeCColor(255, 0, 0);
const CColor kGreenCColor = MakeCColor(0, 255, 0);
const CColor kBlueCColor = MakeCColor(0, 0, 255);
const CColor kYellowCColor = MakeCColor(255, 255, 0);

int32_t standardFontSize(CFont font)
{
    static const int32_t kSizes[kNumStandardFonts] = {12, 18, 14, 12, 11, 10, 9, 13};
    // Unknown ids get the system font's size.
    if (font < 0 || font >= kNumStandardFonts)
        return kSizes[kSystemFont];
    return kSizes[font];
}

int32_t scaledFontSize(int32_t points, float scale)
{
    points = std::clamp(points, kMinFontSize, kMaxFontSize);
    if (scale == 1.0f)
        return points;
    return std::clamp(static_cast<int32_t>(std::lround(points * scale)), kMinFontSize, kMaxScaledFontSize);
}
