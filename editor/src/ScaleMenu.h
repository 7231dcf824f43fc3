// The menu of the editor's sizes that a right click on the panel's background
// opens: one row per scale, a tick on the current one. It is the frame's modal
// view while open; a click picks a row (or, outside, closes the menu), and the
// editor applies the pick in its idle. Window thread.
#pragma once

#include "toolkit/vstgui.h"

class CEditorBasis;

class CScaleMenu : public CView
{
  public:
    // At where (frame pixels), moved inside the frame.
    CScaleMenu(CEditorBasis* editor, const CPoint& where);

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;

    // The row under where (frame pixels), -1 for none.
    int32_t rowAt(const CPoint& where) const;
    // A row's rectangle in frame pixels.
    CRect rowRect(int32_t row) const;

  private:
    CEditorBasis* m_pEditor;
    CCoord m_rowHeight;
};
