// Basic types of the view toolkit: points, rectangles, colours, event flags,
// fonts, reference counting.
#pragma once

#include <cstdint>

#include "platform/PlatformFrame.h"

using CCoord = int32_t;

struct CPoint
{
    CPoint() = default;
    CPoint(CCoord h_, CCoord v_)
        : h(h_)
        , v(v_)
    {
    }

    CPoint& offset(CCoord dx, CCoord dy)
    {
        h += dx;
        v += dy;
        return *this;
    }
    bool operator==(const CPoint& o) const { return h == o.h && v == o.v; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }

    CCoord h = 0; // x, pixels
    CCoord v = 0; // y, pixels
};

// Right and bottom are exclusive.
struct CRect
{
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b)
        : left(l)
        , top(t)
        , right(r)
        , bottom(b)
    {
    }

    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    CRect& moveTo(CCoord x, CCoord y) { return offset(x - left, y - top); }
    CRect& inset(CCoord dx, CCoord dy)
    {
        left += dx;
        right -= dx;
        top += dy;
        bottom -= dy;
        return *this;
    }
    bool pointInside(const CPoint& p) const
    {
        return p.h >= left && p.h < right && p.v >= top && p.v < bottom;
    }
    bool rectOverlap(const CRect& o) const
    {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
    // Cuts this rectangle to o (empty when they do not overlap).
    CRect& bound(const CRect& o);
    // The smallest rectangle holding both (an empty one counts as nothing).
    CRect& unite(const CRect& o);
    // Swaps corners so that left <= right and top <= bottom.
    CRect& normalize();
    CPoint topLeft() const { return CPoint(left, top); }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }

    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

// Straight (not premultiplied) 8-bit colour; alpha 255 is opaque.
struct CColor
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;

    bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
    // 0xAARRGGBB, the surface's pixel format.
    uint32_t toPixel() const
    {
        return (static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
               (static_cast<uint32_t>(green) << 8) | blue;
    }
};

CColor MakeCColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255);

extern const CColor kTransparentCColor;
extern const CColor kBlackCColor;
extern const CColor kWhiteCColor;
extern const CColor kGreyCColor;
extern const CColor kRedCColor;
extern const CColor kGreenCColor;
extern const CColor kBlueCColor;
extern const CColor kYellowCColor;

// Mouse buttons and modifiers of pointer events (same bits as the platform's).
enum CButtonState : int32_t
{
    kLButton = platform::kEventLeftButton,
    kMButton = platform::kEventMiddleButton,
    kRButton = platform::kEventRightButton,
    kDoubleClick = platform::kEventDoubleClick,
    kShift = platform::kEventShift,
    kControl = platform::kEventControl,
    kAlt = platform::kEventAlt,
    kApple = platform::kEventApple,
};

// Knob drag modes (the editor's setKnobMode values).
enum CKnobMode : int32_t
{
    kCircularMode = 0,
    kRelativCircularMode = 1,
    kLinearMode = 2,
};

// Answers of the mouse handlers.
enum CMouseEventResult : int32_t
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    // Handled; the view wants no moved or up events for this press.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

// The standard font table. Sizes are points; the toolkit draws a point as one
// pixel of em height (9 points: a 9-pixel em), the way the classic Windows
// toolkit sized its fonts.
enum CFont : int32_t
{
    kSystemFont = 0,      // 12
    kNormalFontVeryBig,   // 18
    kNormalFontBig,       // 14
    kNormalFont,          // 12
    kNormalFontSmall,     // 11
    kNormalFontSmaller,   // 10
    kNormalFontVerySmall, // 9
    kSymbolFont,          // 13
    kNumStandardFonts
};

// Point size of a standard font.
int32_t standardFontSize(CFont font);
constexpr int32_t kMinFontSize = 9;
constexpr int32_t kMaxFontSize = 18;
// The largest size the atlas holds: kMaxFontSize at the editor's largest scale.
constexpr int32_t kMaxScaledFontSize = 36;
// A point size (kMinFontSize..kMaxFontSize) at a drawing scale, in atlas pixels.
int32_t scaledFontSize(int32_t points, float scale);

enum CHoriTxtAlign : int32_t
{
    kLeftText = 0,
    kCenterText,
    kRightText,
};

// Virtual keys of CKeyCode::virt (the VST 2.4 values).
enum VstVirtualKey : uint8_t
{
    VKEY_BACK = platform::kKeyBack,
    VKEY_TAB = platform::kKeyTab,
    VKEY_RETURN = platform::kKeyReturn,
    VKEY_ESCAPE = platform::kKeyEscape,
    VKEY_SPACE = platform::kKeySpace,
    VKEY_END = platform::kKeyEnd,
    VKEY_HOME = platform::kKeyHome,
    VKEY_LEFT = platform::kKeyLeft,
    VKEY_UP = platform::kKeyUp,
    VKEY_RIGHT = platform::kKeyRight,
    VKEY_DOWN = platform::kKeyDown,
    VKEY_PAGEUP = platform::kKeyPageUp,
    VKEY_PAGEDOWN = platform::kKeyPageDown,
    VKEY_ENTER = platform::kKeyEnter,
    VKEY_DELETE = platform::kKeyDelete,
};

enum VstModifierKey : uint8_t
{
    MODIFIER_SHIFT = platform::kKeyModShift,
    MODIFIER_ALTERNATE = platform::kKeyModAlt,
    MODIFIER_COMMAND = platform::kKeyModCommand,
    MODIFIER_CONTROL = platform::kKeyModControl,
};

// A key as the views get it: the character (0 for keys without one), the virtual
// key (VstVirtualKey) and the modifier bits (VstModifierKey).
struct CKeyCode
{
    int32_t character;
    unsigned char virt;
    unsigned char modifier;
};

// View attribute identifiers are four-character codes.
using CViewAttributeID = int32_t;
// Tool-tip text of a view: UTF-8 with its terminating zero.
constexpr CViewAttributeID kCViewTooltipAttribute = ('c' << 24) | ('v' << 16) | ('t' << 8) | 't';

// Shared ownership by count: remember() takes a reference, forget() drops one and
// deletes the object with the last. A new object holds one reference.
class CReferenceCounter
{
  public:
    CReferenceCounter() = default;
    CReferenceCounter(const CReferenceCounter&)
        : m_nRefCount(1)
    {
    }
    CReferenceCounter& operator=(const CReferenceCounter&) { return *this; }
    virtual ~CReferenceCounter() = default;

    void remember() { ++m_nRefCount; }
    void forget()
    {
        if (--m_nRefCount <= 0)
            delete this;
    }
    int32_t getNbReference() const { return m_nRefCount; }

  private:
    int32_t m_nRefCount = 1;
};

// Points slot at object, taking a reference to it, and lets go of the one slot held.
template <typename T> void exchangeReference(T*& slot, T* object)
{
    if (object)
        object->remember();
    if (slot)
        slot->forget();
    slot = object;
}
