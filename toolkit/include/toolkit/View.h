// Views: the rectangle-shaped objects a frame draws and sends events to, and the
// container that holds views. Coordinates of a view are relative to the top left of
// its container (the frame's children therefore use window pixels). Window thread,
// except setDirty, which may come from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "toolkit/Types.h"

namespace platform
{
struct NativeNotification;
}

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CReferenceCounter
{
  public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the view (its background bitmap here) and clears its dirty mark.
    virtual void draw(CDrawContext* context);
    // Draws the part of the view inside updateRect (container coordinates).
    virtual void drawRect(CDrawContext* context, const CRect& updateRect);

    // Mouse events; where is in the coordinates of the view's container, buttons:
    // CButtonState bits.
    virtual CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseEntered(CPoint& where, const int32_t& buttons);
    virtual CMouseEventResult onMouseExited(CPoint& where, const int32_t& buttons);
    // distance: wheel notches, positive away from the user. True when used.
    virtual bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons);
    // Keys reach the focus view: 1 when used, -1 when not.
    virtual int32_t onKeyDown(CKeyCode& keyCode);
    virtual int32_t onKeyUp(CKeyCode& keyCode);
    // The frame's command hook: a native child control reports something. Answer 0
    // when it was yours; the frame offers it to the views until one answers 0.
    virtual intptr_t onCommand(const platform::NativeNotification& notification);

    // Whether a press at where (container coordinates) belongs to this view.
    virtual bool hitTest(const CPoint& where, const int32_t buttons = -1);

    // The dirty mark may be set from a parameter thread while the window thread
    // draws: it is atomic.
    virtual void setDirty(bool state = true) { bDirty.store(state, std::memory_order_relaxed); }
    virtual bool isDirty() const { return bDirty.load(std::memory_order_relaxed); }
    // Marks dirty; the frame redraws it at the next idle.
    void invalid() { setDirty(true); }
    // Draws the view at once into the frame and shows it.
    virtual void redraw();

    virtual bool isTypeOf(const char* type) const;
    // A copy of the view, or null for views that cannot be copied.
    virtual CView* newCopy() const { return nullptr; }

    // Called when the view enters or leaves a container (the frame itself included).
    virtual bool attached(CView* parent);
    virtual bool removed(CView* parent);
    bool isAttached() const { return pParentView != nullptr; }

    virtual void setViewSize(const CRect& rect, bool invalidate = true);
    CRect& getViewSize(CRect& rect) const
    {
        rect = size;
        return rect;
    }
    const CRect& getViewSize() const { return size; }
    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    CRect& getMouseableArea(CRect& rect) const
    {
        rect = mouseableArea;
        return rect;
    }
    virtual void setMouseEnabled(bool state = true) { bMouseEnabled = state; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setTransparency(bool state) { bTransparencyEnabled = state; }
    bool getTransparency() const { return bTransparencyEnabled; }
    // Takes a reference to the bitmap (null: none).
    virtual void setBackground(CBitmap* background);
    CBitmap* getBackground() const { return pBackground; }
    // Views that take the keyboard focus when clicked.
    virtual bool wantsFocus() const { return bWantsFocus; }
    void setWantsFocus(bool state) { bWantsFocus = state; }
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    // Attributes: byte strings by four-character id (kCViewTooltipAttribute: the
    // tool tip as UTF-8 with its terminator). setAttribute copies size bytes.
    bool setAttribute(CViewAttributeID id, int32_t size, const void* data);
    bool getAttributeSize(CViewAttributeID id, int32_t& outSize) const;
    // Copies at most size bytes; false when absent or larger than size.
    bool getAttribute(CViewAttributeID id, int32_t size, void* data, int32_t& outSize) const;
    // The stored bytes or null (valid until the attribute changes).
    const char* getAttributeData(CViewAttributeID id) const;
    bool removeAttribute(CViewAttributeID id);

    CFrame* getFrame() const { return pParentFrame; }
    CView* getParentView() const { return pParentView; }
    // Converts between this view's container coordinates and frame coordinates.
    CPoint& localToFrame(CPoint& point) const;
    CPoint& frameToLocal(CPoint& point) const;
    CRect& localToFrame(CRect& rect) const;

    // The frame's own bookkeeping.
    void setParentFrame(CFrame* frame) { pParentFrame = frame; }

  protected:
    // The background bitmap into rect from source, transparently when transparency
    // is on; nothing without a background.
    void drawBackgroundBitmap(CDrawContext* context, const CRect& rect,
                              const CPoint& source = CPoint(0, 0)) const;

    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CView* pParentView = nullptr;
    CBitmap* pBackground = nullptr;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
    bool bWantsFocus = false;

  private:
    struct Attribute
    {
        CViewAttributeID id;
        std::vector<char> bytes;
    };
    std::vector<Attribute> attributes;
    std::atomic<bool> bDirty{false};
};

// A view holding other views, drawn in order (later views on top). It takes over
// the reference the caller passes with addView and forgets its views when it dies.
class CViewContainer : public CView
{
  public:
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    ~CViewContainer() override;

    virtual bool addView(CView* view);
    virtual bool addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
    // Takes view out; withForget drops the container's reference (usually deletes it).
    virtual bool removeView(CView* view, bool withForget = true);
    virtual bool removeAll(bool withForget = true);
    virtual bool isChild(CView* view) const;
    int32_t getNbViews() const { return static_cast<int32_t>(children.size()); }
    CView* getView(int32_t index) const;
    // The topmost mouse-enabled child hit at where (container coordinates of the
    // children); deep: descend into child containers.
    CView* getViewAt(const CPoint& where, bool deep = false) const;

    // Fills the container when it has no background bitmap and is not transparent.
    void setBackgroundColor(const CColor& color) { backgroundColor = color; }
    const CColor& getBackgroundColor() const { return backgroundColor; }
    // Source offset into the background bitmap.
    void setBackgroundOffset(const CPoint& offset) { backgroundOffset = offset; }
    const CPoint& getBackgroundOffset() const { return backgroundOffset; }

    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // The container's own background under rect (container coordinates).
    virtual void drawBackgroundRect(CDrawContext* context, const CRect& rect);

    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const int32_t& buttons) override;
    intptr_t onCommand(const platform::NativeNotification& notification) override;

    bool isDirty() const override;
    void setDirty(bool state = true) override;
    bool isTypeOf(const char* type) const override;
    bool attached(CView* parent) override;
    bool removed(CView* parent) override;

    // Frame bookkeeping: sets the frame of every view below.
    void propagateFrame(CFrame* frame);

  protected:
    std::vector<CView*> children;
    CColor backgroundColor = kBlackCColor;
    CPoint backgroundOffset;
    CView* pMouseDownView = nullptr;
};
