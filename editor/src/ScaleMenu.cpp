/*
 * Places, draws and hit-tests a small pop-up list of editor scales. The rectangle is worked out
 * once, before the view exists, from the click point and the editor's current scale. Drawing and
 * clicking both go through the same row rectangles, so what is shown and what reacts to the mouse
 * can't drift apart. A click ends as a call to the editor with the chosen factor, or 0 for none;
 * the menu itself changes no size.
 */
#include "ScaleMenu.h"

#include <cmath>
#include <cstdio>

#include "editor/CEditorBasis.h"

namespace
{

// Sizes in 100 % pixels; the menu is drawn at the editor's scale.
constexpr int32_t kRowHeight = 16;
constexpr int32_t kWidth = 64;
constexpr int32_t kTickWidth = 16;
const CColor kMenuBack = MakeCColor(240, 240, 240);
const CColor kMenuBorder = MakeCColor(118, 118, 118);
const CColor kMenuText = MakeCColor(0, 0, 0);

CCoord scaledPixels(int32_t pixels, float scale)
{
    // Rounds to the nearest pixel: 16 at scale 1.25 gives 20.
    return static_cast<CCoord>(std::lround(pixels * scale));
}

// The row height is rounded before it is multiplied by the row count, as in m_rowHeight, so the
// rows fill the menu exactly; the extra 2 is the border's pixel at top and bottom.
CRect menuRect(const CEditorBasis& editor, const CPoint& where)
{
    const float scale = editor.getScale();
    const CCoord width = scaledPixels(kWidth, scale);
    const CCoord height = scaledPixels(kRowHeight, scale) * CEditorBasis::kScaleCount + 2;
    CCoord x = where.h, y = where.v;
    if (CFrame* frame = editor.getFrame())
    {
        // Right and bottom are fitted first, left and top last, so a menu larger than the frame
        // keeps its top left corner visible. With a right edge of 300 and a width of 64, a click
        // at 280 moves the menu to 236.
        const CRect& bounds = frame->getViewSize();
        if (x + width > bounds.right)
            x = bounds.right - width;
        if (y + height > bounds.bottom)
            y = bounds.bottom - height;
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
    }
    return CRect(x, y, x + width, y + height);
}

} // namespace

CScaleMenu::CScaleMenu(CEditorBasis* editor, const CPoint& where)
    : CView(menuRect(*editor, where))
    , m_pEditor(editor)
    , m_rowHeight(scaledPixels(kRowHeight, editor->getScale()))
{
}

CRect CScaleMenu::rowRect(int32_t row) const
{
    // Rows start one pixel inside the border. With size.top 100 and a row height of 16, row 2
    // spans 133 to 149.
    const CCoord top = size.top + 1 + row * m_rowHeight;
    return CRect(size.left + 1, top, size.right - 1, top + m_rowHeight);
}

int32_t CScaleMenu::rowAt(const CPoint& where) const
{
    // The border belongs to no row, so a click on it gives -1 just like one outside.
    for (int32_t row = 0; row < CEditorBasis::kScaleCount; ++row)
        if (rowRect(row).pointInside(where))
            return row;
    return -1;
}

void CScaleMenu::draw(CDrawContext* context)
{
    const float scale = m_pEditor->getScale();
    context->setFillColor(kMenuBack);
    context->fillRect(size);
    context->setFrameColor(kMenuBorder);
    context->drawRect(size);
    context->setFont(kNormalFontSmall);
    context->setFontColor(kMenuText);
    context->setFrameColor(kMenuText);
    for (int32_t row = 0; row < CEditorBasis::kScaleCount; ++row)
    {
        const CRect r = rowRect(row);
        const float factor = CEditorBasis::scaleAt(row);
        // An exact float comparison: the tick appears only when the editor's scale is precisely
        // one of the scaleAt values.
        if (factor == scale)
        {
            // The tick: two strokes, two pixels wide at every scale.
            const CCoord u = m_rowHeight;
            // The corners are sixteenths of the row height, so the tick grows with the menu: at
            // height 32, a lies 8 right and 16 down from the row's corner.
            const CPoint a(r.left + u * 4 / 16, r.top + u * 8 / 16);
            const CPoint b(r.left + u * 7 / 16, r.top + u * 11 / 16);
            const CPoint c(r.left + u * 12 / 16, r.top + u * 4 / 16);
            for (CCoord d = 0; d < 2; ++d)
            {
                context->drawLine(CPoint(a.h, a.v + d), CPoint(b.h, b.v + d));
                context->drawLine(CPoint(b.h, b.v + d), CPoint(c.h, c.v + d));
            }
        }
        char text[16];
        std::snprintf(text, sizeof(text), "%d %%", static_cast<int>(std::lround(factor * 100.0f)));
        CRect textRect = r;
        textRect.left += scaledPixels(kTickWidth, scale);
        context->drawString(text, textRect, false, kLeftText);
    }
    setDirty(false);
}

CMouseEventResult CScaleMenu::onMouseDown(CPoint& where, const int32_t&)
{
    // The views go when the size changes, this one with them: the editor applies
    // the pick in its idle.
    const int32_t row = rowAt(where);
    // The -1 of a miss must not reach scaleAt, so it becomes 0 here.
    m_pEditor->scaleMenuClicked(row >= 0 ? CEditorBasis::scaleAt(row) : 0.0f);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}
